import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils

// The drop-down menu of the title bar: flat background, text-only items and an accent bar on
// the highlighted item.
Menu {
    id: root

    delegate: MenuItem {
        id: menuItem

        contentItem: Item {
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                text: menuItem.text
                color: menuItem.enabled ? TmUtils.Colors.primaryText : TmUtils.Colors.textDisabled
            }

            Rectangle {
                id: indicator
                width: 4
                height: parent.height
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                color: TmUtils.Colors.accent
                visible: menuItem.highlighted
            }
        }

        background: Rectangle {
            implicitWidth: 210
            implicitHeight: 35
            color: menuItem.highlighted ? Qt.lighter(TmUtils.Colors.surfaceVariant) : "transparent"
        }
    }

    background: Rectangle {
        implicitWidth: 210
        implicitHeight: 35
        color: TmUtils.Colors.surfaceVariant
    }
}
