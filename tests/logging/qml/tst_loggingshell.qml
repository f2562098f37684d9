import QtQuick
import QtTest
import TestSupport
import Tandemix
import LogAnalysis
import LoggingFixture
import apps.logging

// The logging page's shell and recording detail over the real store, Backend and a throw-away
// database; times in UTC (pinned by the test).
TestCase {
    id: testCase
    name: "LoggingShell"
    width: 1200
    height: 800
    visible: true
    when: windowShown

    Component {
        id: mainComponent
        Main { width: 1200; height: 800 }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    property int session: -1

    function initTestCase() {
        verify(LoggingFixture.initialize())
        session = LoggingFixture.createSession("Shell line")
        verify(session > 0)
    }

    function init() {
        LoggingFixture.deleteAllRuns()
        LogAnalysisManager.close()
    }

    // A test that failed while holding the database lets it go for the next.
    function cleanup() {
        LoggingFixture.releaseDatabase()
    }

    // The folders of the layout tests hold no recordings: opening one fails, and the page says so.
    function expectEmptyFolderRefused() {
        ignoreWarning("LogRunAnalysisPanel: could not open session: no Parquet files found")
        ignoreWarning("RootStore: could not open log session: no Parquet files found")
    }

    function makeMain() {
        const main = createTemporaryObject(mainComponent, testCase)
        verify(Waits.windowPolished(main), "the shell laid out")
        return main
    }

    function parts(main) {
        return {
            shell: findChild(main, "loggingShellView"),
            placeholder: findChild(main, "placeholder"),
            detail: findChild(main, "detailView"),
            events: findChild(main, "eventPanel"),
            signals: findChild(main, "signalsPane"),
            sideBar: findChild(main, "sideBar"),
        }
    }

    function test_visibility() {
        const run = LoggingFixture.createRun(session, "first", 1700000000, 2)
        const main = makeMain()
        const p = parts(main)
        main.store.selectRun("")
        verify(p.placeholder.visible)
        compare(p.placeholder.text, "Select a recording from the list.")
        verify(!p.detail.visible && !p.events.visible && !p.signals.visible)

        p.sideBar.runSelected(run)
        verify(!p.placeholder.visible && p.detail.visible)
        verify(!p.detail.analysisActive)
        verify(!p.events.visible && !p.signals.visible)
        verify(findChild(p.detail, "tabBar").visible)
        tryVerify(() => findChild(p.detail, "overviewPanel").visible)

        verify(Waits.windowPolished(main), "the tabs laid out")
        mouseClick(findChild(p.detail, "analysisTab"))
        verify(p.detail.analysisActive)
        verify(p.events.visible && p.signals.visible)

        mouseClick(findChild(p.detail, "overviewTab"))
        verify(!p.events.visible)
    }

    function test_externalFolderKeepsTheTab() {
        const run = LoggingFixture.createRun(session, "first", 1700000000, 2)
        const folder = LoggingFixture.makeFolder("external <logs>")
        const main = makeMain()
        const p = parts(main)
        p.sideBar.runSelected(run)
        const tabBar = findChild(p.detail, "tabBar")
        compare(tabBar.currentIndex, 0)

        expectEmptyFolderRefused()
        p.sideBar.externalPathSelected(folder)
        compare(main.store.selectedRunId, "external")
        verify(!tabBar.visible)
        const banner = findChild(p.detail, "folderBanner")
        verify(banner.visible)
        tryCompare(banner, "height", 48)
        compare(tabBar.height, 0)
        compare(findChild(p.detail, "bannerPath").text, folder)
        compare(findChild(p.detail, "bannerPath").textFormat, Text.PlainText)
        verify(p.detail.analysisActive)
        verify(p.events.visible && p.signals.visible)
        compare(findChild(p.sideBar, "externalLogsList").selectedPath, folder)

        p.sideBar.runSelected(run)
        verify(tabBar.visible)
        compare(tabBar.currentIndex, 0, "the tab that was current before the folder")
        verify(!banner.visible)
    }

    function test_overviewPlacement() {
        const run = LoggingFixture.createRun(session, "placed", 1700000000, 2)
        const main = makeMain()
        const p = parts(main)
        p.sideBar.runSelected(run)
        const overview = findChild(p.detail, "overviewPanel")
        compare(overview.x, 36)
        compare(overview.y, 12)
        compare(overview.width, p.detail.width - 72)
        compare(findChild(overview, "runName").text, "placed")
        compare(findChild(overview, "pillLabel").text, "Completed")
    }

    // A recording chosen while another program holds the database: the overview says that it cannot
    // be read yet, not that its status is unknown and that it has no files and no events, and it fills
    // in once the database answers.
    function test_overviewWhileTheDatabaseIsHeld() {
        const run = LoggingFixture.createRun(session, "held", 1700000000, 2)
        verify(LoggingFixture.addEvent(run, "Started", "Logging enabled by user"))
        verify(LoggingFixture.writeArchive(run, "Press", ["Force"]))
        const main = makeMain()
        const p = parts(main)
        main.store.selectRun("")
        verify(LoggingFixture.holdDatabase())
        // The first read meets the lock; the others are not tried.
        ignoreWarning(/^LoggingSessionRepository::getLoggingSession - Error executing query: "database is locked/)
        p.sideBar.runSelected(run)
        const overview = findChild(p.detail, "overviewPanel")
        const shown = [
            { item: findChild(overview, "intervalLine"), property: "text",
              held: "This recording cannot be read yet: the database is in use by another program. It fills in as "
                    + "soon as the database answers.",
              // The length is the span of the archived samples: twenty, a millisecond apart.
              read: "2023-11-14 22:13 — 2023-11-14 22:14 · 19 ms" },
            { item: findChild(overview, "statusPill"), property: "visible", held: false, read: true },
            { item: findChild(findChild(overview, "fileList"), "emptyText"), property: "text",
              held: "The files of this recording cannot be read yet.", read: "No files were written for this recording." },
            { item: findChild(findChild(overview, "fileList"), "emptyText"), property: "visible", held: true, read: false },
            { item: findChild(findChild(overview, "eventList"), "emptyText"), property: "text",
              held: "The events of this recording cannot be read yet.", read: "No events for this recording." },
            { item: findChild(findChild(overview, "eventList"), "emptyText"), property: "visible", held: true, read: false },
        ]
        for (const part of shown)
            compare(part.item[part.property], part.held, part.item.objectName + "." + part.property + " while held")

        verify(LoggingFixture.releaseDatabase())
        tryVerify(() => !main.store.selectedRunUnread, 10000)
        for (const part of shown)
            compare(part.item[part.property], part.read, part.item.objectName + "." + part.property + " once read")
        compare(findChild(overview, "pillLabel").text, "Completed")
    }

    function test_eventPanelCollapses() {
        const folder = LoggingFixture.makeFolder("collapse")
        const main = makeMain()
        const p = parts(main)
        expectEmptyFolderRefused()
        p.sideBar.externalPathSelected(folder)
        tryCompare(p.events, "width", 320)
        const detailWidth = p.detail.width
        // A busy machine may not have laid the header row out yet: click where the button rests.
        const button = findChild(p.events, "collapseButton")
        tryVerify(() => button.width > 0 && button.mapToItem(p.events, 0, 0).x > p.events.width / 2,
                  5000, "the collapse button stands at the panel's right edge")
        mouseClick(button)
        tryCompare(p.events, "width", 36)
        tryCompare(p.detail, "width", detailWidth + 284)
    }

    function test_dragGhost() {
        const main = makeMain()
        const p = parts(main)
        const ghost = findChild(p.shell, "dragGhost")
        const proxy = findChild(p.shell, "dragProxy")
        verify(!ghost.visible)
        p.sideBar.signalDragStarted("Press::<i>Force</i>", 400, 300)
        verify(ghost.visible)
        verify(proxy.Drag.active)
        compare(proxy.signalName, "Press::<i>Force</i>")
        compare(findChild(ghost, "ghostLabel").text, "Press::<i>Force</i>")
        compare(findChild(ghost, "ghostLabel").textFormat, Text.PlainText)
        compare(proxy.x, 400)
        compare(ghost.x, 412)
        compare(ghost.y, 300 - ghost.height / 2)
        p.sideBar.signalDragMoved(500, 350)
        compare(ghost.x, 512)
        p.sideBar.signalDragEnded()
        verify(!ghost.visible)
        verify(!proxy.Drag.active)
        compare(main.store.signalSelection.panes, [[]], "a drop outside the panes changes nothing")
    }

    function test_dropsOnPanes() {
        const main = makeMain()
        const p = parts(main)
        const selection = main.store.signalSelection
        const names = ["Press::a", "Press::b", "Press::c", "Press::d", "Press::e", "Press::f", "Press::g", "Press::h"]
        selection.addSignal(0, names[0])
        selection.addPane()
        selection.activePaneIndex = 0
        p.detail.signalDroppedOnPane(1, names[1])
        compare(selection.activePaneIndex, 1)
        compare(selection.panes, [[names[0]], [names[1]]])
        p.detail.signalDroppedOnPane(1, names[0])
        compare(selection.panes, [[names[0]], [names[1]]], "a plotted signal stays in its pane")
        for (let i = 2; i < 7; ++i)
            selection.addSignal(0, names[i])
        compare(selection.panes[0].length, 6)
        selection.activePaneIndex = 1
        p.detail.signalDroppedOnPane(0, names[7])
        compare(selection.activePaneIndex, 0, "a full pane only becomes active")
        compare(selection.panes[0].length, 6)
        p.detail.paneAddRequested(0)
        compare(selection.panes.length, 3)
        p.detail.paneAddRequested(0)
        compare(selection.panes.length, 3)
        p.detail.signalRemoveRequested(names[1])
        compare(selection.panes[1], [])
        p.detail.paneRemoveRequested(1)
        compare(selection.panes.length, 2)
    }

    function test_findAndActivateUseTheTimeline() {
        LogAnalysisManager.openMock()
        const main = makeMain()
        const p = parts(main)
        const query = main.store.eventQuery
        const names = main.store.signalNames
        p.events.conditionChanged(0, "signal", names[0])
        p.events.wholeSessionChanged(false)
        p.events.minDurationChanged(2000000)
        compare(query.conditions[0].signal, names[0])
        verify(!query.wholeSession)
        compare(query.minDurationUs, 2000000)
        verify(query.canRun)
        p.events.findRequested()
        verify(query.busy)
        tryVerify(() => !query.busy, 10000)
        compare(query.error, "")
        compare(findChild(p.events, "findButton").text, "Find events")
    }

    // While a folder opens, the signals of the recording shown before are neither listed nor plotted.
    function test_signalsOfTheRecordingBeforeGoWhileAFolderOpens() {
        const run = LoggingFixture.createRun(session, "with data", 1700000000, 2)
        verify(LoggingFixture.writeArchive(run, "Press", ["Force", "Stroke"]))
        const folder = LoggingFixture.buildExternalFolder("opens-next")
        verify(folder !== "")
        const main = makeMain()
        const p = parts(main)
        const opened = createTemporaryObject(spyComponent, testCase, { target: LogAnalysisManager, signalName: "opened" })
        p.sideBar.runSelected(run)
        verify(Waits.windowPolished(main), "the tabs laid out")
        mouseClick(findChild(p.detail, "analysisTab"))
        tryVerify(() => main.store.signalNames.length === 2, 20000, "the recording opened")
        p.sideBar.signalToggled("Press::Force", true)
        compare(main.store.signalSelection.selectedSignals, ["Press::Force"])
        const list = findChild(p.signals, "signalList")
        tryVerify(() => findChild(list, "row_Press::Force") !== null && findChild(list, "row_Press::Force").chipFilled)

        opened.clear()
        p.sideBar.externalPathSelected(folder)
        verify(LogAnalysisManager.activeLogDataSource.opening, "the folder is on its way")
        compare(main.store.signalNames, [])
        compare(main.store.signalSelection.selectedSignals, [])
        verify(findChild(list, "emptyText").visible)
        compare(findChild(p.detail, "rangeHeader").text, "")

        opened.wait(20000)
        compare(main.store.signalNames, ["Ext::a", "Ext::b"])
        tryVerify(() => findChild(list, "row_Ext::a") !== null && !findChild(list, "row_Ext::a").chipFilled)
    }

    // Reading the recordings again, as a recording starts or stops, leaves every group folded or
    // unfolded as the user left it.
    function test_groupsKeepTheirStateWhenARecordingStartsOrStops_data() {
        return [
            { tag: "folder shown, group unfolded", folder: true, open: true },
            { tag: "recording shown, its group folded", folder: false, open: false },
        ]
    }

    function test_groupsKeepTheirStateWhenARecordingStartsOrStops(data) {
        const run = LoggingFixture.createRun(session, "kept", 1700000000, 2)
        const folder = LoggingFixture.makeFolder("shown folder")
        const main = makeMain()
        const p = parts(main)
        if (data.folder) {
            verify(Backend.registerExternalLogSession(folder))
            expectEmptyFolderRefused()
            p.sideBar.externalPathSelected(folder)
        } else {
            p.sideBar.runSelected(run)
        }
        try {
            checkGroupKeepsItsState(p, data.open)
        } finally {
            Backend.unregisterExternalLogSession(folder)
        }
    }

    function checkGroupKeepsItsState(p, open) {
        const groups = findChild(findChild(p.sideBar, "archiveList"), "groupList")
        const group = () => groups.itemAtIndex(0)
        tryVerify(() => group() !== null)
        verify(Waits.windowPolished(p.shell), "the groups laid out")
        if (group().expanded !== open)
            mouseClick(findChild(group(), "groupHeader"))
        compare(group().expanded, open)

        LoggingFixture.emitLoggingEnabledChanged()
        tryVerify(() => group() !== null)
        compare(group().expanded, open, "after a recording started")
        LoggingFixture.emitNewRunStarted()
        tryVerify(() => group() !== null)
        compare(group().expanded, open, "after a new recording")
    }

    function test_removingTheSelectedFolder() {
        const folder = LoggingFixture.makeFolder("to remove")
        const main = makeMain()
        const p = parts(main)
        main.store.registerExternalLogSession(folder)
        verify(main.store.externalLogFoldersModel.indexOf(folder) >= 0)
        expectEmptyFolderRefused()
        p.sideBar.externalPathSelected(folder)
        verify(p.detail.visible)
        p.sideBar.externalPathRemoveRequested(folder)
        verify(p.placeholder.visible)
        compare(p.placeholder.text, "Select a recording from the list.")
        verify(!p.detail.visible && !p.events.visible)
        verify(main.store.externalLogFoldersModel.indexOf(folder) < 0)
    }
}
