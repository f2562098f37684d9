import QtQuick
import Tandemix
import apps.dashboard

// Owns the page's stores and the live signal lists, and decides which session's dashboards show:
// the active session's, else the one open on the sessions page.
QtObject {
    id: root

    property DashboardLayoutStore layoutStore: DashboardLayoutStore {}
    property WidgetCatalogStore catalogStore: WidgetCatalogStore {}
    property DashboardBackgroundStore backgroundStore: DashboardBackgroundStore {}
    property ComInterfacesSignalsModel comInterfacesSignalsModel: ComInterfacesSignalsModel {}
    property string activeSessionName: ""

    property Connections _backendConnections: Connections {
        target: Backend

        function onSignalListChanged(list) {
            root.comInterfacesSignalsModel.updateInterfaces(list)
        }

        function onInitCompleted() {
            root.loadDashboardForCurrentSession()
        }

        // A rename on the sessions page reaches the toolbar at once.
        function onSessionUpdated(sessionId) {
            if (sessionId === root._dashboardSessionId())
                root._refreshActiveSessionName()
        }
    }

    property Connections _sessionConnections: Connections {
        target: UiStateManager

        function onActiveSessionIdChanged() {
            root.loadDashboardForCurrentSession()
        }

        function onViewedSessionIdChanged() {
            if (UiStateManager.activeSessionId <= 0)
                root.loadDashboardForCurrentSession()
        }
    }

    function loadDashboardForCurrentSession() {
        if (!Backend.initialized)
            return
        const sessionId = _dashboardSessionId()
        console.debug("Dashboard RootStore: loading dashboard for session", sessionId)
        if (sessionId > 0)
            layoutStore.loadForSession(sessionId)
        else
            layoutStore.clearSession()
        _refreshActiveSessionName()
    }

    function _dashboardSessionId() {
        return UiStateManager.activeSessionId > 0 ? UiStateManager.activeSessionId : UiStateManager.viewedSessionId
    }

    function _refreshActiveSessionName() {
        const sessionId = _dashboardSessionId()
        activeSessionName = sessionId > 0 ? Backend.getSessionName(sessionId) : ""
    }

    Component.onCompleted: {
        if (Backend.initialized)
            loadDashboardForCurrentSession()
    }
}
