import QtQuick
import QtQuick.Controls
import QtTest
import TestSupport
import Tandemix
import imports.utils 1.0 as TmUtils
import apps.session
import SessionTest
import "SessionTestUtils.js" as Utils

// The sessions page root with its list, header and stores against the real core.
TestCase {
    id: testCase
    name: "SessionPage"
    width: 1200
    height: 800
    visible: true
    when: windowShown

    Component {
        id: mainComponent
        Main {
            width: testCase.width
            height: testCase.height
            sessionListStore: SessionListStore {
                property int loadedCount: 0
                onSessionsLoaded: loadedCount += 1
            }
        }
    }


    SignalSpy {
        id: allDisconnectedSpy
        target: Backend
        signalName: "allInterfacesDisconnected"
    }

    function initTestCase() {
        // The page size goes to the settings of the program's organisation.
        if (!Qt.application.organization)
            Qt.application.organization = "Tandemix"
        TmUtils.WindowContext.updateDimensions(width, height)
        Backend.tryInitialize()
        verify(Backend.initialized)
    }

    function init() {
        Backend.loggingEnabled = false
        Backend.disconnectAll()
        tryVerify(() => !Backend.anyComInterfaceIsBusy, 5000)
        Utils.deleteAllSessions(Backend, Mediator)
        UiStateManager.sessionListPageSize = 10
        UiStateManager.activeSessionId = -1
        UiStateManager.viewedSessionId = -1
    }

    function cleanup() {
        // A test that failed while holding the database lets it go for the tests after it.
        databaseLock.release()
    }

    function createMain() {
        const main = createTemporaryObject(mainComponent, testCase)
        verify(main)
        verify(Waits.windowPolished(main), "the page laid out")
        return main
    }

    function child(parentItem, name) {
        const found = findChild(parentItem, name)
        verify(found, "no child " + name)
        return found
    }

    // A session holding a simulated interface "Demo" with its default signals, made active.
    function activeSessionWithDemo(name) {
        Backend.createSession(name)
        const id = Utils.sessionIdByName(Mediator, name)
        verify(Backend.createComInterface(id, "Demo", "Simulated").isSuccess)
        Backend.saveInterfaceSignals(id, "Demo", Backend.getDefaultSignals("Simulated"))
        UiStateManager.activeSessionId = id
        UiStateManager.viewedSessionId = id
        return id
    }

    function connectDemo(main) {
        const store = main.sessionDetailsStore.comInterfaceConfigStore
        compare(store.currentInstanceName, "Demo")
        tryVerify(() => store.canConnect, 5000)
        store.connectInterface()
        tryVerify(() => store.canDisconnect, 5000)
        verify(Backend.anyComInterfaceIsBusy)
    }

    function test_pager_data() {
        return [
            { tag: "25 sessions", count: 25, label: "1 of 3", arrows: true, pages: 3 },
            { tag: "one full page", count: 10, label: "1 of 1", arrows: true, pages: 1 },
            { tag: "9 sessions", count: 9, label: "", arrows: false, pages: 1 }
        ]
    }

    function test_pager(data) {
        Utils.createSessions(Backend, Mediator, "Paged", data.count)
        const main = createMain()
        const list = child(main, "sessionListView")
        const next = child(list, "nextPageButton")
        const prev = child(list, "prevPageButton")
        compare(list.itemCount, Math.min(10, data.count))
        compare(next.visible, data.arrows)
        compare(prev.visible, data.arrows)
        compare(child(list, "pageSizeChoice").visible, data.count >= 10)
        if (!data.arrows)
            return
        compare(child(list, "pageLabel").text, data.label)
        verify(!prev.enabled)
        for (let page = 1; page < data.pages; ++page) {
            verify(next.enabled)
            mouseClick(next)
        }
        compare(child(list, "pageLabel").text, data.pages + " of " + data.pages)
        verify(!next.enabled)
        compare(list.itemCount, data.count - 10 * (data.pages - 1))
    }

    function test_pageSizeChoiceIsKeptAndStaysReachable() {
        Utils.createSessions(Backend, Mediator, "Sized", 25)
        const main = createMain()
        const list = child(main, "sessionListView")
        const choice = child(list, "pageSizeChoice")
        choice.currentIndex = 2
        compare(UiStateManager.sessionListPageSize, 50)
        compare(list.itemCount, 25)
        verify(!child(list, "nextPageButton").visible)
        verify(choice.visible)
        const stored = Qt.createQmlObject("import Qt.labs.settings; Settings { category: \"session\" }", testCase)
        compare(Number(stored.value("listPageSize")), 50)
        stored.destroy()

        choice.currentIndex = 0
        compare(UiStateManager.sessionListPageSize, 10)
        compare(child(list, "pageLabel").text, "1 of 3")
    }

    function test_startsOnThePageOfTheViewedSession() {
        Utils.createSessions(Backend, Mediator, "Many", 45)
        const onPage4 = Mediator.sendQuery("session.getPaginated", { "page": 4, "pageSize": 10 }).items[0]
        UiStateManager.viewedSessionId = onPage4.sessionId
        const main = createMain()
        compare(main.sessionListStore.loadedCount, 1)
        compare(main.sessionListStore.currentPage, 4)
        compare(main.sessionListStore.selectedSessionId, onPage4.sessionId)
        compare(child(main, "sessionList").currentIndex, 0)
        compare(main.sessionViewState.sessionName, onPage4.name)
    }

    // A page read while another program held the database came back empty; it is read again once
    // the database answers.
    function test_readsAgainWhenTheDatabaseAnswers() {
        Utils.createSessions(Backend, Mediator, "Before", 2)
        const main = createMain()
        compare(main.sessionListStore.sessionsModel.count, 2)
        Utils.createSessions(Backend, Mediator, "Meanwhile", 1)
        compare(main.sessionListStore.sessionsModel.count, 2)
        Backend.databaseAnswersAgain()
        compare(main.sessionListStore.sessionsModel.count, 3)
        compare(main.sessionListStore.serverTotalCount, 3)
    }

    function test_startWithAVanishedViewedSession() {
        Utils.createSessions(Backend, Mediator, "Few", 3)
        UiStateManager.viewedSessionId = 99999
        ignoreWarning(/session 99999 not found/)
        ignoreWarning(/failed to load session id/)
        const main = createMain()
        compare(main.sessionListStore.loadedCount, 1)
        compare(main.sessionListStore.currentPage, 0)
        compare(main.sessionListStore.selectedSessionId, -1)
        compare(child(main, "sessionList").currentIndex, -1)
        compare(UiStateManager.viewedSessionId, -1)
        verify(child(main, "noSessionSelectedRect").visible)
    }

    function test_creatingSessions() {
        const main = createMain()
        verify(child(main, "emptyListText").visible)
        mouseClick(child(main, "createSessionButton"))
        const first = main.sessionListStore.sessionsModel.get(0)
        verify(/^[A-Z][a-z]{2} \d{2}, \d{4} \d{1,2}:\d{2}$/.test(first.name), first.name)
        compare(main.sessionListStore.selectedSessionId, first.sessionId)
        compare(main.sessionViewState.sessionName, first.name)
        verify(!child(main, "emptyListText").visible)

        // Two sessions asked for under one name within the same minute.
        main.sessionListStore.createSession("Mar 05, 2026 9:07")
        main.sessionListStore.createSession("Mar 05, 2026 9:07")
        compare(main.sessionListStore.sessionsModel.count, 3)
        compare(main.sessionViewState.sessionName, "Mar 05, 2026 9:07 (1)")
        compare(main.sessionListStore.getSessionById(main.sessionListStore.selectedSessionId).name,
                "Mar 05, 2026 9:07 (1)")
    }

    // The run ids of a session's recordings, newest first.
    function runIdsOf(sessionId) {
        const groups = Backend.loggingArchive()
        for (let i = 0; i < groups.length; ++i) {
            if (groups[i].sessionId === sessionId)
                return groups[i].runs.map(run => run.runId)
        }
        return []
    }

    function test_deletingAnotherSessionAsksFirstAndKeepsTheActiveOne() {
        const others = Utils.createSessions(Backend, Mediator, "Other", 2)
        verify(Backend.createComInterface(others[0], "Line A", "Simulated").isSuccess)
        verify(Backend.createComInterface(others[0], "Line %2", "Simulated").isSuccess) // kept as typed
        const active = activeSessionWithDemo("Active")
        const main = createMain()
        const dialog = child(main, "confirmDeleteSessionDialog")
        main._requestSessionDelete(others[0])
        tryVerify(() => dialog.opened)
        compare(dialog.title, "Delete Session")
        compare(dialog.contentChildren[0].text,
                "Are you sure you want to delete this session?\n\nSession \"Other 1\" is deleted with its "
                + "interfaces Line %2, Line A and the list entries of its 0 recordings. The recording files stay on "
                + "disk but are no longer listed.")
        dialog.reject()
        compare(Utils.sessionIdByName(Mediator, "Other 1"), others[0])

        main._requestSessionDelete(others[0])
        tryVerify(() => dialog.opened)
        dialog.accept()
        compare(Utils.sessionIdByName(Mediator, "Other 1"), -1)
        compare(main.sessionListStore.sessionsModel.count, 2)
        compare(main.sessionListStore.selectedSessionId, active)
        compare(UiStateManager.activeSessionId, active)
        compare(main.sessionViewState.sessionName, "Active")
    }

    function test_deletingTheActiveSessionAsksFirst() {
        Utils.createSessions(Backend, Mediator, "Other", 1)
        const active = activeSessionWithDemo("Active")
        const main = createMain()
        Backend.loggingEnabled = true
        Backend.loggingEnabled = false
        compare(runIdsOf(active).length, 1)
        const dialog = child(main, "confirmDeleteActiveSessionDialog")
        main._requestSessionDelete(active)
        tryVerify(() => dialog.opened)
        compare(dialog.title, "Delete Active Session")
        compare(dialog.contentChildren[0].text,
                "This is the active session. Are you sure you want to delete it?\n\nSession \"Active\" is deleted "
                + "with its interface Demo and the list entries of its 1 recording. The recording files stay on disk "
                + "but are no longer listed.")
        dialog.reject()
        compare(Utils.sessionIdByName(Mediator, "Active"), active)

        main._requestSessionDelete(active)
        tryVerify(() => dialog.opened)
        dialog.accept()
        compare(Utils.sessionIdByName(Mediator, "Active"), -1)
        compare(UiStateManager.activeSessionId, -1)
        const first = main.sessionListStore.sessionsModel.get(0)
        compare(main.sessionListStore.selectedSessionId, first.sessionId)
        compare(main.sessionViewState.sessionName, "Other 1")
    }

    // Its records go with a session: the one being written is never taken along.
    function test_aSessionThatRecordsIsNotDeleted() {
        const active = activeSessionWithDemo("Recording")
        const main = createMain()
        Backend.loggingEnabled = true
        verify(Backend.loggingEnabled)
        const notice = child(main, "noticeDialog")
        main._requestSessionDelete(active)
        tryVerify(() => notice.opened)
        compare(notice.title, "Cannot Delete Session")
        compare(notice.message, "Session \"Recording\" is recording. Stop the recording before deleting it.")
        verify(!child(main, "confirmDeleteActiveSessionDialog").opened)
        notice.close()
        // The core refuses as well, whoever asks.
        verify(!Mediator.sendCommand("session.delete", { "sessionId": active }).isSuccess)
        compare(Utils.sessionIdByName(Mediator, "Recording"), active)
        compare(runIdsOf(active).length, 1)
        Backend.loggingEnabled = false
    }

    function test_theActiveSessionCannotBeDeletedWhileConnected() {
        const active = activeSessionWithDemo("Default")
        const main = createMain()
        connectDemo(main)
        const dialog = child(main, "busyActiveSessionDialog")
        main._requestSessionDelete(active)
        tryVerify(() => dialog.opened)
        compare(dialog.title, "Cannot Delete Session")
        verify(!child(main, "confirmDeleteActiveSessionDialog").opened)
        dialog.close()
        compare(Utils.sessionIdByName(Mediator, "Default"), active)
    }

    function test_switchingWhileConnectedWaitsForTheDisconnection() {
        const other = Utils.createSessions(Backend, Mediator, "Next", 1)[0]
        const active = activeSessionWithDemo("Default")
        const main = createMain()
        connectDemo(main)
        const dialog = child(main, "confirmSwitchDialog")

        main.requestSetActiveSession(other)
        tryVerify(() => dialog.opened)
        compare(dialog.contentChildren[0].text,
                "Session \"Default\" has active connections. Disconnect all and switch active session?")
        dialog.reject()
        compare(UiStateManager.activeSessionId, active)
        verify(Backend.anyComInterfaceIsBusy)

        allDisconnectedSpy.clear()
        main.requestSetActiveSession(other)
        tryVerify(() => dialog.opened)
        dialog.accept()
        // The switch waits for the core's report that everything is disconnected.
        if (allDisconnectedSpy.count === 0)
            compare(UiStateManager.activeSessionId, active)
        allDisconnectedSpy.wait(5000)
        compare(UiStateManager.activeSessionId, other)
        compare(main.sessionViewState.sessionName, "Next 1")
        compare(main._pendingActiveSessionId, -1)

        // Making the active session active again does nothing.
        main.requestSetActiveSession(other)
        verify(!dialog.opened)
    }

    function test_switchingWhileRecordingEndsTheRecordingFirst_data() {
        return [
            { tag: "recording", connected: false,
              text: "Session \"Default\" is recording. The recording is stopped and archived first. Switch active "
                    + "session?" },
            { tag: "recording and connected", connected: true,
              text: "Session \"Default\" is recording and has active connections. The recording is stopped and "
                    + "archived first, then all interfaces are disconnected. Switch active session?" },
        ]
    }

    function test_switchingWhileRecordingEndsTheRecordingFirst(data) {
        const other = Utils.createSessions(Backend, Mediator, "Next", 1)[0]
        const active = activeSessionWithDemo("Default")
        const main = createMain()
        if (data.connected)
            connectDemo(main)
        Backend.loggingEnabled = true
        const runId = runIdsOf(active)[0]
        if (data.connected)
            tryVerify(() => Backend.fileLogTotalBytes > 0, 10000) // something to archive
        const dialog = child(main, "confirmSwitchDialog")

        main.requestSetActiveSession(other)
        tryVerify(() => dialog.opened)
        compare(dialog.contentChildren[0].text, data.text)
        dialog.reject()
        verify(Backend.loggingEnabled)
        compare(UiStateManager.activeSessionId, active)

        main.requestSetActiveSession(other)
        tryVerify(() => dialog.opened)
        dialog.accept()
        // Ended as a stop from the status bar ends it: completed, then archived.
        verify(!Backend.loggingEnabled)
        compare(Backend.loggingSession(runId).status, Enums.LoggingSessionStatus.Completed)
        tryCompare(UiStateManager, "activeSessionId", other, 5000)
        compare(main.sessionViewState.sessionName, "Next 1")
        if (data.connected)
            tryVerify(() => Backend.loggingSessionArchivePath(runId) !== "", 30000)

        // The next recording is the new session's own.
        Backend.loggingEnabled = true
        const next = runIdsOf(other)
        compare(next.length, 1)
        compare(Backend.loggingSession(next[0]).parentSessionId, other)
        Backend.loggingEnabled = false
        compare(runIdsOf(active), [runId])
    }

    function test_rename() {
        const id = Utils.createSessions(Backend, Mediator, "Old name", 1)[0]
        UiStateManager.viewedSessionId = id
        const main = createMain()
        const header = child(main, "sessionHeader")
        const field = child(header, "sessionNameTextField")
        const save = child(header, "saveButton")
        mouseClick(child(header, "editButton"))
        verify(header.editMode)
        verify(field.activeFocus)
        compare(field.text, "Old name 1")

        field.selectAll()
        keyClick(Qt.Key_Delete)
        keyClick(" ")
        keyClick("a")
        keyClick("b")
        keyClick(" ")
        verify(!save.enabled)
        keyClick(Qt.Key_Return)
        verify(header.editMode)
        keyClick(Qt.Key_Escape)
        verify(!header.editMode)
        compare(main.sessionViewState.sessionName, "Old name 1")

        mouseClick(child(header, "editButton"))
        field.selectAll()
        keyClick(Qt.Key_Delete)
        keyClick("a")
        keyClick(" ")
        keyClick("b")
        verify(save.enabled)
        keyClick(Qt.Key_Return)
        verify(!header.editMode)
        compare(main.sessionListStore.getSessionById(id).name, "a b")
        compare(Backend.getSessionName(id), "a b")
    }

    DatabaseLock {
        id: databaseLock
    }

    // A rename saved while another program holds the database waits for it: the list, which cannot
    // be read meanwhile, says so instead of saying there are no sessions, and the row shows the name
    // given; once the database answers the list is read again with the name stored.
    function test_renameDuringALock() {
        const ids = Utils.createSessions(Backend, Mediator, "Held", 2)
        UiStateManager.viewedSessionId = ids[0]
        const main = createMain()
        const header = child(main, "sessionHeader")
        const list = child(main, "sessionListView")
        compare(list.itemCount, 2)

        verify(databaseLock.hold())
        ignoreWarning(/updateSession - Error updating session: .*database is locked/)
        mouseClick(child(header, "editButton"))
        const field = child(header, "sessionNameTextField")
        verify(field.activeFocus)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        keyClick("N")
        keyClick("e")
        keyClick("w")
        keyClick(Qt.Key_Return)
        verify(!header.editMode)
        verify(main.sessionListStore.readFailed)
        verify(child(main, "unreadListText").visible)
        verify(!child(main, "emptyListText").visible)
        compare(list.itemCount, 2)
        compare(main.sessionListStore.getSessionById(ids[0]).name, "New")

        verify(databaseLock.release())
        tryVerify(() => !main.sessionListStore.readFailed, 10000)
        verify(!child(main, "unreadListText").visible)
        compare(main.sessionListStore.getSessionById(ids[0]).name, "New")
        compare(Backend.getSessionName(ids[0]), "New")
    }

    function test_openRenameClosesWhenTheViewedSessionChanges() {
        const ids = Utils.createSessions(Backend, Mediator, "Pick", 2)
        UiStateManager.viewedSessionId = ids[0]
        const main = createMain()
        const header = child(main, "sessionHeader")
        mouseClick(child(header, "editButton"))
        verify(header.editMode)
        const spy = createTemporaryObject(spyComponent, testCase, { target: header, signalName: "renameRequested" })
        main.sessionDetailsStore.loadSession(ids[1])
        verify(!header.editMode)
        compare(spy.count, 0)
        compare(child(header, "sessionNameLabel").text, "Pick 2")
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
