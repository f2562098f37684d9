import QtQuick
import QtQuick.Layouts
import imports.utils 1.0
import apps.settings

// The sidebar of settings pages and the host of the selected one.
Item {
    id: root

    required property var registry
    required property SettingsShellState shellState

    signal pageSelected(string id)

    RowLayout {
        anchors.fill: parent
        spacing: 0

        SettingsSidebar {
            Layout.preferredWidth: Constants.leftPanelWidth
            Layout.minimumWidth: 180
            Layout.fillHeight: true
            registry: root.registry
            selectedPageId: root.shellState.selectedPageId
            onPageSelected: (id) => root.pageSelected(id)
        }

        SettingsPageHost {
            Layout.fillWidth: true
            Layout.fillHeight: true
            descriptor: root.shellState.selectedDescriptor
        }
    }
}
