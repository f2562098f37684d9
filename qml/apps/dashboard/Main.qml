import QtQuick
import imports.commonstores 1.0 as TmStores
import apps.dashboard

// The dashboard page: its stores, the state objects the view reads, and one store call per request.
Item {
    id: root

    property RootStore store: RootStore {}
    property DashboardLayoutState layoutState: DashboardLayoutState {
        layoutModel: root.store.layoutStore.layoutModel
        dashboardsModel: root.store.layoutStore.dashboardsModel
        sessionId: root.store.layoutStore.currentSessionId
        deletedSessionIds: root.store.deletedSessionIds
        currentDashboardId: root.store.layoutStore.currentDashboardId
        editMode: root.store.layoutStore.editMode
        readFailed: root.store.layoutStore.readFailed
        columns: root.store.layoutStore.columns
        gutter: root.store.layoutStore.gutter
        backgroundMode: root.store.backgroundStore.mode
        backgroundColor: root.store.backgroundStore.color
        backgroundImage: root.store.backgroundStore.imageSource
    }
    property WidgetCatalogState catalogState: WidgetCatalogState {
        catalogModel: root.store.catalogStore.catalogModel
    }

    DashboardView {
        id: view

        objectName: "dashboardView"
        anchors.fill: parent
        layoutState: root.layoutState
        catalogState: root.catalogState
        comInterfacesSignalsModel: root.store.comInterfacesSignalsModel
        activeSessionName: root.store.activeSessionName

        onEditModeToggled: root.store.layoutStore.toggleEditMode()
        onWidgetDeleteRequested: widgetId => root.store.layoutStore.removeWidget(widgetId)
        onWidgetResizeRequested: (widgetId, newColSpan, newRowSpan) =>
                                 root.store.layoutStore.resizeWidget(widgetId, newColSpan, newRowSpan)
        onWidgetDropped: (type, col, row, colSpan, rowSpan) =>
                         root.store.layoutStore.addWidget(type, col, row, colSpan, rowSpan)
        onWidgetMoveRequested: (widgetId, col, row) => root.store.layoutStore.moveWidget(widgetId, col, row)
        onDashboardSwitchRequested: id => root.store.layoutStore.switchDashboard(id)
        onDashboardCreateRequested: (sessionId, name) => root.store.layoutStore.createDashboard(sessionId, name)
        onDashboardDeleteRequested: id => root.store.layoutStore.deleteDashboard(id)
        onDashboardRenameRequested: (id, name) => root.store.layoutStore.renameDashboard(id, name)
        onViewRawConsoleRequested: TmStores.ConsoleContextStore.openUntargeted()
        onBackgroundColorSelected: color => root.store.backgroundStore.setColor(color)
        onBackgroundImageSelected: source => root.store.backgroundStore.setImage(source)
        onBackgroundResetRequested: root.store.backgroundStore.reset()
    }
}
