import QtQuick
import QtTest
import Tandemix
import LogAnalysis
import LoggingFixture
import apps.logging

// The logging page's store and root over the real Backend on a temporary database and log root.
TestCase {
    id: testCase
    name: "RootStore"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component {
        id: storeComponent
        RootStore {}
    }
    Component {
        id: mainComponent
        Main { width: 800; height: 600; visible: false }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    property int sessionA: -1
    property int sessionB: -1
    property int emptySession: -1

    function initTestCase() {
        verify(LoggingFixture.initialize())
        sessionA = LoggingFixture.createSession("Line A")
        sessionB = LoggingFixture.createSession("Line B")
        emptySession = LoggingFixture.createSession("Idle")
        verify(sessionA > 0 && sessionB > 0 && emptySession > 0)
    }

    function init() {
        LoggingFixture.deleteAllRuns()
        UiStateManager.activeSessionId = -1
        LogAnalysisManager.close()
    }

    function test_defaultSelection_data() {
        return [
            { tag: "no active session: newest", active: -1, expected: "newestB" },
            { tag: "active session: its newest", active: "A", expected: "newestA" },
            { tag: "active session without runs: newest", active: "empty", expected: "newestB" },
        ]
    }

    function test_defaultSelection(data) {
        const runs = {
            olderA: LoggingFixture.createRun(sessionA, "older A", 1700000000, 2),
            newestA: LoggingFixture.createRun(sessionA, "newest A", 1700001000, 2),
            newestB: LoggingFixture.createRun(sessionB, "newest B", 1700002000, 2),
        }
        UiStateManager.activeSessionId = data.active === "A" ? sessionA : data.active === "empty" ? emptySession : -1
        const main = createTemporaryObject(mainComponent, testCase)
        compare(main.store.selectedRunId, "")
        main.visible = true
        compare(main.store.selectedRunId, runs[data.expected])
        compare(main.store.selectedRun.name, data.expected === "newestA" ? "newest A" : "newest B")
        verify(main.store._didDefaultSelect)
        // Hiding and showing keeps a later choice.
        main.store.selectRun(runs.olderA)
        main.visible = false
        main.visible = true
        compare(main.store.selectedRunId, runs.olderA)
    }

    // Another program holds the database while the page opens: the list says that it could not read
    // the recordings rather than that there are none, and fills in once the database answers again.
    // How long the GUI thread is held by reads that meet the lock: bench/app/bench_lockeddatabase.
    function test_listFillsInOnceTheDatabaseAnswers() {
        const run = LoggingFixture.createRun(sessionA, "held run", 1700000000, 2)
        verify(LoggingFixture.holdDatabase())
        // The two reads of the page that meet the lock say so.
        ignoreWarning(/^LoggingSessionRepository::getLoggingArchive - Error executing query: "database is locked/)
        ignoreWarning(/^SqliteDataAccessImpl::getExternalLogFolders - Error executing query: "database is locked/)
        const main = createTemporaryObject(mainComponent, testCase)
        main.visible = true
        const list = findChild(main, "archiveList")
        verify(list)
        compare(list.count, 0)
        verify(main.store.archiveModel.readFailed)
        compare(findChild(list, "emptyTitle").text, "Recordings cannot be read yet")

        verify(LoggingFixture.releaseDatabase())
        tryCompare(list, "count", 1, 10000)
        verify(!main.store.archiveModel.readFailed)
        compare(main.store._archive[0].runs[0].runId, run)
        // The page shown meanwhile selects the run as it would have on opening.
        compare(main.store.selectedRunId, run)
        compare(main.store.selectedRun.name, "held run")
    }

    // A folder of recordings added while another program holds the database waits for it, and the
    // folders shown stay while they cannot be read.
    function test_foldersWaitAndStayWhileTheDatabaseIsHeld() {
        const first = LoggingFixture.makeFolder("folders/first")
        const second = LoggingFixture.makeFolder("folders/second")
        verify(Backend.registerExternalLogSession(first))
        const main = createTemporaryObject(mainComponent, testCase)
        main.visible = true
        compare(main.store.externalLogFoldersModel, [first])

        verify(LoggingFixture.holdDatabase())
        ignoreWarning(/^SqliteDataAccessImpl::registerExternalLogSession - Error adding folder: .*database is locked/)
        main.store.registerExternalLogSession(second)
        ignoreWarning(/^SqliteDataAccessImpl::getExternalLogFolders - Error executing query: "database is locked/)
        main.store.refreshExternalLogFolders()
        compare(main.store.externalLogFoldersModel, [first])

        verify(LoggingFixture.releaseDatabase())
        tryVerify(() => main.store.externalLogFoldersModel.length === 2, 10000)
        compare(main.store.externalLogFoldersModel.slice().sort(), [first, second].sort())
        verify(Backend.unregisterExternalLogSession(first) && Backend.unregisterExternalLogSession(second))
    }

    function test_emptyArchiveSelectsLater() {
        const main = createTemporaryObject(mainComponent, testCase)
        main.visible = true
        compare(main.store.selectedRunId, "")
        verify(!main.store._didDefaultSelect)
        main.visible = false
        const run = LoggingFixture.createRun(sessionA, "late", 1700000000, 2)
        LoggingFixture.emitLoggingEnabledChanged()
        main.visible = true
        compare(main.store.selectedRunId, run)
    }

    function test_reloads() {
        const store = createTemporaryObject(storeComponent, testCase)
        compare(store.archiveModel.rowCount(), 0)
        const run = LoggingFixture.createRun(sessionA, "first", 1700000000, 0)
        LoggingFixture.emitLoggingEnabledChanged()
        compare(store.archiveModel.rowCount(), 1)
        store.selectRun(run)
        LoggingFixture.addEvent(run, "Started", "Logging enabled by user")
        compare(store.selectedRunEvents.length, 0)
        LoggingFixture.emitNewRunStarted()
        compare(store.selectedRunEvents.length, 1)
        LoggingFixture.createRun(sessionB, "second", 1700000100, 0)
        LoggingFixture.emitArchivingChanged() // Backend is not archiving: a reload
        compare(store.archiveModel.rowCount(), 2)
        compare(store.selectedRunId, run)

        // An external selection survives reloads.
        store.selectExternalPath("/tmp/elsewhere")
        LoggingFixture.emitLoggingEnabledChanged()
        compare(store.selectedRunId, "external")
        compare(store.selectedRunExternalUrl, "/tmp/elsewhere")
        compare(store.selectedRun.name, "first")
        compare(store.selectedRunArchivePath, "")
    }

    // A recording that ended holding nothing is not kept: the list drops it at once, and the
    // selection with it; a recording that stays stays selected.
    function test_aDroppedRecordingLeavesTheListAndTheSelection() {
        const store = createTemporaryObject(storeComponent, testCase)
        const run = LoggingFixture.createRun(sessionA, "empty", 1700000000, 2)
        store.selectRun(run)
        LoggingFixture.emitArchivingChanged()
        compare(store.selectedRunId, run)
        LoggingFixture.deleteAllRuns()
        LoggingFixture.emitRunDropped(run)
        compare(store.selectedRunId, "")
        compare(store.selectedRun, {})
        compare(store.archiveModel.rowCount(), 0)
    }

    // A session renamed on the sessions page heads its recordings with the new name at once.
    function test_renamedSessionHeadsItsRecordings() {
        const session = LoggingFixture.createSession("Before rename")
        LoggingFixture.createRun(session, "run", 1700003000, 0)
        const main = createTemporaryObject(mainComponent, testCase)
        main.visible = true
        const list = findChild(main, "archiveList")
        tryCompare(list, "count", 1)
        tryVerify(() => findChild(list, "sessionName") && findChild(list, "sessionName").text === "BEFORE RENAME")

        verify(SessionDetailsManager.loadSession(session))
        verify(SessionDetailsManager.renameSession(session, "After rename").isSuccess)
        compare(findChild(list, "sessionName").text, "AFTER RENAME")
    }

    function test_unregisterTheSelectedFolder() {
        const store = createTemporaryObject(storeComponent, testCase)
        const folder = LoggingFixture.logRoot + "/external"
        store.registerExternalLogSession(folder)
        store.registerExternalLogSession(folder + "2")
        verify(store.externalLogFoldersModel.indexOf(folder) >= 0)
        store.selectExternalPath(folder)
        LogAnalysisManager.openMock()
        verify(LogAnalysisManager.activeLogDataSource)
        store.unregisterExternalLogSession(folder + "2")
        compare(store.selectedRunId, "external")
        verify(LogAnalysisManager.activeLogDataSource)
        store.unregisterExternalLogSession(folder)
        compare(store.selectedRunId, "")
        compare(store.selectedRunExternalUrl, "")
        compare(LogAnalysisManager.activeLogDataSource, null)
        verify(store.externalLogFoldersModel.indexOf(folder) < 0)
    }

    // The first search over a folder with a file that fails: the file is left out while the search
    // runs, the names come again, and the search answers from the other files.
    function test_firstSearchOverAFailingFileAnswers() {
        const store = createTemporaryObject(storeComponent, testCase)
        const folder = LoggingFixture.buildFolderWithFailingFile("first-search")
        verify(folder !== "")
        const opened = createTemporaryObject(spyComponent, testCase, { target: LogAnalysisManager, signalName: "opened" })
        verify(LogAnalysisManager.openParquetDirectory(folder))
        opened.wait(20000)
        const search = store.eventQuery
        search.setCondition(0, "signal", "Ext::b")
        search.setCondition(0, "value", 149)
        search.minDurationUs = 0
        ignoreWarning(/left out .*Ext-9.parquet - its data are damaged and cannot be read \(Snappy decompression failure\)/)
        search.run(0, 0)
        tryVerify(() => !search.busy, 60000, "the search answered")
        compare(search.error, "")
        compare(search.events.length, 2)
        compare(LogAnalysisManager.activeLogDataSource.unreadableFiles.length, 2)
    }

    function test_openingClearsThePanes() {
        const store = createTemporaryObject(storeComponent, testCase)
        const run = LoggingFixture.createRun(sessionA, "with data", 1700000000, 2)
        verify(LoggingFixture.writeArchive(run, "Press", ["Force", "Stroke"]))
        store.selectRun(run)
        verify(store.selectedRunArchivePath !== "")
        store.signalSelection.addSignal(0, "x")
        const opened = createTemporaryObject(spyComponent, testCase, { target: LogAnalysisManager, signalName: "opened" })
        verify(LogAnalysisManager.openParquetDirectory(store.selectedRunArchivePath))
        opened.wait(20000)
        compare(store.signalSelection.panes, [[]])
        compare(store.signalNames, ["Press::Force", "Press::Stroke"])
        compare(store.signalUnits["Press::Force"], "V")
        compare(store.eventQuery.signalNames, store.signalNames)
        compare(store.eventQuery.source, LogAnalysisManager.activeLogDataSource)

        store.signalSelection.addSignal(0, "Press::Force")
        ignoreWarning(new RegExp("RootStore: could not open log session: no such file or directory: /no/such"))
        LogAnalysisManager.openParquetDirectory("/no/such")
        compare(store.signalSelection.panes, [[]])

        store.signalSelection.addSignal(0, "Press::Force")
        LogAnalysisManager.close()
        compare(store.signalSelection.panes, [[]])
        compare(store.signalNames, [])
    }
}
