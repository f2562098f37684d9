import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// A panel for the left or right edge of a row layout that expands and collapses. Docked, it asks
// the layout for its width and animates changes; overlay, it asks for none and its user places it.
Item {
    id: root

    enum Edge {
        Left = 0,
        Right = 1
    }

    enum Mode {
        Docked = 0,
        Overlay = 1
    }

    property int edge: CollapsibleSidePanel.Edge.Left
    property int mode: CollapsibleSidePanel.Mode.Docked
    property bool expanded: true
    property int expandedWidth: 240
    property int collapsedWidth: 0
    property int animationDuration: 220
    property color panelBackground: TmUtils.Colors.surfaceContainer
    property color borderColor: Qt.rgba(1, 1, 1, 0.1)
    property int panelBorderWidth: 2
    property int panelRadius: 6
    property alias headerText: headerLabel.text
    property alias panelOpacity: panel.opacity
    default property alias content: contentContainer.data
    property bool keepContentAlive: false

    signal toggled(bool expanded)

    function expand() {
        expanded = true
        toggled(true)
    }

    function collapse() {
        expanded = false
        toggled(false)
    }

    function toggle() {
        expanded = !expanded
        toggled(expanded)
    }

    Layout.fillHeight: true
    Layout.preferredWidth: mode === CollapsibleSidePanel.Mode.Docked ? (expanded ? expandedWidth : collapsedWidth) : 0

    Behavior on Layout.preferredWidth {
        enabled: root.mode === CollapsibleSidePanel.Mode.Docked
        NumberAnimation { duration: root.animationDuration; easing.type: Easing.OutQuad }
    }

    Rectangle {
        id: panel

        objectName: "panel"
        anchors.fill: parent
        color: root.panelBackground
        border.width: root.panelBorderWidth
        border.color: root.borderColor
        radius: root.panelRadius
        clip: true
        visible: width > 0 || root.keepContentAlive

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 8
            spacing: 8

            RowLayout {
                objectName: "headerRow"
                Layout.fillWidth: true
                spacing: 8
                visible: root.headerText.length > 0

                Label {
                    id: headerLabel
                    Layout.fillWidth: true
                    font.pixelSize: 14
                    font.bold: true
                    color: TmUtils.Colors.textPrimary
                    elide: Text.ElideRight
                    visible: root.expanded
                }

                TmControls.TmIconButton {
                    objectName: "toggleButton"
                    variant: TmControls.TmIconButton.Variant.Flat
                    size: TmControls.TmIconButton.Size.Small
                    iconSource: {
                        const left = root.edge === CollapsibleSidePanel.Edge.Left
                        return left === root.expanded ? TmUtils.Icons.chevronLeft : TmUtils.Icons.chevronRight
                    }
                    onClicked: root.toggle()
                }
            }

            Item {
                id: contentContainer
                objectName: "contentContainer"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: root.expanded || root.keepContentAlive
            }
        }
    }
}
