import QtQuick
import apps.settings

// The settings area: the sidebar of registered pages and the selected page beside it. It selects
// its first page as soon as it exists, shown or not.
Item {
    id: root

    SettingsShellStore {
        id: shellStore

        objectName: "shellStore"
    }

    Connections {
        target: SettingsRegistry
        function onPageRegistered(id) {
            if (shellStore.state.selectedPageId === "")
                shellStore.selectFirstPage()
        }
    }

    Component.onCompleted: {
        if (shellStore.state.selectedPageId === "" && SettingsRegistry.rowCount() > 0)
            shellStore.selectFirstPage()
    }

    SettingsShellView {
        anchors.fill: parent
        registry: SettingsRegistry
        shellState: shellStore.state
        onPageSelected: (id) => shellStore.selectPage(id)
    }
}
