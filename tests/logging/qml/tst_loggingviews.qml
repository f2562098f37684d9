import QtQuick
import QtTest
import TestSupport
import apps.logging
import imports.utils 1.0 as TmUtils

// The lists of the logging page on plain data; times are shown in UTC (TZ is pinned by the test).
TestCase {
    id: testCase
    name: "LoggingViews"
    width: 600
    height: 600
    visible: true
    when: windowShown

    Component {
        id: fileListComponent
        LogRunFileList { width: 500 }
    }
    Component {
        id: eventListComponent
        LogRunEventList { width: 500 }
    }
    Component {
        id: archiveListComponent
        LoggingArchiveListView { width: 300; height: 500 }
    }
    Component {
        id: archiveModelComponent
        LoggingArchiveModel {}
    }
    Component {
        id: stateComponent
        LogSignalSelectionState {}
    }
    Component {
        id: signalListComponent
        LogSignalListView { width: 300; height: 500 }
    }
    Component {
        id: sidebarItemComponent
        LoggingSidebarItem { width: 200 }
    }
    Component {
        id: sectionHeaderComponent
        LoggingSectionHeader { width: 200 }
    }

    function childList(item) {
        const list = []
        for (let i = 0; i < item.children.length; ++i)
            list.push(item.children[i])
        if (item.contentItem && item.contentItem !== item && list.indexOf(item.contentItem) < 0)
            list.push(item.contentItem)
        return list
    }

    function findAll(item, name) {
        let found = []
        if (item.objectName === name)
            found.push(item)
        const children = childList(item)
        for (let i = 0; i < children.length; ++i)
            found = found.concat(findAll(children[i], name))
        return found
    }

    function visibleTexts(item, name) {
        return findAll(item, name).filter(i => i.visible).map(i => i.text)
    }

    // --- file list ---------------------------------------------------------------------------

    function test_fileListEmpty() {
        const list = createTemporaryObject(fileListComponent, testCase, { artifacts: {} })
        compare(visibleTexts(list, "emptyText"), ["No files were written for this recording."])
        verify(!findChild(list, "recordingHeader").visible)
        verify(!findChild(list, "archiveHeader").visible)
    }

    function test_fileListCountsAndSizes() {
        const list = createTemporaryObject(fileListComponent, testCase, { artifacts: {
            logRoot: "/data/logs/", recordingDir: "/data/logs/sessions/R", archiveDir: "/data/logs/archive/R",
            recordedBytes: 1536, archiveBytes: 3 * 1024 * 1024 * 1024,
            recordings: [ { name: "A-000.tdmx", interface: "A", bytes: 1023, archived: true, failed: true, rows: 1234,
                            recovered: true } ],
            archive: [ { name: "A-0.parquet", bytes: 1048575 }, { name: "B-0.parquet", bytes: 1 } ] } })
        verify(!findChild(list, "emptyText").visible)
        const recordingHeader = findChild(list, "recordingHeader")
        compare(findChild(recordingHeader, "countLabel").text, "1 file")
        compare(findChild(recordingHeader, "bytesLabel").text, "1.5 KB")
        compare(findChild(recordingHeader, "folderLabel").text, "\u00B7  sessions/R/")
        const archiveHeader = findChild(list, "archiveHeader")
        compare(findChild(archiveHeader, "countLabel").text, "2 files")
        compare(findChild(archiveHeader, "bytesLabel").text, "3.00 GB")
        compare(visibleTexts(list, "sizeLabel"), ["1023 B", "1024.0 KB", "1 B"])
        // Both sidecars: archived wins.
        const row = findAll(list, "recRow")[0]
        compare(findChild(row, "stateDot").color, TmUtils.Colors.success)
        compare(findChild(row, "statusLabel").text, TmUtils.ByteFormat.count(1234) + " rows  \u00B7  archived")
        compare(findChild(row, "statusLabel").color, TmUtils.Colors.textTertiary)
        verify(findChild(row, "recoveredLabel").visible)
        compare(findChild(row, "nameLabel").textFormat, Text.PlainText)
    }

    function test_fileStates_data() {
        return [
            { tag: "failed without reason", entry: { name: "a", failed: true }, text: "conversion failed: ", failed: true },
            { tag: "permanent", entry: { name: "a", failed: true, permanent: true, failReason: "bad <b>file</b>" },
              text: "cannot be converted: bad <b>file</b>", failed: true },
            { tag: "not archived", entry: { name: "B-001.tdmx" }, text: "not archived yet", failed: false },
        ]
    }

    function test_fileStates(data) {
        const list = createTemporaryObject(fileListComponent, testCase, { artifacts: { recordings: [data.entry] } })
        const row = findAll(list, "recRow")[0]
        const status = findChild(row, "statusLabel")
        compare(status.text, data.text)
        compare(status.textFormat, Text.PlainText)
        compare(status.color, data.failed ? TmUtils.Colors.error : TmUtils.Colors.textTertiary)
        compare(findChild(row, "stateDot").color, data.failed ? TmUtils.Colors.error : TmUtils.Colors.textTertiary)
        compare(findChild(row, "nameLabel").text, data.entry.name)
        // No folder: the header keeps its count and total but hides the folder and its button.
        const header = findChild(list, "recordingHeader")
        verify(!findChild(header, "folderLabel").visible)
        verify(!findChild(header, "openFolderButton").visible)
        compare(findChild(header, "bytesLabel").text, "0 B")
    }

    function test_relative_data() {
        return [
            { tag: "inside", root: "/data/logs", path: "/data/logs/sessions/R", shown: "sessions/R/" },
            { tag: "root with a slash", root: "/data/logs/", path: "/data/logs/archive/R", shown: "archive/R/" },
            { tag: "sibling with the same prefix", root: "/data/logs", path: "/data/logs2/x", shown: "/data/logs2/x" },
            { tag: "outside", root: "/data/logs", path: "/elsewhere/x", shown: "/elsewhere/x" },
            { tag: "no root", root: "", path: "/data/logs/x", shown: "/data/logs/x" },
            { tag: "empty path", root: "/data/logs", path: "", shown: "" },
        ]
    }

    function test_relative(data) {
        const list = createTemporaryObject(fileListComponent, testCase, { artifacts: { logRoot: data.root } })
        compare(list._relative(data.path), data.shown)
    }

    function test_openFolderEmitsTheFullPath() {
        const list = createTemporaryObject(fileListComponent, testCase, { artifacts: {
            logRoot: "/data/logs", archiveDir: "/data/logs/archive/R", archive: [ { name: "A-0.parquet", bytes: 10 } ] } })
        const spy = createTemporaryObject(spyComponent, testCase, { target: list, signalName: "openFolderRequested" })
        const button = findChild(findChild(list, "archiveHeader"), "openFolderButton")
        verify(Waits.windowPolished(list), "the header laid out")
        mouseClick(button)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "/data/logs/archive/R")
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    // --- event list --------------------------------------------------------------------------

    function test_eventList() {
        const list = createTemporaryObject(eventListComponent, testCase)
        compare(visibleTexts(list, "emptyText"), ["No events for this recording."])
        list.events = [ { eventTime: 1700000000, eventType: "Started", details: "Logging enabled by user" },
                        { eventTime: 1700000060, eventType: "Completed" },
                        { eventTime: 1700000061, eventType: "Interrupted", details: null } ]
        verify(!findChild(list, "emptyText").visible)
        compare(visibleTexts(list, "timeLabel"), ["2023-11-14 22:13:20", "2023-11-14 22:14:20", "2023-11-14 22:14:21"])
        compare(visibleTexts(list, "typeLabel"), ["Started", "Completed", "Interrupted"])
        compare(visibleTexts(list, "detailsLabel"), ["Logging enabled by user"])
        compare(findAll(list, "detailsLabel")[0].textFormat, Text.PlainText)
    }

    // --- archive list ------------------------------------------------------------------------

    function archive() {
        return [
            { sessionId: 2, sessionName: "Default", isOrphan: false, runs: [
                { runId: "r1", name: "First", startTime: 1700000000, status: 0 },
                { runId: "r2", name: "Second", startTime: 1699990000, status: 1 },
                { runId: "r3", name: "Third", startTime: 1699980000, status: 2 } ] },
            { sessionId: 5, sessionName: "Press <i>line</i>", isOrphan: false, runs: [
                { runId: "r4", name: "Fourth", startTime: 1699970000, status: 3 },
                { runId: "r5", name: "Fifth", startTime: 1699960000, status: "2" } ] },
            { sessionId: -1, sessionName: "Archived", isOrphan: true, runs: [
                { runId: "r6", name: "Sixth", startTime: 1699950000, status: 2 } ] },
        ]
    }

    function makeArchiveList(groups) {
        const model = createTemporaryObject(archiveModelComponent, testCase)
        model.setArchive(groups)
        const list = createTemporaryObject(archiveListComponent, testCase, { model: model })
        verify(Waits.windowPolished(list), "the group rows made")
        return list
    }

    function groupAt(list, index) {
        return findAll(list, "groupDelegate")[index]
    }

    function test_archiveEmptyState() {
        const list = makeArchiveList([])
        compare(list.count, 0)
        const empty = findChild(list, "emptyState")
        verify(empty.visible)
        compare(childList(empty).map(c => c.text), ["No recordings yet", "Enable logging on a session to start recording."])
    }

    function test_archiveGroups() {
        const list = makeArchiveList(archive())
        compare(list.count, 3)
        verify(!findChild(list, "emptyState").visible)
        const first = groupAt(list, 0)
        compare(findChild(first, "chevron").text, "\u25B6")
        compare(findChild(first, "sessionName").text, "DEFAULT")
        compare(findChild(first, "runCount").text, "3")
        compare(findChild(groupAt(list, 1), "sessionName").textFormat, Text.PlainText)
        compare(findChild(groupAt(list, 2), "sessionName").text, "ARCHIVED")
        mouseClick(findChild(first, "groupHeader"))
        compare(findChild(first, "chevron").text, "\u25BC")
    }

    function test_archiveRows() {
        const list = makeArchiveList(archive())
        list.selectedRunId = "r4"
        list.selectedRunId = "r1"
        const shownRows = () => findAll(list, "runDelegate").filter(r => r.visible)
        // The rows are made between the window's frames: a row can stand in the list before its
        // dot is made.
        tryVerify(() => shownRows().length === 5 && shownRows().every(r => {
            const dot = findChild(r, "statusDot")
            return dot !== null && dot.width > 0
        }))
        const rows = shownRows()
        const dots = rows.map(r => findChild(r, "statusDot"))
        compare(dots.map(d => d.width), [10, 8, 8, 8, 8])
        compare(dots[0].color, TmUtils.Colors.success)
        compare(dots[1].color, TmUtils.Colors.warning)
        compare(dots[2].color, TmUtils.Colors.info)
        compare(dots[3].color, TmUtils.Colors.error)
        compare(dots[4].color, TmUtils.Colors.textTertiary) // a status given as text
        compare(findChild(rows[0], "startTime").text, "2023-11-14 22:13")
        compare(findChild(rows[0], "runName").textFormat, Text.PlainText)
    }

    function test_archiveSelection() {
        const list = makeArchiveList(archive())
        const spy = createTemporaryObject(spyComponent, testCase, { target: list, signalName: "runSelected" })
        // A selection opens its group and leaves the earlier one open.
        list.selectedRunId = "r4"
        verify(groupAt(list, 1).expanded)
        list.selectedRunId = "r2"
        verify(groupAt(list, 0).expanded)
        verify(groupAt(list, 1).expanded)
        verify(!groupAt(list, 2).expanded)
        verify(Waits.windowPolished(list), "the run rows made")
        const row = findAll(groupAt(list, 0), "runDelegate")[1]
        tryCompare(row, "color", TmUtils.Colors.selected)
        mouseClick(row)
        mouseClick(row)
        compare(spy.count, 2)
        compare(spy.signalArguments[1][0], "r2")
        // A reload leaves every group as it was.
        list.model.setArchive(archive())
        verify(Waits.windowPolished(list), "the groups made anew")
        verify(groupAt(list, 0).expanded)
        verify(groupAt(list, 1).expanded)
        verify(!groupAt(list, 2).expanded)
    }

    // --- signal list -------------------------------------------------------------------------

    function makeSignalList(names, panes) {
        const state = createTemporaryObject(stateComponent, testCase, { signalNames: names, panes: panes || [[]],
                                                                        signalUnits: { "Press1::Force": "kN" } })
        state.selectedSignals = Qt.binding(() => [].concat.apply([], state.panes))
        const list = createTemporaryObject(signalListComponent, testCase, { state: state })
        // The group lists make their rows at their first polish, which a frame that was already on its
        // way when the list came does not include.
        tryVerify(() => names.every(name => findChild(list, "row_" + name) !== null), 30000,
                  "a row for every signal")
        return list
    }

    function test_signalOrderAndGroups() {
        const list = makeSignalList(["alpha", "Zeta", "Ch2", "Ch10", "Press1::Force", "Line2::pressure", "a::b::c"])
        compare(list._sortedNames, ["Ch10", "Ch2", "Zeta", "alpha", "Line2::pressure", "Press1::Force", "a::b::c"])
        compare(list._groups.map(g => g.name), ["", "Line2", "Press1", "a"])
        compare(list._groups[3].names, ["a::b::c"])
        compare(list.state.displayName("a::b::c"), "b::c")
        const section = findChild(list, "group_a")
        verify(section)
        compare(findChild(list, "group_").headerVisible, false)
        const row = findChild(list, "row_Press1::Force")
        compare(row.label, "Force")
        compare(row.unit, "kN")
        compare(findChild(row, "labelText").textFormat, Text.PlainText)
        compare(findChild(row, "unitText").textFormat, Text.PlainText)
    }

    function test_signalSearch() {
        const list = makeSignalList(["Press1::Force", "Line2::pressure", "Line2::flow", "with space"])
        const field = findChild(list, "searchField")
        field.text = "press"
        compare(list._filteredNames, ["Line2::pressure", "Press1::Force"])
        field.text = " "
        compare(list._filteredNames, ["with space"])
        field.text = "nothing"
        verify(findChild(list, "noMatchText").visible)
    }

    function test_signalCollapseMaps() {
        const list = makeSignalList(["X::a", "X::b", "Y::c"])
        const field = findChild(list, "searchField")
        list._toggleGroup("X")
        verify(!list._isExpanded("X"))
        field.text = "a"
        verify(list._isExpanded("X"))
        list._toggleGroup("X")
        verify(!list._isExpanded("X"))
        field.text = "a "
        verify(list._isExpanded("X"), "another character resets the search's collapse map")
        field.text = ""
        verify(!list._isExpanded("X"), "the full list's collapse state returns")
    }

    function test_signalClicksAndDrags() {
        const list = makeSignalList(["A::one", "A::two"], [["A::two"]])
        const toggled = createTemporaryObject(spyComponent, testCase, { target: list, signalName: "signalToggled" })
        const started = createTemporaryObject(spyComponent, testCase, { target: list, signalName: "signalDragStarted" })
        const ended = createTemporaryObject(spyComponent, testCase, { target: list, signalName: "signalDragEnded" })
        const one = findChild(list, "row_A::one")
        const two = findChild(list, "row_A::two")
        compare(two.chipFilled, true)
        compare(two.emphasized, true)
        compare(one.chipFilled, false)
        mouseClick(one)
        compare(toggled.count, 1)
        compare(toggled.signalArguments[0][0], "A::one")
        compare(toggled.signalArguments[0][1], true)
        mouseClick(two)
        compare(toggled.count, 1, "a plotted row emits nothing")
        // 10 px is still a click; more starts a drag, and its release is no click.
        mousePress(one, 5, 5)
        mouseMove(one, 15, 5)
        mouseRelease(one, 15, 5)
        compare(toggled.count, 2)
        compare(started.count, 0)
        mousePress(one, 5, 5)
        mouseMove(one, 16, 5)
        mouseRelease(one, 16, 5)
        compare(started.count, 1)
        compare(started.signalArguments[0][0], "A::one")
        compare(ended.count, 1)
        compare(toggled.count, 2)
    }

    function test_ninthColourIsTheFirst() {
        const names = ["s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8", "s9"]
        const state = createTemporaryObject(stateComponent, testCase, { signalNames: names,
                                                                        panes: [names.slice(0, 6), names.slice(6)],
                                                                        selectedSignals: names })
        compare(state.colorFor("s9"), state.colorFor("s1"))
        compare(state.colorFor("s1"), TmUtils.Colors.green)
        compare(state.colorFor("other"), "transparent")
        compare(state.paneOf("s8"), 1)
    }

    // --- sidebar row and header ----------------------------------------------------------------

    function test_sidebarItemAndHeader() {
        const item = createTemporaryObject(sidebarItemComponent, testCase, { itemTitle: "Title" })
        const header = createTemporaryObject(sectionHeaderComponent, testCase, { sectionName: "Recordings" })
        compare(header.children[0].text, "RECORDINGS")
        compare(header.implicitHeight, header.children[0].implicitHeight + TmUtils.Sizing.marginLarge + TmUtils.Sizing.marginSmall)
        const icon = item.children[0].children[0]
        verify(!icon.visible)
        const titleLine = item.children[0].children[1].children[0].implicitHeight
        compare(item.implicitHeight, titleLine + 2 * TmUtils.Sizing.marginMedium)
        item.itemIconSource = TmUtils.Icons.folder
        verify(icon.visible)
        tryCompare(item, "implicitHeight", Math.max(titleLine, 22) + 2 * TmUtils.Sizing.marginMedium)
        const spy = createTemporaryObject(spyComponent, testCase, { target: item, signalName: "clicked" })
        mouseClick(item)
        compare(spy.count, 1)
        verify(!item.selected)
    }
}
