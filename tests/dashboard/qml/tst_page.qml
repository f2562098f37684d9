import QtQuick
import QtTest
import Tandemix
import apps.dashboard
import DashboardTest

TestCase {
    id: testCase
    name: "DashboardPage"
    width: 1100
    height: 800
    visible: true
    when: windowShown

    Component {
        id: mainComponent
        Main {
            width: 1100
            height: 800
        }
    }

    function initTestCase() {
        verify(DashboardFixture.initializeBackend())
    }

    function cleanup() {
        // A test that failed while holding the database lets it go for the tests after it, which
        // start with a database the program takes as answering.
        DashboardFixture.releaseDatabase()
        tryVerify(() => DashboardFixture.databaseAnswers(), 10000)
        UiStateManager.activeSessionId = -1
        UiStateManager.viewedSessionId = -1
    }

    // Another program holds the database while the page opens a session with a stored dashboard: the
    // page says it cannot read the dashboards rather than showing an empty board, and shows the
    // board with its widget once the database answers again.
    function test_boardFillsInOnceTheDatabaseAnswers() {
        const sessionId = DashboardFixture.createSession("Held")
        const boardId = DashboardManager.createDashboard(sessionId, "Pumps")
        DashboardManager.setActiveDashboard(sessionId, boardId)
        const widgetId = DashboardManager.addWidget(boardId, "gauge", 0, 0, 4, 3, "Pressure")
        verify(widgetId > 0)
        DashboardManager.bindSignal(widgetId, "Line", "pressure", true)

        verify(DashboardFixture.holdDatabase())
        // The page's reads meet the lock: its dashboards and its session's name.
        ignoreWarning(/getDashboardsForSession failed: .*database is locked/)
        ignoreWarning(/getActiveDashboardId failed: .*database is locked/)
        ignoreWarning(/getSessionById.*database is locked/)
        ignoreWarning(/getSessionById.*database is locked/)
        ignoreWarning(/loadLoggingConfig.*database is locked/)
        UiStateManager.viewedSessionId = sessionId
        const main = createTemporaryObject(mainComponent, testCase)
        verify(main)
        const layout = main.store.layoutStore
        verify(layout.readFailed)
        compare(layout.layoutModel.count, 0)
        compare(layout.dashboardsModel.count, 0)
        const unread = findChild(main, "unreadDashboardMessage")
        verify(unread.visible)
        compare(findChild(main, "unreadDashboardTitle").text, "Dashboards cannot be read yet")
        verify(!findChild(main, "noDashboardMessage").visible)
        // Nothing was made in place of the board that could not be read.
        verify(DashboardFixture.releaseDatabase())
        compare(DashboardManager.loadDashboardsForSession(sessionId).length, 1)

        tryVerify(() => !layout.readFailed, 10000)
        compare(layout.currentDashboardId, boardId)
        compare(layout.dashboardsModel.count, 1)
        compare(layout.dashboardsModel.get(0).name, "Pumps")
        compare(layout.layoutModel.count, 1)
        compare(layout.layoutModel.get(0).label, "Pressure")
        tryVerify(() => findChild(main, "widgetFrame_" + widgetId) !== null)
        verify(!unread.visible)
        compare(main.store.activeSessionName, "Held")
    }

    // Another program reads the database while the page opens a session without dashboards, so that
    // its first dashboard cannot be stored: the page says it cannot show the dashboards yet rather
    // than that there is no session, tells of no refused change, and makes "Dashboard 1", once, as
    // soon as the database answers.
    function test_firstDashboardBesideAReaderIsMadeOnceTheDatabaseAnswers() {
        const sessionId = DashboardFixture.createSession("First")
        verify(DashboardFixture.readDatabase())
        notifications.clear()
        UiStateManager.viewedSessionId = sessionId
        const main = createTemporaryObject(mainComponent, testCase)
        verify(main)
        const layout = main.store.layoutStore
        verify(layout.readFailed)
        compare(layout.currentDashboardId, -1)
        verify(findChild(main, "unreadDashboardMessage").visible)
        verify(!findChild(main, "noDashboardMessage").visible)
        compare(DashboardManager.loadDashboardsForSession(sessionId).length, 0)
        compare(notifications.count, 0)

        verify(DashboardFixture.releaseDatabase())
        tryVerify(() => !layout.readFailed, 10000)
        const stored = DashboardManager.loadDashboardsForSession(sessionId)
        compare(stored.length, 1)
        compare(stored[0].name, "Dashboard 1")
        compare(layout.currentDashboardId, stored[0].id)
        compare(DashboardManager.getActiveDashboardId(sessionId), stored[0].id)
        verify(layout.editMode)
        tryVerify(() => findChild(main, "dashboardTab_0") !== null)
        compare(findChild(main, "dashboardTab_0").text, "Dashboard 1")
        verify(!findChild(main, "unreadDashboardMessage").visible)
        verify(!findChild(main, "noDashboardMessage").visible)

        // Later answers of the database and later loads make no second one.
        Backend.databaseAnswersAgain()
        layout.loadForSession(sessionId)
        compare(DashboardManager.loadDashboardsForSession(sessionId).length, 1)
        compare(layout.currentDashboardId, stored[0].id)
        compare(notifications.count, 0)
    }

    // A board already shown stays while a read of it meets the lock, and one written meanwhile by
    // another program shows once the database answers.
    function test_shownBoardStaysWhileItCannotBeRead() {
        const sessionId = DashboardFixture.createSession("Shown")
        const boardId = DashboardManager.createDashboard(sessionId, "Valves")
        DashboardManager.setActiveDashboard(sessionId, boardId)
        const first = DashboardManager.addWidget(boardId, "metric", 0, 0, 4, 3, "Flow")
        UiStateManager.viewedSessionId = sessionId
        const main = createTemporaryObject(mainComponent, testCase)
        const layout = main.store.layoutStore
        compare(layout.layoutModel.count, 1)
        tryVerify(() => findChild(main, "widgetFrame_" + first) !== null)
        const second = DashboardManager.addWidget(boardId, "gauge", 4, 0, 4, 3, "Level")

        verify(DashboardFixture.holdDatabase())
        ignoreWarning(/getDashboardsForSession failed: .*database is locked/)
        ignoreWarning(/getActiveDashboardId failed: .*database is locked/)
        layout.loadForSession(sessionId)
        verify(layout.readFailed)
        compare(layout.currentDashboardId, boardId)
        compare(layout.dashboardsModel.count, 1)
        compare(layout.layoutModel.count, 1)
        verify(findChild(main, "widgetFrame_" + first) !== null)
        verify(!findChild(main, "unreadDashboardMessage").visible)

        verify(DashboardFixture.releaseDatabase())
        tryVerify(() => !layout.readFailed, 10000)
        compare(layout.layoutModel.count, 2)
        tryVerify(() => findChild(main, "widgetFrame_" + second) !== null)
    }

    // A dashboard renamed while another program holds the database: its tab shows the name given
    // while the name waits to be stored and the list cannot be read, and keeps it once it is stored.
    function test_renameDuringALockShowsTheNameGiven() {
        const sessionId = DashboardFixture.createSession("Renamed")
        const boardId = DashboardManager.createDashboard(sessionId, "Old")
        DashboardManager.setActiveDashboard(sessionId, boardId)
        UiStateManager.viewedSessionId = sessionId
        const main = createTemporaryObject(mainComponent, testCase)
        const layout = main.store.layoutStore
        tryVerify(() => findChild(main, "dashboardTab_0") !== null)
        compare(findChild(main, "dashboardTab_0").text, "Old")

        verify(DashboardFixture.holdDatabase())
        ignoreWarning(/renameDashboard failed: .*database is locked/)
        ignoreWarning(/getDashboardsForSession failed: .*database is locked/)
        ignoreWarning(/getActiveDashboardId failed: .*database is locked/)
        mouseClick(findChild(main, "renameBtn"))
        const field = findChild(main, "renameField")
        tryVerify(() => field.activeFocus)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        keyClick("N")
        keyClick("e")
        keyClick("w")
        keyClick(Qt.Key_Return)
        verify(layout.readFailed)
        compare(findChild(main, "dashboardTab_0").text, "New")

        verify(DashboardFixture.releaseDatabase())
        tryVerify(() => !layout.readFailed, 10000)
        compare(DashboardManager.loadDashboardsForSession(sessionId)[0].name, "New")
        compare(findChild(main, "dashboardTab_0").text, "New")
    }

    SignalSpy {
        id: notifications
        target: Backend
        signalName: "notificationRequested"
    }

    // What the user changes while another program holds the database is kept, in order, and stored
    // once it answers; a widget whose signals cannot be read meanwhile keeps showing them.
    function test_changesDuringTheLockAreStoredOnceTheDatabaseAnswers() {
        const sessionId = DashboardFixture.createSession("Changed")
        const boardId = DashboardManager.createDashboard(sessionId, "Line")
        DashboardManager.setActiveDashboard(sessionId, boardId)
        const widgetId = DashboardManager.addWidget(boardId, "gauge", 0, 0, 4, 3, "Pressure")
        DashboardManager.bindSignal(widgetId, "Line", "pressure", true)
        UiStateManager.viewedSessionId = sessionId
        const main = createTemporaryObject(mainComponent, testCase)
        const layout = main.store.layoutStore
        tryVerify(() => findChild(main, "widgetFrame_" + widgetId) !== null)
        const frame = findChild(main, "widgetFrame_" + widgetId)
        tryCompare(frame, "_currentBindings", [{ interfaceName: "Line", signalName: "pressure", sortOrder: 0, paneIndex: 0 }])

        verify(DashboardFixture.holdDatabase())
        notifications.clear()
        ignoreWarning(/updateWidgetGeometry failed: .*database is locked/)
        layout.moveWidget(widgetId, 4, 2)
        layout.moveWidget(widgetId, 6, 1)
        DashboardManager.bindSignal(widgetId, "Line", "flow", true)
        compare(layout.layoutModel.get(0).col, 6)
        // Every frame reads its signals again when a signal list changes: the read meets the lock.
        ignoreWarning(/getBindings failed: .*database is locked/)
        Backend.signalConfigsChanged({})
        compare(frame._currentBindings.length, 1)
        compare(frame._currentBindings[0].signalName, "pressure")
        compare(notifications.count, 1)
        compare(notifications.signalArguments[0][0], "Database: Changes wait for the database")
        // A new widget cannot wait: its id is needed now. It is refused, and the user told.
        layout.addWidget("metric", 0, 4, 2, 2)
        compare(layout.layoutModel.count, 1)
        compare(notifications.count, 2)
        compare(notifications.signalArguments[1][0],
                "Database: A change was not stored: the database is in use by another program")

        verify(DashboardFixture.releaseDatabase())
        tryCompare(notifications, "count", 3, 10000)
        compare(notifications.signalArguments[2][0], "Database: The changes that waited for the database were stored")
        const stored = DashboardManager.loadDashboard(boardId)
        compare(stored.length, 1)
        compare([stored[0].col, stored[0].row], [6, 1])
        compare(stored[0].bindings.length, 1)
        compare(stored[0].bindings[0].signalName, "flow")
        tryCompare(frame, "_currentBindings", [{ interfaceName: "Line", signalName: "flow", sortOrder: 0, paneIndex: 0 }])
    }
}
