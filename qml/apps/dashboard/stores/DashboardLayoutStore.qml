import QtQuick
import Tandemix

// The dashboards of the shown session, the current dashboard's widget placement and the edit
// mode. Every change goes to the dashboard store first, then into the two models.
QtObject {
    id: root

    readonly property int columns: 24
    readonly property int gutter: 4
    property ListModel layoutModel: ListModel {}
    property ListModel dashboardsModel: ListModel {}
    property int _currentSessionId: -1
    property int currentDashboardId: -1
    property bool editMode: false

    property Connections _dashboardManagerConnections: Connections {
        target: DashboardManager

        function onDashboardListChanged() {
            if (root._currentSessionId > 0)
                root._refreshDashboardList(root._currentSessionId)
        }
    }

    function loadForSession(sessionId) {
        if (sessionId <= 0)
            return
        _currentSessionId = sessionId
        _refreshDashboardList(sessionId)

        const activeId = DashboardManager.getActiveDashboardId(sessionId)
        let found = false
        for (let i = 0; i < dashboardsModel.count; ++i) {
            if (dashboardsModel.get(i).id === activeId) {
                found = true
                break
            }
        }

        let chosen = -1
        if (activeId > 0 && found) {
            chosen = activeId
        } else if (dashboardsModel.count > 0) {
            chosen = dashboardsModel.get(0).id
            DashboardManager.setActiveDashboard(sessionId, chosen)
        } else {
            chosen = DashboardManager.createDashboard(sessionId, "Dashboard 1")
            if (chosen <= 0) {
                // Nothing to show for this session: never leave the previous session's layout
                // current, or a drop would land in a dashboard of another session.
                currentDashboardId = -1
                layoutModel.clear()
                return
            }
            DashboardManager.setActiveDashboard(sessionId, chosen)
            _refreshDashboardList(sessionId)
        }
        _loadDashboard(chosen)
    }

    function clearSession() {
        _currentSessionId = -1
        currentDashboardId = -1
        dashboardsModel.clear()
        layoutModel.clear()
    }

    function switchDashboard(id) {
        if (id <= 0 || id === currentDashboardId)
            return
        DashboardManager.setActiveDashboard(_currentSessionId, id)
        _loadDashboard(id)
    }

    function createDashboard(name) {
        if (_currentSessionId <= 0)
            return
        const trimmed = String(name).trim()
        if (trimmed.length === 0)
            return
        const id = DashboardManager.createDashboard(_currentSessionId, trimmed)
        if (id <= 0)
            return
        DashboardManager.setActiveDashboard(_currentSessionId, id)
        _refreshDashboardList(_currentSessionId)
        _loadDashboard(id)
    }

    function renameDashboard(id, name) {
        const trimmed = String(name).trim()
        if (trimmed.length === 0)
            return
        DashboardManager.renameDashboard(id, trimmed)
        _refreshDashboardList(_currentSessionId)
    }

    function deleteDashboard(id) {
        if (dashboardsModel.count <= 1) {
            console.warn("DashboardLayoutStore.deleteDashboard: cannot delete the only remaining dashboard")
            return
        }
        const wasCurrent = id === currentDashboardId
        DashboardManager.deleteDashboard(id)
        _refreshDashboardList(_currentSessionId)
        if (wasCurrent && dashboardsModel.count > 0)
            switchDashboard(dashboardsModel.get(0).id)
    }

    function addWidget(type, col, row, colSpan, rowSpan) {
        if (currentDashboardId === -1) {
            console.warn("DashboardLayoutStore.addWidget: no dashboard loaded (currentDashboardId === -1)")
            return
        }
        if (col < 0 || col >= columns || col + colSpan > columns) {
            console.warn("DashboardLayoutStore.addWidget: col out of bounds", col, colSpan, columns)
            return
        }
        const id = DashboardManager.addWidget(currentDashboardId, type, col, row, colSpan, rowSpan, type)
        if (id <= 0)
            return
        layoutModel.append({ widgetId: id, col: col, row: row, colSpan: colSpan, rowSpan: rowSpan,
                             widgetType: type, label: type })
        editMode = true
    }

    function removeWidget(id) {
        DashboardManager.removeWidget(id)
        const index = _rowOf(id)
        if (index >= 0)
            layoutModel.remove(index)
        if (layoutModel.count === 0)
            editMode = true
    }

    function resizeWidget(id, newColSpan, newRowSpan) {
        const index = _rowOf(id)
        if (index < 0)
            return
        const entry = layoutModel.get(index)
        const colSpan = newColSpan >= 1 ? newColSpan : entry.colSpan
        const rowSpan = newRowSpan >= 1 ? newRowSpan : entry.rowSpan
        DashboardManager.updateWidgetGeometry(id, entry.col, entry.row, colSpan, rowSpan)
        if (newColSpan >= 1)
            layoutModel.setProperty(index, "colSpan", newColSpan)
        if (newRowSpan >= 1)
            layoutModel.setProperty(index, "rowSpan", newRowSpan)
    }

    function moveWidget(id, col, row) {
        const index = _rowOf(id)
        if (index < 0)
            return
        const entry = layoutModel.get(index)
        DashboardManager.updateWidgetGeometry(id, col, row, entry.colSpan, entry.rowSpan)
        layoutModel.setProperty(index, "col", col)
        layoutModel.setProperty(index, "row", row)
    }

    function toggleEditMode() {
        editMode = !editMode
    }

    function _refreshDashboardList(sessionId) {
        if (sessionId <= 0)
            return
        dashboardsModel.clear()
        for (const dashboard of DashboardManager.loadDashboardsForSession(sessionId))
            dashboardsModel.append({ id: dashboard.id, name: dashboard.name })
    }

    function _loadDashboard(id) {
        currentDashboardId = id
        layoutModel.clear()
        // One insertion of all rows: the canvas starts every frame at once instead of reacting to
        // a hundred single rows.
        const rows = DashboardManager.loadDashboard(id).map(widget => ({
            widgetId: widget.widgetId, col: widget.col, row: widget.row, colSpan: widget.colSpan,
            rowSpan: widget.rowSpan, widgetType: widget.widgetType, label: widget.label
        }))
        if (rows.length > 0)
            layoutModel.append(rows)
        if (layoutModel.count === 0)
            editMode = true
    }

    function _rowOf(widgetId) {
        for (let i = 0; i < layoutModel.count; ++i) {
            if (layoutModel.get(i).widgetId === widgetId)
                return i
        }
        return -1
    }
}
