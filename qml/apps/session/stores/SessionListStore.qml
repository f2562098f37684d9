import QtQuick
import Tandemix

// One page of the list of all sessions, the paging state, the selected session and the commands
// that create, delete and activate sessions.
QtObject {
    id: root

    property int currentPage: 0
    property int pageSize: UiStateManager.sessionListPageSize
    readonly property int activeSessionId: UiStateManager.activeSessionId
    property int selectedSessionId: -1
    property bool loading: false
    // The last page could not be read (another program holds the database): the rows shown are
    // those read before, and the list is not known to be empty. It is read again once it answers.
    property bool readFailed: false
    property int _lastCreatedSessionId: -1
    property int serverTotalCount: 0
    readonly property int totalCount: serverTotalCount
    readonly property int totalPages: pageSize > 0 ? Math.ceil(totalCount / pageSize) : 0
    readonly property ListModel sessionsModel: ListModel {}

    signal sessionsLoaded()
    signal sessionCreated(int sessionId)

    property Connections _backendConnections: Connections {
        target: Backend
        function onInitCompleted() {
            root.loadInitialSessions()
        }
        function onSessionCreated(sessionId) {
            root._lastCreatedSessionId = sessionId
        }
        // A page read while another program held the database came back empty: read it again.
        function onDatabaseAnswersAgain() {
            root.fetchSessions()
        }
    }

    function fetchSessions() {
        loading = true
        const reply = Mediator.sendQuery("session.getPaginated", { "page": currentPage, "pageSize": pageSize })
        if (reply !== undefined && reply !== null && reply.read === false) {
            readFailed = true
        } else if (reply !== undefined && reply !== null) {
            readFailed = false
            serverTotalCount = reply.totalCount
            sessionsModel.clear()
            const items = reply.items || []
            for (let i = 0; i < items.length; ++i) {
                sessionsModel.append({
                    "sessionId": items[i].sessionId,
                    "name": items[i].name,
                    "createdAt": items[i].createdAt
                })
            }
        } else {
            console.warn("SessionListStore: Failed to fetch sessions")
        }
        loading = false
    }

    function nextPage() {
        if (currentPage < totalPages - 1) {
            currentPage += 1
            fetchSessions()
        }
    }

    function previousPage() {
        if (currentPage > 0) {
            currentPage -= 1
            fetchSessions()
        }
    }

    function setPageSize(newSize) {
        if (UiStateManager.sessionListPageSize === newSize)
            return
        UiStateManager.sessionListPageSize = newSize
        currentPage = 0
        fetchSessions()
    }

    function goToPage(page) {
        if (page >= 0 && page < totalPages) {
            currentPage = page
            fetchSessions()
        }
    }

    function selectSession(sessionId) {
        selectedSessionId = sessionId
    }

    function navigateToSession(sessionId) {
        selectSession(sessionId)
    }

    function setActiveSession(sessionId) {
        UiStateManager.activeSessionId = sessionId
    }

    function deleteSession(sessionId) {
        const result = Mediator.sendCommand("session.delete", { "sessionId": sessionId })
        if (!result.isSuccess) {
            console.warn("SessionListStore: Failed to delete session:", result.message)
            return
        }
        // The viewed id goes first: a page that follows the viewed session while no session is
        // active (the dashboards) would otherwise be sent to the deleted one, and make it a board.
        if (UiStateManager.viewedSessionId === sessionId)
            UiStateManager.viewedSessionId = -1
        if (activeSessionId === sessionId)
            UiStateManager.activeSessionId = -1
        if (selectedSessionId === sessionId)
            selectedSessionId = -1
        fetchSessions()
    }

    function createSession(name) {
        _lastCreatedSessionId = -1
        const result = Mediator.sendCommand("session.create", { "sessionName": name })
        if (!result.isSuccess) {
            console.warn("SessionListStore: Failed to create session:", result.message)
            return
        }
        currentPage = 0
        fetchSessions()
        if (_lastCreatedSessionId > 0) {
            const created = _lastCreatedSessionId
            selectSession(created)
            sessionCreated(created)
        }
    }

    function refreshSessions() {
        fetchSessions()
    }

    // Reads the list again after the session's name was saved. While the list cannot be read the
    // name waits to be stored, and its row shows the name given rather than the old one.
    function sessionRenamed(sessionId, name) {
        fetchSessions()
        if (!readFailed)
            return
        for (let i = 0; i < sessionsModel.count; ++i) {
            if (sessionsModel.get(i).sessionId === sessionId)
                sessionsModel.setProperty(i, "name", name)
        }
    }

    function getSessionById(sessionId) {
        for (let i = 0; i < sessionsModel.count; ++i) {
            const row = sessionsModel.get(i)
            if (row.sessionId === sessionId)
                return row
        }
        return null
    }

    function isActiveSession(sessionId) {
        return sessionId === activeSessionId
    }

    function formatDate(isoString) {
        return Qt.formatDateTime(new Date(isoString), "MMM dd, yyyy hh:mm")
    }

    function loadInitialSessions() {
        fetchSessions()
        const viewedId = UiStateManager.viewedSessionId
        if (viewedId > 0) {
            if (!getSessionById(viewedId)) {
                const page = Mediator.sendQuery("session.getPageForSession",
                                                { "sessionId": viewedId, "pageSize": pageSize })
                if (typeof page === "number" && page >= 0)
                    goToPage(page)
            }
            if (getSessionById(viewedId))
                selectedSessionId = viewedId
        }
        sessionsLoaded()
    }

    Component.onCompleted: {
        if (Backend.initialized)
            loadInitialSessions()
    }
}
