import QtQuick
import Tandemix

// The dashboards of the shown session, the current dashboard's widget placement and the edit
// mode. Every change goes to the dashboard store first, then into the two models. A read that met a
// database held by another program leaves the models as they were and is made again by readAgain().
QtObject {
    id: root

    readonly property int columns: 24
    readonly property int gutter: 4
    property ListModel layoutModel: ListModel {}
    property ListModel dashboardsModel: ListModel {}
    property int currentSessionId: -1
    property int currentDashboardId: -1
    property bool editMode: false
    // The dashboard list or the current board could not be read: what shows is not what is stored.
    readonly property bool readFailed: _listUnread || _boardUnread
    property bool _listUnread: false
    property bool _boardUnread: false

    property Connections _dashboardManagerConnections: Connections {
        target: DashboardManager

        function onDashboardListChanged() {
            if (root.currentSessionId > 0)
                root._refreshDashboardList(root.currentSessionId)
        }
    }

    function loadForSession(sessionId) {
        if (sessionId <= 0)
            return
        const answer = DashboardManager.readDashboardsForSession(sessionId)
        if (!answer.read) {
            // Another session's boards are not kept: a drop would land in a dashboard of that session.
            if (sessionId !== currentSessionId) {
                currentDashboardId = -1
                dashboardsModel.clear()
                layoutModel.clear()
            }
            currentSessionId = sessionId
            _listUnread = true
            return
        }
        currentSessionId = sessionId
        _showDashboardList(answer.dashboards)

        const activeId = answer.activeId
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
            DashboardManager.storeOpenedDashboard(sessionId, chosen)
        } else {
            const first = DashboardManager.createFirstDashboard(sessionId)
            if (first.id <= 0) {
                // Nothing to show for this session: never leave the previous session's layout
                // current, or a drop would land in a dashboard of another session.
                currentDashboardId = -1
                layoutModel.clear()
                // Another program held the database: the page says that it cannot show the
                // dashboards yet, and the load is made again, the dashboard with it, once it answers.
                _listUnread = first.held
                return
            }
            chosen = first.id
            _refreshDashboardList(sessionId)
        }
        _loadDashboard(chosen)
    }

    function clearSession() {
        currentSessionId = -1
        currentDashboardId = -1
        _listUnread = false
        _boardUnread = false
        dashboardsModel.clear()
        layoutModel.clear()
    }

    // Makes again the reads that met a held database.
    function readAgain() {
        if (_listUnread && currentSessionId > 0)
            loadForSession(currentSessionId)
        else if (_boardUnread && currentDashboardId > 0)
            _loadDashboard(currentDashboardId)
    }

    function switchDashboard(id) {
        if (id <= 0 || id === currentDashboardId)
            return
        DashboardManager.setActiveDashboard(currentSessionId, id)
        _loadDashboard(id)
    }

    // A new dashboard of the session its name was typed for, which it becomes the active one of; it
    // shows only while that session's dashboards show.
    function createDashboard(sessionId, name) {
        if (sessionId <= 0)
            return
        const trimmed = String(name).trim()
        if (trimmed.length === 0)
            return
        const id = DashboardManager.createDashboard(sessionId, trimmed)
        if (id <= 0)
            return
        DashboardManager.setActiveDashboard(sessionId, id)
        if (sessionId !== currentSessionId)
            return
        _refreshDashboardList(sessionId)
        _loadDashboard(id)
    }

    function renameDashboard(id, name) {
        const trimmed = String(name).trim()
        if (trimmed.length === 0)
            return
        DashboardManager.renameDashboard(id, trimmed)
        if (_refreshDashboardList(currentSessionId))
            return
        // The list cannot be read while another program holds the database, and the name waits to
        // be stored: the tab shows the name given rather than the old one.
        for (let i = 0; i < dashboardsModel.count; ++i) {
            if (dashboardsModel.get(i).id === id)
                dashboardsModel.setProperty(i, "name", trimmed)
        }
    }

    function deleteDashboard(id) {
        if (dashboardsModel.count <= 1) {
            console.warn("DashboardLayoutStore.deleteDashboard: cannot delete the only remaining dashboard")
            return
        }
        const wasCurrent = id === currentDashboardId
        DashboardManager.deleteDashboard(id)
        if (_refreshDashboardList(currentSessionId) && wasCurrent && dashboardsModel.count > 0)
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

    // False when the list could not be read; it is read again with the session's boards.
    function _refreshDashboardList(sessionId) {
        if (sessionId <= 0)
            return false
        const answer = DashboardManager.readDashboardsForSession(sessionId)
        if (!answer.read) {
            _listUnread = true
            return false
        }
        _showDashboardList(answer.dashboards)
        return true
    }

    function _showDashboardList(dashboards) {
        _listUnread = false
        dashboardsModel.clear()
        for (const dashboard of dashboards)
            dashboardsModel.append({ id: dashboard.id, name: dashboard.name })
    }

    function _loadDashboard(id) {
        const answer = DashboardManager.readDashboard(id)
        if (!answer.read) {
            // The board shown stays while it is the one asked for; another one is not shown as empty.
            if (id !== currentDashboardId)
                layoutModel.clear()
            currentDashboardId = id
            _boardUnread = true
            return
        }
        _boardUnread = false
        currentDashboardId = id
        layoutModel.clear()
        // One insertion of all rows: the canvas starts every frame at once instead of reacting to
        // a hundred single rows.
        const rows = answer.widgets.map(widget => ({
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
