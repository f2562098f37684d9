import QtQuick
import QtTest
import TestSupport
import Tandemix
import LogAnalysis
import LoggingFixture
import apps.logging

// The analysis page of a recording over the real recorded-data manager and real Parquet archives:
// its empty states, its header, and which archive it opens or closes for which selection.
TestCase {
    id: testCase
    name: "LogRunAnalysisPanel"
    width: 1000
    height: 700
    visible: true
    when: windowShown

    Component {
        id: hostComponent
        Item {
            width: 900
            height: 600
            property alias panel: panel
            property alias runState: runState
            property alias signalState: signalState

            LogRunState { id: runState }
            LogSignalSelectionState { id: signalState }
            LogRunAnalysisPanel {
                id: panel
                anchors.fill: parent
                logRunState: runState
                signalState: signalState
            }
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }
    // Spies on the manager live as long as the test case: a destroyed spy would stay connected.
    SignalSpy {
        id: openedSpy
        target: LogAnalysisManager
        signalName: "opened"
    }
    SignalSpy {
        id: failedSpy
        target: LogAnalysisManager
        signalName: "openFailed"
    }

    property string archiveA: ""
    property string archiveB: ""
    property string externalFolder: ""
    property string brokenFolder: ""

    function initTestCase() {
        verify(LoggingFixture.initialize())
        const session = LoggingFixture.createSession("Analysis")
        const runA = LoggingFixture.createRun(session, "A", 1700000000, 2)
        const runB = LoggingFixture.createRun(session, "B", 1700001000, 2)
        verify(LoggingFixture.writeArchive(runA, "Demo", ["x", "y"]))
        verify(LoggingFixture.writeArchive(runB, "Line", ["p", "q", "r"]))
        archiveA = LoggingFixture.logRoot + "/archive/" + runA
        archiveB = LoggingFixture.logRoot + "/archive/" + runB
        externalFolder = LoggingFixture.buildExternalFolder("two-parts")
        verify(externalFolder !== "")
        brokenFolder = LoggingFixture.buildBrokenFolder("one")
        verify(brokenFolder !== "")
    }

    function init() {
        LogAnalysisManager.close()
    }

    function cleanup() {
        LoggingFixture.setArchiving(false)
    }

    function spy(target, name) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: name })
    }

    function makeHost() {
        const host = createTemporaryObject(hostComponent, testCase)
        verify(Waits.windowPolished(host), "the panel laid out")
        return host
    }

    function visibleText(item, name) {
        const found = findChild(item, name)
        return found && found.visible ? found.text : null
    }

    function test_emptyStates_data() {
        const rec = (name, flags) => Object.assign({ name: name, archived: false, failed: false, failReason: "" }, flags || {})
        return [
            { tag: "in progress", status: 0, artifacts: { recordings: [rec("Demo-000.tdmx", { archived: true })] },
              text: "This recording is still in progress.\nIts archive is built when logging stops.", button: null },
            { tag: "no files", status: 2, artifacts: { recordedBytes: 10 },
              text: "No recording files found.\nThey may have been moved or deleted.", button: null },
            { tag: "archive gone", status: 2, artifacts: { recordings: [rec("a.tdmx"), rec("b.tdmx", { archived: true, failed: true })] },
              text: "This recording was archived, but its archive cannot be opened.\nThe Parquet files may have been moved or deleted.",
              button: null },
            { tag: "archiving", status: 3, archiving: true, artifacts: { recordings: [rec("a.tdmx")], recordedBytes: 2048 },
              text: "Archiving now.\n2.0 KB recorded on disk; this view opens as soon as the conversion finishes.", button: null },
            { tag: "archiving, part converted", status: 2, archiving: true, archivePath: "/converted/so/far",
              artifacts: { recordings: [rec("a.tdmx", { archived: true }), rec("b.tdmx")], recordedBytes: 2048 },
              text: "Archiving now.\n2.0 KB recorded on disk; this view opens as soon as the conversion finishes.", button: null },
            { tag: "failed", status: 2, artifacts: { recordings: [rec("a.tdmx", { failed: true, failReason: "x" }), rec("c.tdmx"),
                                                                  rec("b.tdmx", { failed: true, failReason: "<i>y</i>" })] },
              text: "This recording could not be converted for analysis.\na.tdmx: x\nb.tdmx: <i>y</i>\n\nThe recording is unharmed and still on disk.",
              button: "Retry conversion" },
            { tag: "not archived", status: 2, artifacts: { recordings: [rec("a.tdmx")] },
              text: "Not archived yet.\n0 B recorded on disk; conversion runs in the background once logging stops.",
              button: "Convert now" },
        ]
    }

    function test_emptyStates(data) {
        const host = makeHost()
        LoggingFixture.setArchiving(data.archiving === true)
        host.runState.runId = "some-run"
        host.runState.status = data.status
        host.runState.artifacts = data.artifacts
        host.runState.archivePath = data.archivePath || ""
        compare(visibleText(host.panel, "emptyText"), data.text)
        compare(findChild(host.panel, "emptyText").textFormat, Text.PlainText)
        compare(visibleText(host.panel, "convertButton"), data.button)
        verify(!findChild(host.panel, "content").visible)
        if (data.button !== null) {
            const retries = spy(host.panel, "archiveRetryRequested")
            mouseClick(findChild(host.panel, "convertButton"))
            compare(retries.count, 1)
            // While a conversion runs the button goes; it comes back when archiving ends.
            LoggingFixture.setArchiving(true)
            compare(visibleText(host.panel, "convertButton"), null)
            LoggingFixture.setArchiving(false)
            compare(visibleText(host.panel, "convertButton"), data.button)
        }
        // Nothing to open once archiving ends below.
        host.runState.archivePath = ""
    }

    function test_externalFolderAlwaysShowsContent() {
        const host = makeHost()
        const failed = failedSpy; failed.clear()
        host.runState.status = 0
        host.runState.artifacts = {}
        host.runState.externalUrl = "/some/folder"
        host.runState.runId = "external"
        compare(host.panel.openablePath, "/some/folder")
        verify(findChild(host.panel, "content").visible)
        verify(!findChild(host.panel, "emptyState").visible)
        ignoreWarning(/could not open session/)
        ignoreWarning(/ParquetLogSource::open/)
        tryCompare(failed, "count", 1, 30000, "the open of the folder without recordings failed")
    }

    function openAndWait(host, runId, path) {
        const opened = openedSpy; opened.clear()
        if (runId === "external")
            host.runState.externalUrl = path
        else
            host.runState.archivePath = path
        host.runState.runId = runId
        host.panel.runSelected()
        opened.wait(10000)
    }

    function test_headerAndFocus() {
        const host = makeHost()
        openAndWait(host, "external", externalFolder)
        const source = LogAnalysisManager.activeLogDataSource
        verify(source)
        host.signalState.signalNames = source.signalNames
        const start = source.rangeStartUs
        const end = source.rangeEndUs
        compare(host.panel.viewStartUs, start)
        compare(host.panel.viewEndUs, end)
        compare(visibleText(host.panel, "rangeHeader"),
                LogTimeFormat.range(start, end) + "   ·   " + LogTimeFormat.durationUs(end - start) + "   ·   2 signals")
        compare(visibleText(host.panel, "windowHeader"),
                "window  " + LogTimeFormat.instant(start, false) + "  ·  " + LogTimeFormat.durationUs(end - start) + " wide")
        // No signal selected: the placeholder shows, the timeline is hidden yet follows.
        verify(findChild(host.panel, "plotPlaceholder").visible)
        verify(findChild(host.panel, "plotPlaceholder").font.bold)
        const timeline = findChild(host.panel, "timeline")
        verify(!timeline.visible)

        const t0 = start + 10000000
        host.panel.focusOnRange(t0, t0 + 1000000)
        compare([timeline.rangeStartUs, timeline.rangeEndUs], [t0 - 200000, t0 + 1200000])
        compare([host.panel.viewStartUs, host.panel.viewEndUs], [t0 - 200000, t0 + 1200000])
        host.panel.focusOnRange(t0 + 500000, t0 + 500010)
        compare([timeline.rangeStartUs, timeline.rangeEndUs], [t0 + 450000, t0 + 550010])
        compare(timeline.focusDepth, 2)
        compare(visibleText(host.panel, "windowHeader"),
                "window  " + LogTimeFormat.instant(t0 + 450000, false) + "  ·  100 ms wide")

        // Selecting nothing closes the data and empties both header texts.
        host.runState.runId = ""
        host.runState.externalUrl = ""
        host.panel.runSelected()
        compare(LogAnalysisManager.activeLogDataSource, null)
        compare(findChild(host.panel, "rangeHeader").text, "")
        compare(findChild(host.panel, "windowHeader").text, "")
    }

    function test_secondArchiveKeepsSource() {
        const host = makeHost()
        openAndWait(host, "run-a", archiveA)
        const first = LogAnalysisManager.activeLogDataSource
        openAndWait(host, "run-b", archiveB)
        compare(LogAnalysisManager.activeLogDataSource, first)
        compare(first.signalNames.length, 3)
        compare(host.panel.viewStartUs, first.rangeStartUs)
        compare(host.panel.viewEndUs, first.rangeEndUs)
    }

    // The source holds the recording opened before until the new open ends: the header, the plot
    // and its signals show none of it under the newly picked folder.
    function test_openingShowsNothingOfThePreviousRecording() {
        const host = makeHost()
        openAndWait(host, "run-a", archiveA)
        host.signalState.signalNames = LogAnalysisManager.activeLogDataSource.signalNames
        host.signalState.panes = [["Demo::x"]]
        host.signalState.selectedSignals = ["Demo::x"]
        const timeline = findChild(host.panel, "timeline")
        verify(timeline.visible)
        verify(visibleText(host.panel, "rangeHeader").endsWith("   ·   2 signals"))

        const opened = openedSpy; opened.clear()
        host.runState.externalUrl = externalFolder
        host.runState.runId = "external"
        host.panel.runSelected()
        verify(findChild(host.panel, "openProgress").visible)
        compare(visibleText(host.panel, "rangeHeader"), "")
        compare(visibleText(host.panel, "windowHeader"), "")
        verify(!timeline.visible)
        verify(!findChild(host.panel, "plotPlaceholder").visible)

        opened.wait(10000)
        const source = LogAnalysisManager.activeLogDataSource
        verify(!findChild(host.panel, "openProgress").visible)
        compare(visibleText(host.panel, "rangeHeader"),
                LogTimeFormat.range(source.rangeStartUs, source.rangeEndUs) + "   ·   "
                + LogTimeFormat.durationUs(source.rangeEndUs - source.rangeStartUs) + "   ·   2 signals")
        verify(timeline.visible)
    }

    function test_failedLastOpenCloses() {
        const host = makeHost()
        openAndWait(host, "run-a", archiveA)
        verify(LogAnalysisManager.activeLogDataSource)
        // A path that is refused at once.
        ignoreWarning(/could not open session/)
        ignoreWarning(/ParquetLogSource::open/)
        host.runState.archivePath = LoggingFixture.logRoot + "/archive/missing"
        host.runState.runId = "run-missing"
        host.panel.runSelected()
        compare(LogAnalysisManager.activeLogDataSource, null)

        // A folder whose files fail while opening: the previous recording is not left on show.
        openAndWait(host, "run-a", archiveA)
        const failed = failedSpy; failed.clear()
        ignoreWarning(/could not open session/)
        host.runState.archivePath = brokenFolder
        host.runState.runId = "run-broken"
        host.panel.runSelected()
        verify(LogAnalysisManager.activeLogDataSource)
        failed.wait(10000)
        compare(LogAnalysisManager.activeLogDataSource, null)
    }

    function inside(item, outer) {
        const box = item.mapToItem(outer, 0, 0)
        return box.x >= 0 && box.y >= 0 && box.x + item.width <= outer.width && box.y + item.height <= outer.height
    }

    function test_unreadableFilesAreListed() {
        const folder = LoggingFixture.buildDamagedFolder("damaged")
        verify(folder !== "")
        const host = makeHost()
        openAndWait(host, "external", folder)
        // The two readable parts are open; the two others are named with the reason, in words.
        compare(LogAnalysisManager.activeLogDataSource.signalNames, ["Ext::a", "Ext::b"])
        const notice = findChild(host.panel, "unreadableNotice")
        tryVerify(() => notice.visible)
        compare(notice.textFormat, Text.PlainText)
        compare(notice.text, "2 files cannot be read and are left out:\n"
                + "Ext-2.parquet: incomplete Parquet file (no footer; the file was cut short)\n"
                + "Noise.parquet: not a Parquet file (no footer)")
        // The panel lays the notice out in a later pass than the one that shows it.
        tryVerify(() => !notice.truncated && inside(notice, host.panel), 5000, "the notice is cut or outside the panel")
        verify(!findChild(host.panel, "openFailureText").visible)
        // The next recording has none.
        openAndWait(host, "run-a", archiveA)
        verify(!notice.visible)
    }

    function test_everyLeftOutFileIsReachable() {
        const folder = LoggingFixture.buildFolderWithBadFiles("five-bad", 5)
        verify(folder !== "")
        const host = makeHost()
        openAndWait(host, "external", folder)
        const list = findChild(host.panel, "unreadableList")
        const notice = findChild(host.panel, "unreadableNotice")
        tryVerify(() => list.visible && list.height > 0)
        compare(notice.text.split("\n").length, 6)
        for (let i = 1; i <= 5; ++i)
            verify(notice.text.indexOf("Bad-" + i + ".parquet: not a Parquet file (no footer)") >= 0, "Bad-" + i)
        // Nothing is cut: what does not fit scrolls into view, the last line included.
        verify(!notice.truncated)
        tryVerify(() => inside(list, host.panel), 5000, "the list lies inside the panel")
        verify(list.contentHeight > list.height, "five files take more than the list's height")
        list.contentY = list.contentHeight - list.height
        verify(notice.mapToItem(list, 0, notice.height).y <= list.height + 0.5, "the last line scrolls into view")
        verify(findChild(host.panel, "unreadableScrollBar").visible)
    }

    // A file whose data fail while a window reads them is named with DuckDB's reason and the good
    // files plot; a file without the time column is named at open.
    function test_failingFileIsNamedAndTheOthersPlot() {
        const folder = LoggingFixture.buildFolderWithFailingFile("failing")
        verify(folder !== "")
        const host = makeHost()
        openAndWait(host, "external", folder)
        const source = LogAnalysisManager.activeLogDataSource
        compare(source.signalNames, ["Ext::a", "Ext::b"])
        const notice = findChild(host.panel, "unreadableNotice")
        tryVerify(() => notice.visible)
        compare(notice.text, "1 file cannot be read and is left out:\nPlain.parquet: no time column \"time\"")

        ignoreWarning(/left out .*Ext-9.parquet - its data are damaged and cannot be read \(Snappy decompression failure\)/)
        host.signalState.signalNames = source.signalNames
        host.signalState.panes = [["Ext::a", "Ext::b"]]
        host.signalState.selectedSignals = ["Ext::a", "Ext::b"]
        const timeline = findChild(host.panel, "timeline")
        const pane = findChild(timeline, "paneRepeater").itemAt(0)
        tryVerify(() => findChild(pane, "graph").seriesList[0].count > 0, 20000, "the good files plot")
        tryCompare(notice, "text", "2 files cannot be read and are left out:\nPlain.parquet: no time column \"time\"\n"
                   + "Ext-9.parquet: its data are damaged and cannot be read (Snappy decompression failure)")
        verify(!findChild(timeline, "detailFailureText").visible)
    }

    // A damaged page header: DuckDB names no file and its complaint ends in a colon. The notice says
    // in words what is wrong with the file.
    function test_damagedFileIsNamedInWords() {
        const folder = LoggingFixture.buildFolderWithDamagedPageHeader("damaged-header")
        verify(folder !== "")
        const host = makeHost()
        openAndWait(host, "external", folder)
        const source = LogAnalysisManager.activeLogDataSource
        ignoreWarning(/left out .*Head.parquet/)
        host.signalState.signalNames = source.signalNames
        host.signalState.panes = [["Ext::a"]]
        host.signalState.selectedSignals = ["Ext::a"]
        const notice = findChild(host.panel, "unreadableNotice")
        tryVerify(() => notice.visible, 20000, "the damaged file is left out")
        compare(notice.text, "1 file cannot be read and is left out:\n"
                + "Head.parquet: its data are damaged and cannot be read")
    }

    // A file left out at either end of the folder takes its stretch with it: the window that showed
    // the whole folder shows the whole of what is left, and the slider's frame stays on the slider.
    function test_windowStaysInsideAShrunkenRange_data() {
        return [
            { tag: "first file", failingFromUs: 1699999940000000 },
            { tag: "last file", failingFromUs: 1700000100000000 },
        ]
    }

    function test_windowStaysInsideAShrunkenRange(data) {
        const folder = LoggingFixture.buildFolderWithFailingFile("shrinks-" + data.tag.replace(" ", "-"), data.failingFromUs)
        verify(folder !== "")
        const host = makeHost()
        openAndWait(host, "external", folder)
        const source = LogAnalysisManager.activeLogDataSource
        const wholeSpan = source.rangeEndUs - source.rangeStartUs
        compare(host.panel.viewEndUs - host.panel.viewStartUs, wholeSpan)

        ignoreWarning(/left out .*Ext-9.parquet/)
        host.signalState.signalNames = source.signalNames
        host.signalState.panes = [["Ext::a", "Ext::b"]]
        host.signalState.selectedSignals = ["Ext::a", "Ext::b"]
        tryVerify(() => source.unreadableFiles.length === 2, 20000, "the failing file is left out")
        const start = source.rangeStartUs
        const end = source.rangeEndUs
        verify(end - start < wholeSpan - 30000000, "the range shrank by the file's stretch")
        tryVerify(() => host.panel.viewStartUs === start && host.panel.viewEndUs === end, 5000,
                  "the window shows what is left")
        compare(visibleText(host.panel, "windowHeader"),
                "window  " + LogTimeFormat.instant(start, false) + "  ·  " + LogTimeFormat.durationUs(end - start) + " wide")
        const slider = findChild(findChild(host.panel, "timeline"), "slider")
        const frame = findChild(slider, "windowRect")
        tryVerify(() => frame.x >= -0.5 && frame.x + frame.width <= slider.width + 0.5, 5000,
                  "the window frame lies on the slider")
    }

    // An open on its way shows how far it has come and can be cancelled; the panel then says so.
    function test_openShowsProgressAndCancels() {
        const folder = LoggingFixture.buildManyFilesFolder("many", 1000)
        verify(folder !== "")
        const host = makeHost()
        const failed = failedSpy; failed.clear()
        ignoreWarning(/could not open session: Opening was cancelled/)
        host.runState.externalUrl = folder
        host.runState.runId = "external"
        host.panel.runSelected()
        const progress = findChild(host.panel, "openProgress")
        verify(progress.visible)
        compare(findChild(host.panel, "openProgressText").textFormat, Text.PlainText)
        // At once: a folder this large is still opening.
        mouseClick(findChild(host.panel, "cancelOpenButton"))
        failed.wait(30000)
        compare(LogAnalysisManager.activeLogDataSource, null)
        verify(!progress.visible)
        compare(visibleText(host.panel, "openFailureText"), "This data cannot be opened for analysis.\nOpening was cancelled.")
    }

    function test_nothingReadableSaysWhy() {
        const host = makeHost()
        const failed = failedSpy; failed.clear()
        ignoreWarning(/could not open session/)
        host.runState.archivePath = brokenFolder
        host.runState.runId = "run-broken"
        host.panel.runSelected()
        failed.wait(10000)
        compare(LogAnalysisManager.activeLogDataSource, null)
        const failure = findChild(host.panel, "openFailureText")
        verify(failure.visible)
        compare(failure.textFormat, Text.PlainText)
        compare(failure.text, "This data cannot be opened for analysis.\nNone of the Parquet files can be read.\n"
                + "Demo-0.parquet: not a Parquet file (no footer)")
        verify(inside(failure, host.panel))
        verify(!findChild(host.panel, "plotPlaceholder").visible)
        // A path refused at once says why too; a recording that opens clears it.
        ignoreWarning(/could not open session/)
        ignoreWarning(/ParquetLogSource::open/)
        host.runState.archivePath = LoggingFixture.logRoot + "/archive/missing"
        host.runState.runId = "run-missing"
        host.panel.runSelected()
        compare(failure.text, "This data cannot be opened for analysis.\nno such file or directory: "
                + LoggingFixture.logRoot + "/archive/missing")
        openAndWait(host, "run-a", archiveA)
        verify(!failure.visible)
        verify(findChild(host.panel, "plotPlaceholder").visible)
    }

    function test_supersededFailureClosesNothing() {
        const host = makeHost()
        openAndWait(host, "run-a", archiveA)
        const failed = failedSpy; failed.clear()
        const opened = openedSpy; opened.clear()
        ignoreWarning(/could not open session/)
        host.runState.archivePath = brokenFolder
        host.runState.runId = "run-broken"
        host.panel.runSelected()
        host.runState.archivePath = archiveB
        host.runState.runId = "run-b"
        host.panel.runSelected()
        failed.wait(10000)
        verify(LogAnalysisManager.activeLogDataSource, "a failure of a superseded open closes nothing")
        opened.wait(10000)
        compare(LogAnalysisManager.activeLogDataSource.signalNames.length, 3)
    }

    // The panel asks for its opens from calls it queues and counts those not answered yet: once the
    // queued calls have run, an open asked for beyond the ones answered would still be pending.
    function verifyNoFurtherOpen(panel) {
        verify(Waits.periodsPassed(0, 2))
        compare(panel._opensPending, 0, "the panel asked for another open")
    }

    function test_followsSelection() {
        const host = makeHost()
        const opened = openedSpy; opened.clear()
        // A selection made without a pick (the default selection) opens once.
        host.runState.archivePath = archiveA
        host.runState.runId = "run-a"
        opened.wait(10000)
        compare(LogAnalysisManager.activeLogDataSource.signalNames.length, 2)
        verifyNoFurtherOpen(host.panel)
        compare(opened.count, 1)
        // The conversion of the selected recording ending opens it.
        host.runState.runId = "run-b"
        host.runState.archivePath = ""
        tryCompare(LogAnalysisManager, "activeLogDataSource", null)
        host.runState.archivePath = archiveB
        opened.wait(10000)
        compare(LogAnalysisManager.activeLogDataSource.signalNames.length, 3)
        // A pick in the sidebar opens as written, also when repeated.
        opened.clear()
        host.panel.runSelected()
        host.panel.runSelected()
        tryCompare(opened, "count", 2, 10000)
        verifyNoFurtherOpen(host.panel)
        compare(opened.count, 2)
    }

    function test_externalFolderShowsGap() {
        const host = makeHost()
        host.runState.externalUrl = externalFolder
        host.runState.archivePath = ""
        host.runState.runId = "external"
        const opened = openedSpy; opened.clear()
        host.panel.runSelected()
        opened.wait(10000)
        const source = LogAnalysisManager.activeLogDataSource
        compare(source.gaps.length, 1)
        host.signalState.signalNames = source.signalNames
        host.signalState.panes = [["Ext::a"], ["Ext::b"]]
        host.signalState.selectedSignals = ["Ext::a", "Ext::b"]
        const timeline = findChild(host.panel, "timeline")
        verify(timeline.visible)
        const slider = findChild(timeline, "slider")
        const bands = findChild(slider, "gapBands")
        tryCompare(bands, "count", 1)
        const band = bands.itemAt(0)
        tryVerify(() => band.visible)
        tryVerify(() => slider.overviewSeries.length === 2, 10000)
        const pane = findChild(timeline, "paneRepeater").itemAt(0)
        tryVerify(() => findChild(pane, "graph").seriesList[0].count > 0, 10000)
        mouseMove(band, band.width / 2, 20)
        const tip = findChild(band, "gapToolTip")
        tryCompare(tip, "opened", true, 3000)
        const gap = source.gaps[0]
        compare(tip.text, "No data · " + LogTimeFormat.range(gap.startUs, gap.endUs) + " ("
                + LogTimeFormat.durationUs(gap.endUs - gap.startUs) + ")")
        verify(Waits.framesShown(host, 2), "no frame was shown")
        verify(LoggingFixture.saveArtefact(host, "logging-external-gap.png"))
        mouseMove(host, 5, 5)
    }
}
