import QtQuick
import apps.settings

// Holds which settings page is selected and keeps the choice valid when pages come and go. Only
// this store writes the shell state.
QtObject {
    id: root

    readonly property SettingsShellState state: SettingsShellState {}

    property var _connections: Connections {
        target: SettingsRegistry
        function onPageUnregistered(id) {
            root.onPageUnregistered(id)
        }
    }

    function selectPage(id) {
        if (id === "" || id === state.selectedPageId)
            return
        state.selectedPageId = id
        state.selectedDescriptor = SettingsRegistry.pageById(id)
    }

    function selectFirstPage() {
        const first = SettingsRegistry.firstPageId()
        if (first !== "")
            selectPage(first)
    }

    function onPageUnregistered(id) {
        if (id === state.selectedPageId)
            selectFirstPage()
    }
}
