import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// A header bar over a content pane that opens and closes with an animated height. It keeps its
// open state itself and starts closed.
ColumnLayout {
    id: root

    property alias headerText: panelLabel.text
    property color panelBackground: "lightblue"
    property int panelPadding: 10
    property int animationDuration: 300
    property bool expanded: false
    default property alias content: contentContainer.data

    function toggleExpansion() {
        expanded = !expanded
    }

    spacing: 0

    Rectangle {
        id: header

        Layout.fillWidth: true
        Layout.preferredHeight: 32
        color: headerMouse.pressed ? Qt.lighter(TmUtils.Colors.surfaceVariant, 1.8)
                                   : headerMouse.containsMouse ? Qt.lighter(TmUtils.Colors.surfaceVariant, 1.4)
                                                               : TmUtils.Colors.surfaceVariant

        MouseArea {
            id: headerMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.toggleExpansion()
        }

        RowLayout {
            anchors.fill: parent
            spacing: 12

            Label {
                id: panelLabel
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.alignment: Qt.AlignVCenter
                font.pixelSize: 16
                color: "#999999"
            }

            TmControls.TmIconButton {
                objectName: "arrowButton"
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                Layout.rightMargin: 24
                iconSource: TmUtils.Icons.arrowUp
                variant: TmControls.TmIconButton.Variant.Flat
                size: TmControls.TmIconButton.Size.Small
                iconColor: TmUtils.Colors.gray
                iconHoverColor: TmUtils.Colors.accent
                iconRotation: root.expanded ? 180 : 0
                onClicked: root.toggleExpansion()

                Behavior on iconRotation {
                    NumberAnimation { duration: root.animationDuration }
                }
            }
        }
    }

    Pane {
        id: contentPane

        objectName: "contentPane"
        Layout.fillWidth: true
        Layout.preferredHeight: root.expanded ? contentContainer.implicitHeight + 2 * root.panelPadding : 0
        Material.background: root.panelBackground
        padding: root.panelPadding
        clip: true

        Behavior on Layout.preferredHeight {
            NumberAnimation { duration: root.animationDuration; easing.type: Easing.InOutQuad }
        }

        Item {
            id: contentContainer

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: TmUtils.Sizing.marginMedium
            implicitHeight: childrenRect.height + 2 * TmUtils.Sizing.marginLarge
        }
    }
}
