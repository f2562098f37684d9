import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils

// A Material tab with a remove cross; the cross only asks the view to remove the tab. The tab's
// text is a name, shown on one line.
TabButton {
    id: root

    signal removeRequested()
    property bool showRemoveButton: true

    contentItem: Item {
        anchors.fill: parent

        Text {
            id: tabText
            objectName: "tabText"

            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: removeButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: TmUtils.NameFormat.line(root.text)
            textFormat: Text.PlainText
            font.family: TmUtils.Fonts.regular
            font.bold: root.checked
            color: root.Material.foreground
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }

        Rectangle {
            id: removeButton

            objectName: "removeButton"
            width: 16
            height: 16
            radius: width / 2
            color: "transparent"
            visible: root.showRemoveButton
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter

            Text {
                anchors.centerIn: parent
                text: "\u2715"
                font.pixelSize: 14
                color: removeButtonMouseArea.containsMouse ? root.Material.accent
                                                           : root.checked ? root.Material.foreground
                                                                          : root.Material.hintTextColor
            }

            MouseArea {
                id: removeButtonMouseArea

                anchors.fill: parent
                hoverEnabled: true
                onClicked: root.removeRequested()
            }
        }
    }
}
