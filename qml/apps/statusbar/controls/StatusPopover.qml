import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils

// The detail card of a status-bar indicator. It opens upwards: its left edge follows the indicator,
// its bottom edge stays a margin above `clearOf`, and it grows towards the top when its content
// grows. Items declared inside it form the body; `actions` fill the right-aligned button row.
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
    readonly property real actionsWidth: actionRow.implicitWidth + leftPadding + rightPadding

    property real _bottom: 0

    parent: Overlay.overlay
    width: 280
    padding: 12
    modal: false
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // From the natural height: Qt shortens a popup that would pass the window's top, and a
    // position taken from the shortened height would move it again.
    y: _bottom - implicitHeight

    // Positions are taken once per opening: left edge on the trigger, kept a margin inside the
    // overlay; bottom edge a margin above the item to keep clear of.
    onAboutToShow: {
        if (!parent)
            return
        const m = TmUtils.Sizing.marginMedium
        const tx = trigger.mapToItem(parent, 0, 0).x
        x = Math.max(m, Math.min(tx, parent.width - width - m))
        const clear = clearOf ? clearOf : trigger
        _bottom = clear.mapToItem(parent, 0, 0).y - m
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

        ColumnLayout {
            id: body
            objectName: "popoverBody"
            Layout.fillWidth: true
            spacing: 8
            visible: children.length > 0
        }

        Rectangle {
            objectName: "actionSeparator"
            Layout.fillWidth: true
            implicitHeight: 1
            color: TmUtils.Colors.outline
            visible: actionRow.visible
        }

        RowLayout {
            id: actionRow
            objectName: "actionRow"
            Layout.alignment: Qt.AlignRight
            spacing: 8
            visible: children.length > 0
        }
    }
}
