import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import TestSupport
import LoggingFixture
import apps.logging
import imports.utils 1.0 as TmUtils

// The condition row, the external folder list and the sidebar on plain data.
TestCase {
    id: testCase
    name: "LoggingSideBar"
    width: 800
    height: 1100
    visible: true
    when: windowShown

    Component {
        id: rowComponent
        EventConditionRow {
            width: 300
            signalNames: ["a", "b"]
            removable: false
            condition: ({ signal: "", op: ">", rhs: "value", value: 0, rhsSignal: "" })
        }
    }
    Component {
        id: folderListComponent
        ExternalLogfilesListView { width: 300; height: 400 }
    }
    Component {
        id: sideBarComponent
        LoggingSideBar { width: 240; height: 817 }
    }
    Component {
        id: archiveModelComponent
        LoggingArchiveModel {}
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function argsOf(signalSpy) {
        return signalSpy.signalArguments.map(args => Array.from(args))
    }

    // --- condition row ----------------------------------------------------------------------

    function test_rowVisibility_data() {
        return [
            { tag: "unary ignores rhs", op: "isTrue", rhs: "signal", kind: false, number: false, filler: true, second: false },
            { tag: "number", op: ">", rhs: "value", kind: true, number: true, filler: false, second: false },
            { tag: "signal", op: ">=", rhs: "signal", kind: true, number: false, filler: true, second: true },
        ]
    }

    function test_rowVisibility(data) {
        const row = createTemporaryObject(rowComponent, testCase, {
            condition: { signal: "a", op: data.op, rhs: data.rhs, value: 2, rhsSignal: "b" } })
        compare(findChild(row, "rhsBox").visible, data.kind)
        compare(findChild(row, "valueField").visible, data.number)
        compare(findChild(row, "filler").visible, data.filler)
        compare(findChild(row, "rhsSignalPicker").visible, data.second)
        if (data.kind)
            compare(findChild(row, "rhsBox").currentIndex, data.rhs === "signal" ? 1 : 0)
        if (data.op === ">=")
            compare(findChild(row, "opBox").currentText, "\u2265")
    }

    function test_rowRemoveButtonMargin() {
        const row = createTemporaryObject(rowComponent, testCase, {
            condition: { signal: "a", op: ">", rhs: "signal", value: 0, rhsSignal: "" } })
        const picker = findChild(row, "rhsSignalPicker")
        const signalPicker = findChild(row, "signalPicker")
        verify(!findChild(row, "removeButton").visible)
        compare(picker.width, row.width)
        compare(signalPicker.displayText, "a")
        compare(picker.displayText, "pick a signal")
        row.removable = true
        // The layouts take the new margin at their next polish.
        tryCompare(picker, "width", row.width - 36, 30000)
        compare(picker.x + picker.width, signalPicker.x + signalPicker.width)
    }

    function test_rowEmits_data() {
        return [
            { tag: "≠", box: "opBox", index: 5, field: "op", value: "!=" },
            { tag: "is false", box: "opBox", index: 7, field: "op", value: "isFalse" },
            { tag: "signal kind", box: "rhsBox", index: 1, field: "rhs", value: "signal" },
            { tag: "value kind", box: "rhsBox", index: 0, field: "rhs", value: "value" },
        ]
    }

    function test_rowEmits(data) {
        const row = createTemporaryObject(rowComponent, testCase)
        const changed = spy(row, "changed")
        findChild(row, data.box).activated(data.index)
        compare(changed.count, 1)
        compare(argsOf(changed)[0], [data.field, data.value])
    }

    function test_rowNumberTyping_data() {
        return [
            { tag: "comma decimal", keys: "2,5", values: [2, 2, 2.5] },
            { tag: "lone minus", keys: "-", values: [] },
            { tag: "minus three", keys: "-3", values: [-3] },
        ]
    }

    function test_rowNumberTyping(data) {
        const row = createTemporaryObject(rowComponent, testCase)
        const changed = spy(row, "changed")
        const field = findChild(row, "valueField")
        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_Delete)
        for (const ch of data.keys)
            keyClick(ch)
        compare(changed.signalArguments.map(args => args[1]), data.values)
        changed.signalArguments.forEach(args => compare(args[0], "value"))
    }

    function test_rowPicksASignal() {
        const row = createTemporaryObject(rowComponent, testCase)
        const changed = spy(row, "changed")
        const picker = findChild(row, "signalPicker")
        mouseClick(picker)
        tryVerify(() => picker.popup.opened)
        keyClick("b")
        keyClick(Qt.Key_Return)
        compare(argsOf(changed), [["signal", "b"]])
    }

    // --- external folder list ---------------------------------------------------------------

    function test_folderListHeights_data() {
        return [
            { tag: "three", count: 3 },
            { tag: "one", count: 1 },
        ]
    }

    function test_folderListHeights(data) {
        const paths = []
        for (let i = 0; i < data.count; ++i)
            paths.push("/data/folder" + i)
        const list = createTemporaryObject(folderListComponent, testCase, { model: paths })
        const row = list.rowHeight
        verify(row > 0)
        compare(list.heightForRows(0), 0)
        compare(list.heightForRows(1), row)
        compare(list.heightForRows(3), 3 * row + 16)
        compare(list.heightForRows(6), 6 * row + 40)
        compare(list.implicitHeight, list.heightForRows(data.count))
    }

    function test_folderListEmpty() {
        const list = createTemporaryObject(folderListComponent, testCase, { model: [] })
        compare(list.count, 0)
        const empty = findChild(list, "emptyState")
        verify(empty.visible)
        compare(list.implicitHeight, empty.implicitHeight)
    }

    function test_folderListSelectionAndRemove() {
        const list = createTemporaryObject(folderListComponent, testCase,
                                          { model: ["/data/a", "/data/<b>bold</b>"], selectedPath: "/data/a" })
        const selected = spy(list, "folderSelected")
        const removal = spy(list, "folderRemoveRequested")
        verify(Waits.windowPolished(list), "the folder rows made")
        const labels = findAllByName(list, "pathLabel")
        compare(labels.length, 2)
        verify(labels[0].font.bold)
        verify(!labels[1].font.bold)
        compare(labels[1].textFormat, Text.PlainText)

        mouseClick(labels[0])
        mouseClick(labels[0])
        compare(selected.count, 2, "a click on the selected row selects again")
        mouseClick(labels[1], 5, 5, Qt.RightButton)
        compare(selected.count, 2)
        compare(removal.count, 0)
        const item = findChild(list, "removeItem")
        tryVerify(() => item.visible && item.width > 0)
        mouseClick(item)
        compare(argsOf(removal), [["/data/<b>bold</b>"]])
        list.selectedPath = ""
        verify(!labels[0].font.bold)
    }

    function findAllByName(item, name) {
        let found = []
        if (item.objectName === name)
            found.push(item)
        const children = Array.from(item.children)
        if (item.contentItem && item.contentItem !== item && children.indexOf(item.contentItem) < 0)
            children.push(item.contentItem)
        for (let i = 0; i < children.length; ++i)
            found = found.concat(findAllByName(children[i], name))
        return found
    }

    // --- sidebar ----------------------------------------------------------------------------

    function test_sideBarArchiveListHeights() {
        const model = createTemporaryObject(archiveModelComponent, testCase)
        const bar = createTemporaryObject(sideBarComponent, testCase, { archiveModel: model })
        const list = findChild(bar, "archiveList")
        verify(Waits.windowPolished(bar), "the lists laid out their rows")
        compare(list.height, 96)
        model.setArchive([{ sessionId: 1, sessionName: "Line A", isOrphan: false,
                            runs: [{ runId: "r1", name: "run 1", startTime: 1700000000, status: 2 }] }])
        verify(Waits.windowPolished(bar), "the lists laid out their rows")
        verify(list.count === 1)
        verify(list.implicitHeight < 40, "one closed group is shorter than the least height")
        compare(list.height, 40)

        // Taller content, with room in the pane: the list is as tall as its content.
        const groups = []
        for (let i = 0; i < 8; ++i)
            groups.push({ sessionId: i + 1, sessionName: "Line " + i, isOrphan: false,
                          runs: [{ runId: "r" + i, name: "run " + i, startTime: 1700000000, status: 2 }] })
        model.setArchive(groups)
        verify(Waits.windowPolished(bar), "the lists laid out their rows")
        verify(list.implicitHeight > 40)
        compare(list.height, list.implicitHeight)
    }

    // Many recordings in a short pane: the list gives up height and scrolls under the wheel, and the
    // external folders below it stay in sight.
    function test_sideBarLongArchiveScrolls() {
        const model = createTemporaryObject(archiveModelComponent, testCase)
        const runs = []
        for (let i = 0; i < 12; ++i)
            runs.push({ runId: "r" + i, name: "run " + i, startTime: 1700000000 + 60 * i, status: 2 })
        model.setArchive([{ sessionId: 1, sessionName: "Line A", isOrphan: false, runs: runs }])
        const bar = createTemporaryObject(sideBarComponent, testCase, { archiveModel: model, selectedRunId: "r0",
                                                                        externalLogFoldersModel: ["/data/a", "/data/b"] })
        const list = findChild(bar, "archiveList")
        const pane = findChild(bar, "upperPane")
        const folders = findChild(bar, "externalLogsList")
        tryVerify(() => list.implicitHeight > pane.height, 5000, "the open group is taller than the pane")
        verify(Waits.windowPolished(bar), "the sections laid out")
        verify(folders.mapToItem(pane, 0, folders.height).y <= pane.height, "the external folders lie inside the pane")
        verify(list.height < list.implicitHeight)
        const view = findChild(list, "groupList")
        compare(view.contentY, 0)
        mouseWheel(list, list.width / 2, list.height / 2, 0, -120)
        tryVerify(() => view.contentY > 0, 5000, "the wheel scrolls the recordings")
    }

    function test_sideBarFolderListHeights_data() {
        return [
            { tag: "none", count: 0 },
            { tag: "three", count: 3 },
            { tag: "nine", count: 9 },
        ]
    }

    function test_sideBarFolderListHeights(data) {
        const paths = []
        for (let i = 0; i < data.count; ++i)
            paths.push("/data/folder" + i)
        const bar = createTemporaryObject(sideBarComponent, testCase, { externalLogFoldersModel: paths })
        const list = findChild(bar, "externalLogsList")
        verify(Waits.windowPolished(bar), "the lists laid out their rows")
        if (data.count === 0)
            compare(list.height, findChild(list, "emptyState").implicitHeight)
        else
            compare(list.height, 
                    Math.min(data.count, 6) * list.rowHeight + (Math.min(data.count, 6) - 1) * 8)
        compare(findChild(list, "folderList").contentHeight > list.height, data.count > 6)
    }

    function test_sideBarSplitSeedsOnce() {
        const bar = createTemporaryObject(sideBarComponent, testCase, { showSignalPicker: false })
        const pane = findChild(bar, "signalsPane")
        compare(findChild(bar, "sidebarSplit").height, 801)
        compare(pane.seededHeight, 401)
        bar.height = 1016
        compare(pane.seededHeight, 401)
        bar.showSignalPicker = true
        tryCompare(pane, "height", 401)
    }

    function test_sideBarSectionsCollapse() {
        const bar = createTemporaryObject(sideBarComponent, testCase)
        const header = findChild(bar, "recordingsHeader")
        mouseClick(header)
        verify(!bar.logSessionsExpanded)
        verify(!findChild(bar, "archiveList").visible)
        mouseClick(findChild(bar, "signalsHeader"))
        verify(findChild(bar, "signalsPane").visible)
        mouseClick(header)
        verify(findChild(bar, "archiveList").visible)
    }

    function test_sideBarAddFolder_data() {
        return [
            { tag: "current folder", current: "run logs", selected: "" , expected: "run logs" },
            { tag: "highlighted sub-folder", current: "", selected: "run logs", expected: "run logs" },
        ]
    }

    function test_sideBarAddFolder(data) {
        const bar = createTemporaryObject(sideBarComponent, testCase)
        const requests = spy(bar, "addExternalLogFolderRequested")
        const dialog = findChild(bar, "folderDialog")
        // Real folders: the dialog does not move to one that does not exist.
        const folder = LoggingFixture.makeFolder("run logs")
        const parent = folder.substring(0, folder.lastIndexOf("/"))
        const url = path => "file://" + path.split("/").map(encodeURIComponent).join("/")
        dialog.currentFolder = url(data.current === "" ? parent : folder)
        mouseClick(findChild(bar, "addFolderButton"))
        tryVerify(() => dialog.visible)
        dialog.selectedFolder = data.selected === "" ? "" : url(folder)
        dialog.accept()
        compare(argsOf(requests), [[folder]])
        mouseClick(findChild(bar, "addFolderButton"))
        tryVerify(() => dialog.visible)
        dialog.reject()
        compare(requests.count, 1, "rejecting emits nothing")
    }

    // The folder chooser is the program's themed one: its accent, not the style's pink, and the
    // window behind it dimmed while it is open.
    function test_folderChooserIsThemed() {
        const bar = createTemporaryObject(sideBarComponent, testCase)
        const dialog = findChild(bar, "folderDialog")
        verify(!Qt.colorEqual(dialog.Material.accent, "#e91e63"))
        compare(dialog.Material.accent, TmUtils.Colors.accent)
        verify(dialog.selectFolder)
        mouseClick(findChild(bar, "addFolderButton"))
        tryCompare(dialog, "opened", true)
        verify(dialog.modal && dialog.dim)
        const dim = Array.from(dialog.parent.children).find(item => item.visible && item.color !== undefined
                                                            && Qt.colorEqual(item.color, TmUtils.Colors.dialogDim))
        verify(dim !== undefined, "the window behind is dimmed")
        dialog.reject()
        tryCompare(dialog, "visible", false)
    }

    function test_sideBarPassesFolderActions() {
        const bar = createTemporaryObject(sideBarComponent, testCase,
                                          { externalLogFoldersModel: ["/data/a", "/data/b"] })
        const selected = spy(bar, "externalPathSelected")
        const removal = spy(bar, "externalPathRemoveRequested")
        const list = findChild(bar, "externalLogsList")
        list.folderSelected("/data/b")
        list.folderRemoveRequested("/data/a")
        compare(argsOf(selected), [["/data/b"]])
        compare(argsOf(removal), [["/data/a"]])
    }
}
