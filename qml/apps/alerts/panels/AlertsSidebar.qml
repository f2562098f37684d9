import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import apps.alerts

// The alerts area's navigation: Monitor, Rules and App Log.
Rectangle {
    id: root

    required property int selectedViewIndex

    signal viewSelected(int index)

    color: TmUtils.Colors.surfaceContainer

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: TmUtils.Sizing.marginMedium
        anchors.bottomMargin: TmUtils.Sizing.marginMedium
        anchors.leftMargin: TmUtils.Sizing.marginSmall
        anchors.rightMargin: TmUtils.Sizing.marginSmall
        spacing: 2

        Item {
            Layout.fillWidth: true
            implicitHeight: sectionLabel.implicitHeight + TmUtils.Sizing.marginLarge + TmUtils.Sizing.marginSmall

            Label {
                id: sectionLabel

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.leftMargin: TmUtils.Sizing.marginMedium
                anchors.bottomMargin: TmUtils.Sizing.marginSmall
                text: qsTr("ALERTS")
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                font.bold: true
                color: TmUtils.Colors.textTertiary
                elide: Text.ElideRight
            }
        }

        Repeater {
            model: [
                { title: qsTr("Monitor"), icon: TmUtils.Icons.warning },
                { title: qsTr("Rules"), icon: TmUtils.Icons.edit },
                { title: qsTr("App Log"), icon: TmUtils.Icons.list }
            ]

            delegate: AlertsSidebarNavItem {
                required property int index
                required property var modelData

                objectName: "navItem" + index
                Layout.fillWidth: true
                itemTitle: modelData.title
                itemIconSource: modelData.icon
                selected: root.selectedViewIndex === index
                onClicked: root.viewSelected(index)
            }
        }

        Item {
            Layout.fillHeight: true
        }
    }
}
