import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.popups 1.0 as TmPopups

// The detail card of a status-bar indicator. It opens upwards: its left edge follows the indicator,
// its bottom edge stays a margin above `clearOf`, and it grows towards the top when its content
// grows. Items declared inside it form the body; `actions` fill the right-aligned button row. In a
// small window the card keeps within the window: it narrows to it, its buttons stand one above the
// other where they do not fit side by side, and its body scrolls where the room above is too low.
// It keeps so while it is open and the window changes size: it stands where it would open then.
Popup {
    id: popover

    required property Item trigger
    property Item clearOf: trigger
    property string title: ""
    property string stateText: ""
    property color stateColor: TmUtils.Colors.disabled
    property string trailingText: ""
    default property alias content: body.children
    property alias actions: actionRow.children

    // The width the action buttons need side by side, for owners whose buttons may not fit.
    readonly property real actionsWidth: _buttonsSideBySide + leftPadding + rightPadding
    // The widest card the window takes, a margin from either side.
    readonly property real roomWidth: parent ? parent.width - 2 * TmUtils.Sizing.marginMedium
                                             : Number.POSITIVE_INFINITY

    property real _bottom: 0
    property real _triggerLeft: 0
    // The bottom edge within the window: a status bar scrolled out of a small window leaves the card
    // at the window's foot.
    readonly property real _shownBottom: parent ? Math.min(_bottom, parent.height - TmUtils.Sizing.marginMedium)
                                                : _bottom
    // The buttons that show: a closed card shows none, and takes its width as it opens.
    readonly property real _buttonsSideBySide: {
        let width = 0
        for (let i = 0; i < actionRow.children.length; ++i) {
            const button = actionRow.children[i]
            if (button.visible)
                width += button.implicitWidth + (width > 0 ? actionRow.columnSpacing : 0)
        }
        return width
    }

    parent: Overlay.overlay
    width: 280
    padding: 12
    modal: false
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // No higher than the room above the bottom edge, a margin from the window's top: the body
    // scrolls inside.
    height: Math.min(implicitHeight, Math.max(0, _shownBottom - TmUtils.Sizing.marginMedium))
    y: _shownBottom - height
    // Kept a margin inside the overlay, also when the card widens once its buttons show.
    x: parent ? Math.max(TmUtils.Sizing.marginMedium,
                         Math.min(_triggerLeft, parent.width - width - TmUtils.Sizing.marginMedium)) : 0

    // Left edge on the trigger; bottom edge a margin above the item to keep clear of. Taken as the
    // card opens, and again once the window's items have taken a new size of the window.
    function _place() {
        if (!parent || !trigger)
            return
        _triggerLeft = trigger.mapToItem(parent, 0, 0).x
        const clear = clearOf ? clearOf : trigger
        _bottom = clear.mapToItem(parent, 0, 0).y - TmUtils.Sizing.marginMedium
    }

    onAboutToShow: _place()

    Connections {
        target: popover.visible ? popover.parent : null
        function onWidthChanged() { Qt.callLater(popover._place) }
        function onHeightChanged() { Qt.callLater(popover._place) }
    }

    background: Rectangle {
        objectName: "popoverBackground"
        color: TmUtils.Colors.surfaceVariant
        radius: TmUtils.Sizing.radiusSmall
        border.color: TmUtils.Colors.outline
        border.width: TmUtils.Sizing.borderMedium
    }

    contentItem: ColumnLayout {
        spacing: 8

        RowLayout {
            objectName: "popoverHeader"
            Layout.fillWidth: true
            spacing: 8

            Label {
                objectName: "titleLabel"
                Layout.fillWidth: true
                text: popover.title
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.bold: true
                color: TmUtils.Colors.textPrimary
                elide: Text.ElideRight
            }
            Rectangle {
                objectName: "stateDot"
                implicitWidth: 8
                implicitHeight: 8
                radius: 4
                color: popover.stateColor
                visible: popover.stateText.length > 0
            }
            Label {
                objectName: "stateLabel"
                text: popover.stateText
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: TmUtils.Colors.textSecondary
                visible: popover.stateText.length > 0
            }
            Label {
                objectName: "trailingLabel"
                Layout.leftMargin: 4
                text: popover.trailingText
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: TmUtils.Colors.textSecondary
                visible: popover.trailingText.length > 0
            }
        }

        TmPopups.TmDialogBody {
            objectName: "popoverBodyScroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: body.children.length > 0

            ColumnLayout {
                id: body
                objectName: "popoverBody"
                width: parent.width
                spacing: 8
            }
        }

        Rectangle {
            objectName: "actionSeparator"
            Layout.fillWidth: true
            implicitHeight: 1
            color: TmUtils.Colors.outline
            visible: actionRow.visible
        }

        GridLayout {
            id: actionRow
            objectName: "actionRow"
            Layout.alignment: Qt.AlignRight
            columnSpacing: 8
            rowSpacing: 8
            columns: popover._buttonsSideBySide <= popover.availableWidth ? Math.max(1, children.length) : 1
            visible: children.length > 0
        }
    }
}
