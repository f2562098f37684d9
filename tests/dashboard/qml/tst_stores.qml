import QtQuick
import QtTest
import Tandemix
import apps.dashboard
import DashboardTest
import TestSupport

TestCase {
    id: testCase
    name: "DashboardStores"
    width: 200
    height: 200

    Component {
        id: layoutStoreComponent
        DashboardLayoutStore {}
    }

    Component {
        id: rootStoreComponent
        RootStore {}
    }

    Component {
        id: backgroundStoreComponent
        DashboardBackgroundStore {}
    }

    Component {
        id: bindingComponent
        SingleSignalBinding {}
    }

    function initTestCase() {
        verify(DashboardFixture.initializeBackend())
    }

    function dashboardIds(sessionId) {
        return DashboardManager.loadDashboardsForSession(sessionId).map(d => d.id)
    }

    function newStoreForSession(name) {
        const store = createTemporaryObject(layoutStoreComponent, testCase)
        const sessionId = DashboardFixture.createSession(name)
        verify(sessionId > 0)
        return { store: store, sessionId: sessionId }
    }

    function test_sessionWithoutDashboardsGetsDashboardOne() {
        const t = newStoreForSession("Empty")
        verify(!t.store.editMode)
        t.store.loadForSession(t.sessionId)
        compare(t.store.dashboardsModel.count, 1)
        compare(t.store.dashboardsModel.get(0).name, "Dashboard 1")
        verify(t.store.currentDashboardId > 0)
        compare(DashboardManager.getActiveDashboardId(t.sessionId), t.store.currentDashboardId)
        compare(t.store.layoutModel.count, 0)
        verify(t.store.editMode)
    }

    function test_staleActiveDashboardFallsBackToTheLowest() {
        const t = newStoreForSession("Stale")
        const a = DashboardManager.createDashboard(t.sessionId, "A")
        const b = DashboardManager.createDashboard(t.sessionId, "B")
        const c = DashboardManager.createDashboard(t.sessionId, "C")
        DashboardManager.setActiveDashboard(t.sessionId, c)
        DashboardManager.deleteDashboard(c)
        t.store.loadForSession(t.sessionId)
        compare(t.store.currentDashboardId, a)
        compare(DashboardManager.getActiveDashboardId(t.sessionId), a)
        compare(dashboardIds(t.sessionId), [a, b])

        // A stored active dashboard that exists is shown as it is.
        DashboardManager.setActiveDashboard(t.sessionId, b)
        t.store.loadForSession(t.sessionId)
        compare(t.store.currentDashboardId, b)
    }

    function test_theOnlyDashboardIsNotDeleted() {
        const t = newStoreForSession("Only")
        t.store.loadForSession(t.sessionId)
        const only = t.store.currentDashboardId
        failOnWarning(/^(?!DashboardLayoutStore\.deleteDashboard: cannot delete the only remaining dashboard$)/)
        ignoreWarning("DashboardLayoutStore.deleteDashboard: cannot delete the only remaining dashboard")
        t.store.deleteDashboard(only)
        compare(dashboardIds(t.sessionId), [only])
        compare(t.store.currentDashboardId, only)
    }

    function test_deletingTheCurrentDashboardShowsTheLowest_data() {
        return [
            { tag: "current deleted", deleteIndex: 1, currentIndex: 0 },
            { tag: "other deleted", deleteIndex: 2, currentIndex: 1 }
        ]
    }

    function test_deletingTheCurrentDashboardShowsTheLowest(data) {
        const t = newStoreForSession("Three")
        const ids = [DashboardManager.createDashboard(t.sessionId, "A"),
                     DashboardManager.createDashboard(t.sessionId, "B"),
                     DashboardManager.createDashboard(t.sessionId, "C")]
        DashboardManager.setActiveDashboard(t.sessionId, ids[1])
        t.store.loadForSession(t.sessionId)
        compare(t.store.currentDashboardId, ids[1])
        t.store.deleteDashboard(ids[data.deleteIndex])
        compare(t.store.dashboardsModel.count, 2)
        compare(t.store.currentDashboardId, ids[data.currentIndex])
        compare(DashboardManager.getActiveDashboardId(t.sessionId), ids[data.currentIndex])
    }

    function test_addWidgetChecksTheColumns() {
        const t = newStoreForSession("Widgets")
        t.store.loadForSession(t.sessionId)
        t.store.toggleEditMode()
        verify(!t.store.editMode)

        ignoreWarning("DashboardLayoutStore.addWidget: col out of bounds 23 2 24")
        t.store.addWidget("gauge", 23, 0, 2, 3)
        compare(t.store.layoutModel.count, 0)
        verify(!t.store.editMode)

        t.store.addWidget("gauge", 22, 40, 2, 3)
        compare(t.store.layoutModel.count, 1)
        const row = t.store.layoutModel.get(0)
        compare([row.col, row.row, row.colSpan, row.rowSpan, row.widgetType, row.label], [22, 40, 2, 3, "gauge", "gauge"])
        verify(t.store.editMode)
        const stored = DashboardManager.loadDashboard(t.store.currentDashboardId)
        compare(stored.length, 1)
        compare(stored[0].label, "gauge")
        compare(stored[0].widgetId, row.widgetId)
    }

    function test_resizeMoveAndRemoveChangeOneRow() {
        const t = newStoreForSession("Edit")
        t.store.loadForSession(t.sessionId)
        t.store.addWidget("metric", 0, 0, 2, 2)
        const id = t.store.layoutModel.get(0).widgetId

        t.store.resizeWidget(id, 0, 3)
        t.store.moveWidget(id, 5, 6)
        let stored = DashboardManager.loadDashboard(t.store.currentDashboardId)[0]
        compare([stored.col, stored.row, stored.colSpan, stored.rowSpan], [5, 6, 2, 3])
        const row = t.store.layoutModel.get(0)
        compare([row.col, row.row, row.colSpan, row.rowSpan], [5, 6, 2, 3])

        t.store.toggleEditMode()
        t.store.removeWidget(id)
        compare(t.store.layoutModel.count, 0)
        compare(DashboardManager.loadDashboard(t.store.currentDashboardId).length, 0)
        verify(t.store.editMode)
    }

    function test_createAndRenameTrimNames() {
        const t = newStoreForSession("Names")
        t.store.loadForSession(t.sessionId)
        t.store.createDashboard(t.sessionId, "   ")
        compare(t.store.dashboardsModel.count, 1)
        t.store.createDashboard(t.sessionId, "  Pumps  ")
        compare(t.store.dashboardsModel.count, 2)
        compare(t.store.dashboardsModel.get(1).name, "Pumps")
        compare(t.store.currentDashboardId, t.store.dashboardsModel.get(1).id)
        compare(DashboardManager.getActiveDashboardId(t.sessionId), t.store.currentDashboardId)
        t.store.renameDashboard(t.store.currentDashboardId, " Valves ")
        compare(t.store.dashboardsModel.get(1).name, "Valves")
    }

    // A name typed for a session that no longer shows makes the dashboard there, as that session's
    // active one; the session on show keeps its tabs and its board.
    function test_aNewDashboardGoesToTheSessionItWasNamedFor() {
        const t = newStoreForSession("Shown")
        const other = DashboardFixture.createSession("Named for")
        t.store.loadForSession(t.sessionId)
        const shownBoard = t.store.currentDashboardId
        t.store.createDashboard(other, "Pumps")
        compare(t.store.dashboardsModel.count, 1)
        compare(t.store.currentDashboardId, shownBoard)
        const boards = DashboardManager.loadDashboardsForSession(other)
        compare(boards.length, 1)
        compare(boards[0].name, "Pumps")
        compare(DashboardManager.getActiveDashboardId(other), boards[0].id)
        compare(DashboardManager.getActiveDashboardId(t.sessionId), shownBoard)
    }

    // A session whose first dashboard cannot be made shows no dashboard at all, so nothing can be
    // added to the dashboard of the session shown before.
    function test_sessionWithoutADashboardShowsNone() {
        const t = newStoreForSession("Before")
        t.store.loadForSession(t.sessionId)
        t.store.addWidget("gauge", 0, 0, 2, 3)
        const previous = t.store.currentDashboardId

        ignoreWarning(/SqliteDataAccessImpl::createDashboard failed/)
        t.store.loadForSession(987654)
        compare(t.store.currentDashboardId, -1)
        compare(t.store.layoutModel.count, 0)
        compare(t.store.dashboardsModel.count, 0)

        ignoreWarning("DashboardLayoutStore.addWidget: no dashboard loaded (currentDashboardId === -1)")
        t.store.addWidget("gauge", 0, 0, 2, 3)
        compare(DashboardManager.loadDashboard(previous).length, 1)
    }

    function test_rootStoreFollowsTheActiveElseTheViewedSession() {
        const active = DashboardFixture.createSession("Active one")
        const viewed = DashboardFixture.createSession("Viewed one")
        const other = DashboardFixture.createSession("Other one")
        UiStateManager.activeSessionId = active
        UiStateManager.viewedSessionId = viewed
        const root = createTemporaryObject(rootStoreComponent, testCase)
        compare(root.layoutStore.currentSessionId, active)
        compare(root.activeSessionName, "Active one")

        UiStateManager.viewedSessionId = other
        compare(root.layoutStore.currentSessionId, active)

        UiStateManager.activeSessionId = -1
        compare(root.layoutStore.currentSessionId, other)
        compare(root.activeSessionName, "Other one")

        UiStateManager.viewedSessionId = -1
        compare(root.layoutStore.currentSessionId, -1)
        compare(root.layoutStore.currentDashboardId, -1)
        compare(root.activeSessionName, "")
    }

    // A rename on the sessions page reaches the toolbar's session name at once; one of another
    // session leaves it.
    function test_rootStoreFollowsARenameOfItsSession() {
        const active = DashboardFixture.createSession("Before rename")
        const other = DashboardFixture.createSession("Elsewhere")
        UiStateManager.activeSessionId = active
        const root = createTemporaryObject(rootStoreComponent, testCase)
        compare(root.activeSessionName, "Before rename")
        for (const entry of [{ id: other, name: "Elsewhere renamed", shown: "Before rename" },
                             { id: active, name: "After rename", shown: "After rename" }]) {
            verify(SessionDetailsManager.loadSession(entry.id))
            verify(SessionDetailsManager.renameSession(entry.id, entry.name).isSuccess)
            compare(root.activeSessionName, entry.shown)
        }
        UiStateManager.activeSessionId = -1
    }

    // The signal panel lists what the signal lists announce, an entry without a name or one that is
    // no map included (as a signal with an empty name), and stays usable.
    function test_rootStoreListsSignalsWithoutAName() {
        const root = createTemporaryObject(rootStoreComponent, testCase)
        const model = root.comInterfacesSignalsModel
        Backend.signalConfigsChanged({ "Rig": [{ name: "", unit: "V" }, "not a map", { name: "Temp" }] })
        tryVerify(() => model.rowCount() === 1)
        const listed = model.data(model.index(0, 0), 258)
        compare(listed.length, 3)
        compare([listed[0].name, listed[1].name, listed[2].name], ["", "", "Temp"])
        compare(listed[0].unit, "V")

        Backend.signalConfigsChanged({ "Rig": [{ name: "Temp" }] })
        tryVerify(() => model.data(model.index(0, 0), 258).length === 1)
    }

    // The panel takes the lists after the change has gone round the pages; of lists announced in a
    // row it shows the last one, never an older one after it.
    function test_rootStoreShowsTheNewestOfListsInARow() {
        const root = createTemporaryObject(rootStoreComponent, testCase)
        const model = root.comInterfacesSignalsModel
        const many = []
        for (let i = 0; i < 2000; ++i)
            many.push({ name: "Signal" + i, unit: "V" })
        Backend.signalConfigsChanged({ "Rig": many })
        Backend.signalConfigsChanged({ "Rig": many, "Bench": [{ name: "Temp" }] })
        Backend.signalConfigsChanged({ "Rig": many.slice(0, 1500), "Bench": [{ name: "Temp" }] })
        tryVerify(() => model.rowCount() === 2)
        const names = [0, 1].map(row => model.data(model.index(row, 0), 257))
        const rig = names.indexOf("Rig")
        verify(rig >= 0)
        const listed = model.data(model.index(rig, 0), 258)
        compare(listed.length, 1500)
        compare([listed[0].name, listed[1499].name], ["Signal0", "Signal1499"])
    }

    function test_bindingPollsTheHubAndKeepsItsLastValue() {
        const binding = createTemporaryObject(bindingComponent, testCase)
        const spy = createTemporaryObject(signalSpyComponent, testCase, { target: binding })
        binding.interfaceName = "Rig"
        verify(!binding.isBound)
        verify(!binding.realtimeDataTimer.running)
        binding.signalName = "Temp"
        verify(binding.isBound)
        compare(binding.realtimeDataTimer.interval, 250)
        compare(spy.count, 0)

        DashboardFixture.setSignals("Rig", [{ name: "Temp" }])
        DashboardFixture.push("Rig", [4.5])
        tryCompare(binding, "currentValue", 4.5)
        verify(spy.count >= 1)

        binding.signalName = ""
        verify(!binding.realtimeDataTimer.running)
        const count = spy.count
        // A poll that still came would read the new value.
        DashboardFixture.push("Rig", [7.5])
        verify(Waits.periodsPassed(binding.realtimeDataTimer.interval, 2))
        compare(spy.count, count)
        compare(binding.currentValue, 4.5)
    }

    Component {
        id: signalSpyComponent
        SignalSpy { signalName: "hasNewSignalData" }
    }

    function test_backgroundIsStoredInTheSettings() {
        const store = createTemporaryObject(backgroundStoreComponent, testCase)
        compare(store.mode, "color")
        store.setImage("file:///tmp/pictures/plant.png")
        compare(store.mode, "image")
        store.reset()
        compare(store.mode, "color")
        compare(store.color, "")
        compare(store.imageSource, "file:///tmp/pictures/plant.png")

        store.setColor("red")
        compare(store.color, "#ff0000")
        store.setColor(Qt.rgba(1, 0, 0, 0.5))
        compare(store.color, "#80ff0000")
        compare(store.mode, "color")

        store.destroy()
        tryVerify(() => DashboardFixture.storedSetting("dashboard/background/color") === "#80ff0000")
        compare(DashboardFixture.storedSetting("dashboard/background/mode"), "color")
    }
}
