import QtQuick
import Tandemix
import apps.dashboard

// Owns the page's stores and the live signal lists (as they stand when it is made, then as they
// change), and decides which session's dashboards show: the active session's, else the one open on
// the sessions page.
QtObject {
    id: root

    property DashboardLayoutStore layoutStore: DashboardLayoutStore {}
    property WidgetCatalogStore catalogStore: WidgetCatalogStore {}
    property DashboardBackgroundStore backgroundStore: DashboardBackgroundStore {}
    property ComInterfacesSignalsModel comInterfacesSignalsModel: ComInterfacesSignalsModel {}
    property string activeSessionName: ""
    // The sessions deleted while the program runs, newest last.
    property var deletedSessionIds: []
    property var _pendingSignalLists: null
    property Timer _signalListsTimer: Timer {
        interval: 50
        onTriggered: root._applySignalLists()
    }

    property Connections _backendConnections: Connections {
        target: Backend

        // The signal panel takes the lists a moment later, after the sessions page has taken the
        // same change, so that a list of thousands of signals does not hold the window for all of
        // it at once. Lists that follow each other quickly are taken once, the newest. They come as
        // configurations, not maps: see Backend::signalConfigsChanged.
        function onSignalConfigsChanged(list) {
            root._pendingSignalLists = list
            root._signalListsTimer.restart()
        }

        function onInitCompleted() {
            root.loadDashboardForCurrentSession()
        }

        // Reads that met a database held by another program are made again.
        function onDatabaseAnswersAgain() {
            root.layoutStore.readAgain()
            root._refreshActiveSessionName()
        }

        // A rename on the sessions page reaches the toolbar at once.
        function onSessionUpdated(sessionId) {
            if (sessionId === root._dashboardSessionId())
                root._refreshActiveSessionName()
        }

        function onSessionDeleted(sessionId) {
            root.deletedSessionIds = root.deletedSessionIds.concat([sessionId])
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

    function _applySignalLists() {
        if (_pendingSignalLists === null)
            return
        const lists = _pendingSignalLists
        _pendingSignalLists = null
        comInterfacesSignalsModel.updateInterfaces(lists)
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
        // The page is made after the page on show, often after an interface was connected or a
        // session loaded: lists announced before then reach it only this way.
        _pendingSignalLists = null
        _signalListsTimer.stop()
        comInterfacesSignalsModel.updateInterfaces(Backend.signalConfigs())
        if (Backend.initialized)
            loadDashboardForCurrentSession()
    }
}
