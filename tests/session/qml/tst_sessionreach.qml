import QtQuick
import QtQuick.Controls
import QtTest
import QtCore
import TestSupport
import Tandemix
import imports.utils 1.0 as TmUtils
import imports.commonstores 1.0 as TmStores
import apps.session
import "SessionTestUtils.js" as Utils

// The sessions page where the program's 1600 x 800 window puts it (right of the 60 px rail,
// between the 32 px menu bar and the 42 px status bar), against the real core: every control the
// user needs lies in the visible area, and what is typed into it is checked.
TestCase {
    id: testCase
    name: "SessionReach"
    width: 1600
    height: 800
    visible: true
    when: windowShown

    readonly property rect windowPageArea: Qt.rect(60, 32, 1540, 726)
    // Where the page stands in the window of the test on show; a test of another window size sets it.
    property rect pageArea: windowPageArea
    property int activeId: -1

    Component {
        id: pageComponent
        Item {
            property alias main: main
            x: testCase.pageArea.x
            y: testCase.pageArea.y
            width: testCase.pageArea.width
            height: testCase.pageArea.height
            Main {
                id: main
                anchors.fill: parent
            }
        }
    }

    function initTestCase() {
        TmUtils.WindowContext.updateDimensions(width, height)
        Backend.tryInitialize()
        verify(Backend.initialized)
    }

    function init() {
        Backend.disconnectAll()
        tryVerify(() => !Backend.anyComInterfaceIsBusy, 5000)
        Utils.deleteAllSessions(Backend, Mediator)
        activeId = newSession("Default")
        UiStateManager.activeSessionId = activeId
        UiStateManager.viewedSessionId = activeId
    }

    function cleanup() {
        pageArea = windowPageArea
        TmUtils.WindowContext.updateDimensions(width, height)
    }

    function newSession(name) {
        Backend.createSession(name)
        return Utils.sessionIdByName(Mediator, name)
    }

    function addInterface(sessionId, name, type, signalMaps) {
        verify(Backend.createComInterface(sessionId, name, type).isSuccess)
        if (signalMaps)
            Backend.saveInterfaceSignals(sessionId, name, signalMaps)
    }

    function createMain() {
        const page = createTemporaryObject(pageComponent, testCase)
        verify(page)
        verify(atRest(page.main), "the page did not come to rest")
        return page.main
    }

    // Whether the item shows with a size and keeps its place over two frames: layouts and
    // transitions have placed it. Frames are asked for, so a still scene draws too; a busy machine
    // only makes this take longer. The frames are counted on this thread (Waits.framesShown):
    // waitForRendering listens to frameSwapped, which the render thread emits, and its listener can
    // be written to by that thread after the wait returned and freed it, corrupting the heap.
    function atRest(item) {
        let last = ""
        let resting = 0
        for (let frame = 0; frame < 200 && resting < 2; ++frame) {
            verify(Waits.framesShown(item, 1), "no frame was shown")
            verify(Waits.windowPolished(item), "the window laid out")
            const box = JSON.stringify(sceneRect(item))
            resting = item.visible && item.width > 0 && item.height > 0 && box === last ? resting + 1 : 0
            last = box
        }
        return resting >= 2
    }

    function clickAtRest(item, what) {
        verify(atRest(item), what + " did not come to rest")
        mouseClick(item)
    }

    function child(parentItem, name) {
        const found = findChild(parentItem, name)
        verify(found, "no child " + name)
        return found
    }

    function sceneRect(item) {
        return item.mapToItem(testCase, 0, 0, item.width, item.height)
    }

    function inside(r, area) {
        return r.x >= area.x - 0.5 && r.y >= area.y - 0.5 && r.x + r.width <= area.x + area.width + 0.5
                && r.y + r.height <= area.y + area.height + 0.5
    }

    function overlaps(a, b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
    }

    // The item is shown whole: inside the page's area and inside every clipping item around it.
    function verifyInView(item, what) {
        verify(atRest(item), what + " is not shown")
        const r = sceneRect(item)
        verify(inside(r, pageArea), what + " lies outside the page: " + JSON.stringify(r))
        for (let p = item.parent; p; p = p.parent) {
            if (p.clip)
                verify(inside(r, sceneRect(p)), what + " is cut by " + (p.objectName || p) + ": " + JSON.stringify(r))
        }
    }

    function signalMap(name, extra) {
        return Object.assign({ "name": name, "dataType": "float64", "minValue": 0, "maxValue": 100 }, extra || {})
    }

    function test_signalFormButtonsInReach_data() {
        const s7 = { "dataType": "int16", "db": 10, "byteOffset": 4, "bit": 2 }
        return [
            { tag: "a signal of a session that is not active", type: "Simulated", active: false },
            { tag: "an S7 signal with addressing", type: "Simatic S7", active: true, extra: s7 },
            { tag: "a UDP signal with addressing", type: "Udp", active: true, extra: { "byteOffset": 3, "bit": 1 } },
            { tag: "a serial signal with addressing", type: "SerialPort", active: true, extra: { "byteOffset": 2 } },
            { tag: "an MQTT signal with addressing", type: "MQTT", active: true,
              extra: { "topic": "plant/line/temperature", "jsonPath": "$.value" } },
            { tag: "the first signal of an empty list", type: "Simulated", active: true, empty: true },
            { tag: "the delete confirmation", type: "Simatic S7", active: true, extra: s7, confirm: true }
        ]
    }

    function test_signalFormButtonsInReach(data) {
        let sessionId = activeId
        if (!data.active) {
            sessionId = newSession("Viewed")
            UiStateManager.viewedSessionId = sessionId
        }
        addInterface(sessionId, "If", data.type,
                     data.empty ? [] : [signalMap("First", data.extra), signalMap("Second", data.extra)])
        const main = createMain()
        const store = main.sessionDetailsStore.comInterfaceConfigStore
        compare(store.currentInstanceName, "If")
        if (data.empty)
            store.removeAllSignals()
        const editor = child(main, "signalListView")
        if (data.empty)
            editor.openNew()
        else
            editor.selectAt(0)
        if (data.confirm)
            clickAtRest(child(editor, "deleteSignalButton"), "the delete button")

        const names = data.confirm ? ["confirmRemoveButton"]
                                   : data.empty ? ["saveSignalButton", "cancelSignalButton"]
                                                : ["saveSignalButton", "deleteSignalButton", "cancelSignalButton"]
        const blockers = ["activationAlert", "signalHintAlert", "connectButton"]
        for (const name of names) {
            const button = child(editor, name)
            verifyInView(button, name)
            for (const blocker of blockers) {
                const other = child(main, blocker)
                verify(!other.visible || !overlaps(sceneRect(button), sceneRect(other)),
                       name + " lies under " + blocker)
            }
        }

        // The addressing at the foot of the form scrolls wholly into view, its last row included.
        if (data.extra && !data.confirm) {
            const block = child(editor, "addressingBlock")
            verify(block.visible)
            const scroll = child(editor, "signalFieldScroll")
            const flick = scroll.contentItem
            flick.contentY = Math.max(0, flick.contentHeight - flick.height)
            let lastRow = null
            for (let i = 0; i < block.children.length; ++i) {
                if (block.children[i].visible && block.children[i].height > 0)
                    lastRow = block.children[i]
            }
            verifyInView(lastRow, "the last addressing row")
        }

        // Escape answers like the Cancel on show: the confirmation first, then the form.
        keyClick(Qt.Key_Escape)
        if (data.confirm) {
            verify(!editor.confirmingDelete)
            verify(editor.detailVisible)
            keyClick(Qt.Key_Escape)
        }
        verify(!editor.detailVisible)
    }

    function test_aLongSessionNameGivesWay() {
        const name = "N".repeat(300)
        const id = newSession(name)
        addInterface(id, "Demo", "Simulated")
        UiStateManager.viewedSessionId = id
        const main = createMain()
        const label = child(main, "sessionNameLabel")
        compare(label.text, name)
        verify(label.truncated)
        for (const control of ["editButton", "comTab", "loggingTab"])
            verifyInView(child(main, control), control)
        clickAtRest(child(main, "loggingTab"), "the logging tab")
        tryVerify(() => child(main, "loggingConfigPanel").visible)
    }

    function test_logFolderTakesOnlyAbsoluteFolders_data() {
        return [
            { tag: "relative text with markup", text: "rel dir <b>x</b>", taken: false,
              reason: "the log folder must be an absolute path" },
            { tag: "a file", text: "/etc/passwd", taken: false, reason: "it is a file, not a folder." },
            { tag: "a folder under a file", text: "/etc/passwd/logs/today", taken: false,
              reason: "it lies under the file /etc/passwd." },
            { tag: "a folder that takes no entries", text: "/proc/self", taken: false,
              reason: "no folder can be made in /proc/self." },
            { tag: "a missing folder under one that takes entries", text: "/tmp/tandemix new/logs", taken: true,
              stored: "/tmp/tandemix new/logs" },
            { tag: "an absolute folder", text: "/tmp/tandemix test logs", taken: true, stored: "/tmp/tandemix test logs" },
            { tag: "surrounding blanks", text: "  /tmp/logs  ", taken: true, stored: "/tmp/logs" },
            { tag: "an emptied field", text: "", taken: true, stored: "" }
        ]
    }

    function test_logFolderTakesOnlyAbsoluteFolders(data) {
        addInterface(activeId, "Demo", "Simulated")
        const main = createMain()
        clickAtRest(child(main, "loggingTab"), "the logging tab")
        const field = child(main, "logRootField")
        tryVerify(() => field.visible)
        const defaultFolder = Backend.defaultLogPath()
        // A folder of its own first, so that an emptied field has something to clear.
        field.text = "/tmp/earlier"
        field.editingFinished()
        compare(SessionDetailsManager.getLoggingConfig().filePath, "/tmp/earlier")

        field.text = data.text
        field.editingFinished()
        const refusal = child(main, "logRootRefusal")
        compare(refusal.visible, !data.taken)
        if (!data.taken) {
            verify(refusal.text.indexOf(data.text) >= 0)
            verify(refusal.text.indexOf(data.reason) >= 0, refusal.text)
            compare(refusal.textFormat, Text.PlainText)
            compare(field.text, data.text)
            compare(SessionDetailsManager.getLoggingConfig().filePath, "/tmp/earlier")
            compare(main.loggingStore.fileLogPath, "/tmp/earlier")
            return
        }
        compare(SessionDetailsManager.getLoggingConfig().filePath, data.stored)
        const shown = data.stored !== "" ? data.stored : defaultFolder
        compare(main.loggingStore.fileLogPath, shown)
        compare(field.text, shown)
    }

    function test_addRowOpensUnselected() {
        addInterface(activeId, "Demo", "Simulated")
        const main = createMain()
        const details = main.sessionDetailsStore
        // The type list arrives after the box was made, as at every start.
        details.comInterfaceNames = []
        details.loadAvailablePluginTypes()
        verify(details.comInterfaceNames.length > 0)
        clickAtRest(child(main, "addInterfaceButton"), "the add button")
        const box = child(main, "interfaceTypeBox")
        compare(box.currentIndex, -1)
        compare(box.displayText, "Select COM type...")
        compare(child(main, "interfaceNameField").text, "")
        verify(!child(main, "acceptInterfaceButton").enabled)
    }

    // The heading beside the "+" opens the add row too; the proposed name is replaced by what is
    // typed, not run on.
    function test_addRowFromTheHeadingReplacesTheProposedName() {
        const main = createMain()
        main.sessionDetailsStore.loadAvailablePluginTypes()
        clickAtRest(child(main, "addInterfaceHeading"), "the heading")
        const box = child(main, "interfaceTypeBox")
        tryVerify(() => box.visible)
        box.currentIndex = box.find("Udp")
        const field = child(main, "interfaceNameField")
        compare(field.text, "Udp")
        clickAtRest(field, "the name field")
        tryVerify(() => field.activeFocus && field.selectedText === "Udp")
        for (const c of "MyUdp")
            keyClick(c)
        compare(field.text, "MyUdp")
        // Return accepts the name as the check button does.
        keyClick(Qt.Key_Return)
        tryCompare(SessionDetailsManager, "comInstanceNames", ["MyUdp"])
        verify(!box.visible)
    }

    // Once the add row or the heading has gone, the tab strip stands where it stood before, just
    // right of the "+", with its first tab at its start.
    function test_tabStripReturnsBesideThePlus_data() {
        return [
            { tag: "the first interface added from the heading", interfaces: [], add: "Simulated" },
            { tag: "another interface added", interfaces: ["Demo"], add: "Udp" },
            { tag: "the add row cancelled", interfaces: ["Demo"], add: "" }
        ]
    }

    function test_tabStripReturnsBesideThePlus(data) {
        for (const name of data.interfaces)
            addInterface(activeId, name, "Simulated")
        const main = createMain()
        main.sessionDetailsStore.loadAvailablePluginTypes()
        const plus = child(main, "addInterfaceButton")
        clickAtRest(plus, "the add button")
        const box = child(main, "interfaceTypeBox")
        tryVerify(() => box.visible)
        if (data.add !== "") {
            box.currentIndex = box.find(data.add)
            clickAtRest(child(main, "acceptInterfaceButton"), "the accept button")
        } else {
            clickAtRest(child(main, "cancelInterfaceButton"), "the cancel button")
        }
        const holder = child(main, "interfaceTabsHolder")
        verify(atRest(holder), "the tab strip did not come to rest")
        verify(plus.visible)
        const strip = sceneRect(holder)
        const plusBox = sceneRect(plus)
        // The strip keeps its 24 px margin and the row's 2 px spacing from the "+", no more.
        compare(Math.round(strip.x - (plusBox.x + plusBox.width)), 26)
        const first = child(main, "interfaceTab_" + (data.interfaces.length > 0 ? data.interfaces[0] : data.add))
        compare(Math.round(sceneRect(first).x), Math.round(strip.x))
    }

    // "Set as Active Session" from a row's menu shows that session and highlights its row.
    function test_setAsActiveHighlightsTheRow() {
        const other = newSession("Other")
        const main = createMain()
        const list = child(main, "sessionList")
        const rowOf = (sessionId) => {
            for (let i = 0; i < list.count; ++i) {
                if (main.sessionListStore.sessionsModel.get(i).sessionId === sessionId)
                    return i
            }
            return -1
        }
        tryCompare(list, "currentIndex", rowOf(activeId))
        const row = list.itemAtIndex(rowOf(other))
        verify(atRest(row), "the row did not come to rest")
        mouseClick(row, row.width / 2, row.height / 2, Qt.RightButton)
        const menu = Array.from(child(main, "sessionListView").resources).find(o => o instanceof Menu)
        verify(menu, "the row menu")
        tryVerify(() => menu.opened)
        compare(menu.itemAt(0).text, "Set as Active Session")
        mouseClick(menu.itemAt(0))
        tryCompare(UiStateManager, "activeSessionId", other)
        compare(main.sessionDetailsStore.viewedSessionId, other)
        compare(main.sessionListStore.selectedSessionId, other)
        compare(list.currentIndex, rowOf(other))
        verify(list.itemAtIndex(rowOf(other)).currentItem)
        verify(!list.itemAtIndex(rowOf(activeId)).currentItem)
    }

    // What a form says when it does not take a text, and that it takes a blank-padded one. A refused
    // text stores nothing and the field shows its value again.
    function test_formsSayWhyTheyRefuse_data() {
        return [
            { tag: "a blank-padded port", type: "MQTT", field: "numberField_port", configKey: "port",
              text: " 2000 ", stored: 2000 },
            { tag: "an IP address with letters", type: "Simatic S7", field: "textField_ipAddress",
              configKey: "ipAddress", text: "999.abc", stored: undefined, shown: "192.168.0.1",
              refusal: "\"999.abc\" was not taken: enter an IPv4 address" },
            { tag: "an IP address beyond 255", type: "Simatic S7", field: "textField_ipAddress",
              configKey: "ipAddress", text: "10.0.0.256", stored: undefined, shown: "192.168.0.1",
              refusal: "\"10.0.0.256\" was not taken: enter an IPv4 address" },
            { tag: "a blank-padded IP address", type: "Simatic S7", field: "textField_ipAddress",
              configKey: "ipAddress", text: " 10.0.0.5 ", stored: "10.0.0.5" },
            { tag: "an empty sender filter", type: "Udp", field: "textField_senderFilter",
              configKey: "senderFilter", text: "", stored: "" },
            { tag: "a session name of two letters", rename: true, text: " ab ",
              refusal: "A session name needs at least 3 characters" }
        ]
    }

    function test_formsSayWhyTheyRefuse(data) {
        if (data.rename) {
            const main = createMain()
            clickAtRest(child(main, "editButton"), "the rename button")
            const nameField = child(main, "sessionNameTextField")
            tryVerify(() => nameField.activeFocus)
            nameField.selectAll()
            for (const c of data.text)
                keyClick(c)
            keyClick(Qt.Key_Return)
            verify(nameField.visible, "the rename stays open")
            const refusal = child(main, "renameRefusal")
            verifyInView(refusal, "the reason")
            compare(refusal.text, data.refusal)
            compare(Utils.sessionIdByName(Mediator, "Default"), activeId)
            return
        }
        addInterface(activeId, "Device", data.type)
        const main = createMain()
        const field = child(main, data.field)
        const input = field.contentItem instanceof TextInput ? field.contentItem : field
        input.forceActiveFocus()
        input.selectAll()
        for (const c of data.text)
            keyClick(c)
        if (data.text === "")
            keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Return)
        compare(SessionDetailsManager.getInterfaceConfig("Device")[data.configKey], data.stored)
        const refusal = findChild(main, data.field.replace(/^[a-z]+Field/, (kind) =>
                                                           kind === "numberField" ? "numberRefusal" : "textRefusal"))
        if (!data.refusal) {
            verify(!refusal || !refusal.visible, refusal ? refusal.text : "")
            return
        }
        verifyInView(refusal, "the reason")
        verify(refusal.text.indexOf(data.refusal) === 0, refusal.text)
        tryCompare(input, "text", data.shown)
        // The reason stays when the field loses the focus, until a text is taken.
        main.forceActiveFocus()
        verify(!input.activeFocus)
        verify(refusal.visible)
    }

    // The fields' scroll bar covers no button of a field, once the form is taller than its room.
    function test_fieldScrollBarCoversNoButton() {
        const fields = createTemporaryQmlObject("import apps.session; ComConfigListView { width: 700; height: 120; "
                                                + "configValues: ({}); configFields: [] }", testCase)
        fields.configFields = Backend.getConfigFieldsAsVariant("Audio File")
        const browse = child(fields, "browseButton_audioFile")
        const bar = child(fields, "fieldsScrollBar")
        const list = child(fields, "fieldsListView")
        verify(atRest(browse))
        verify(list.contentHeight > list.height, "the form fits its room: nothing to scroll")
        verify(!overlaps(sceneRect(browse), sceneRect(bar)), "the scroll bar covers Browse")
        verify(sceneRect(browse).x + browse.width <= sceneRect(fields).x + fields.width + 0.5)
    }

    // A serial interface's form at the window sizes the program is used at: where the fields outgrow
    // their room, the scroll bar shows before anything is touched, and the form scrolls down to its
    // last row, the Delimiter.
    function test_serialFormReachesItsLastRow_data() {
        return [
            { tag: "1600 x 800", window: [1600, 800], area: Qt.rect(60, 32, 1540, 726) },
            { tag: "1280 x 720", window: [1280, 720], area: Qt.rect(60, 32, 1220, 646) }
        ]
    }

    function test_serialFormReachesItsLastRow(data) {
        pageArea = data.area
        TmUtils.WindowContext.updateDimensions(data.window[0], data.window[1])
        addInterface(activeId, "Line", "SerialPort")
        const main = createMain()
        const fields = child(main, "configFieldsListView")
        const list = child(fields, "fieldsListView")
        const bar = child(fields, "fieldsScrollBar")
        const delimiter = child(main, "comboBox_delimiter")
        verify(atRest(delimiter), "the Delimiter row is not laid out")
        if (list.contentHeight > list.height + 0.5) {
            // The pointer passes over the form and its bar on its way, as the user's does.
            const r = sceneRect(bar)
            mouseMove(testCase, r.x + r.width / 2, r.y + r.height / 2)
            mouseMove(testCase, r.x - 100, r.y + r.height / 2)
            verify(bar.visible && (bar.policy === ScrollBar.AlwaysOn || bar.active),
                   "the scroll bar fades out while there is more form than room")
            verifyInView(bar, "the scroll bar")
            list.positionViewAtEnd()
        }
        verifyInView(delimiter, "the Delimiter row")
    }

    // The file choosers open in the user's home folder, not in the program's working folder.
    function test_fileChoosersOpenAtHome() {
        addInterface(activeId, "Player", "Audio File")
        const main = createMain()
        const home = String(StandardPaths.standardLocations(StandardPaths.HomeLocation)[0])
        verify(home.indexOf("file://") === 0, home)
        compare(String(child(main, "signalFileDialog").currentFolder), home)
        tryVerify(() => findChild(main, "pathField_audioFile") !== null, 5000, "the audio file's field")
        const row = findChild(main, "pathField_audioFile").parent.parent
        const chooser = Array.from(row.resources).find(o => o.objectName === "fileDialog_audioFile")
        verify(chooser, "the audio file's chooser")
        compare(String(chooser.currentFolder), home)
    }

    function test_numberFieldsRefuseOutOfRangeInput_data() {
        return [
            { tag: "a minus below the minimum", text: "-5", taken: false },
            { tag: "above the maximum", text: "70000", taken: false },
            { tag: "within the range", text: "8883", taken: true },
            { tag: "letters", text: "abc", taken: false },
            { tag: "a trailing letter", text: "12a", taken: false },
            { tag: "a fraction", text: "1.5", taken: false },
            { tag: "more digits than an int", text: "99999999999", taken: false }
        ]
    }

    function test_numberFieldsRefuseOutOfRangeInput(data) {
        addInterface(activeId, "Broker", "MQTT")
        const main = createMain()
        const port = child(main, "numberField_port")
        // Ports read as plain digits.
        compare(port.displayText, "1883")
        compare(port.contentItem.text, "1883")
        const fields = child(main, "configFieldsListView")
        const reported = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: \"fieldUpdated\" }", testCase)
        reported.target = fields

        port.contentItem.forceActiveFocus()
        port.contentItem.selectAll()
        for (const c of data.text)
            keyClick(c)
        compare(port.contentItem.text, data.text)
        keyClick(Qt.Key_Return)
        const refusal = child(main, "numberRefusal_port")
        if (data.taken) {
            compare(reported.count, 1)
            compare(reported.signalArguments[0][1], Number(data.text))
            verify(!refusal.visible)
            compare(SessionDetailsManager.getInterfaceConfig("Broker").port, Number(data.text))
            return
        }
        compare(reported.count, 0)
        verify(refusal.visible)
        verify(refusal.text.indexOf(data.text) >= 0)
        verify(refusal.text.indexOf("1 to 65535") >= 0)
        tryCompare(port.contentItem, "text", "1883")
        compare(port.value, 1883)
        verify(SessionDetailsManager.getInterfaceConfig("Broker").port !== Number(data.text))
    }

    function test_statusBarListsTheActiveSession() {
        addInterface(activeId, "Demo", "Simulated")
        const other = newSession("Other")
        addInterface(other, "Elsewhere", "Simulated")
        addInterface(other, "Far", "Simulated")
        UiStateManager.viewedSessionId = other
        const main = createMain()
        compare(main.sessionViewState.currentInstanceName, "Elsewhere")
        const model = TmStores.ComInterfacesStore.activeSessionInterfacesModel
        const names = () => {
            const list = []
            for (let i = 0; i < model.rowCount(); ++i)
                list.push(model.data(model.index(i, 0), 257))
            return list
        }
        compare(names(), ["Demo"])
        UiStateManager.activeSessionId = other
        compare(names(), ["Elsewhere", "Far"])
        UiStateManager.activeSessionId = -1
        compare(names(), [])
    }

    function test_pagerAndTabsStayClear() {
        Utils.createSessions(Backend, Mediator, "Paged", 25)
        for (let i = 1; i <= 12; ++i)
            addInterface(activeId, "Interface " + i, "Simulated")
        const main = createMain()
        const list = child(main, "sessionListView")
        for (const control of ["prevPageButton", "pageLabel", "nextPageButton", "pageSizeChoice"])
            verifyInView(child(list, control), control)

        // Tabs flicked to the left end at the bar's edge, not under the "+".
        const tabs = child(main, "interfaceTabs")
        verify(tabs.contentWidth > tabs.width)
        tabs.contentItem.contentX = tabs.contentWidth - tabs.width
        const first = child(main, "interfaceTab_Interface 1")
        verify(sceneRect(first).x < sceneRect(tabs).x)
        verify(child(main, "interfaceTabsHolder").clip)
        const plus = child(main, "addInterfaceButton")
        verify(sceneRect(plus).x + plus.width <= sceneRect(tabs).x)
    }

    // The tabs on show lie side by side, none over another, and the current one stands whole in the
    // bar's visible part.
    function verifyTabsSideBySide(main, count) {
        const holder = child(main, "interfaceTabsHolder")
        const tabs = child(main, "interfaceTabs")
        tryVerify(() => tabs.count === count, 5000, "one tab per interface")
        verify(atRest(tabs.currentItem), "the current tab is not shown")
        const shown = []
        for (let i = 0; i < tabs.count; ++i) {
            const tab = tabs.itemAt(i)
            const r = sceneRect(tab)
            if (tab.visible && overlaps(r, sceneRect(holder)))
                shown.push({ index: i, rect: r })
        }
        verify(shown.length >= Math.min(2, count), "tabs on show: " + shown.length)
        for (let a = 0; a < shown.length; ++a) {
            for (let b = a + 1; b < shown.length; ++b)
                verify(!overlaps(shown[a].rect, shown[b].rect),
                       "tab " + shown[a].index + " lies over tab " + shown[b].index + ": "
                       + JSON.stringify(shown[a].rect) + " " + JSON.stringify(shown[b].rect))
        }
        if (!inside(sceneRect(tabs.currentItem), sceneRect(holder))) {
            const v = tabs.contentItem
            console.log("DBG before", v.contentX, v.originX, v.contentWidth, v.width, tabs.currentIndex, v.currentIndex, tabs.currentItem.x, v.highlightRangeMode)
            tabs.revealCurrentTab()
            console.log("DBG after", v.contentX, v.originX, v.contentWidth, v.width, tabs.currentIndex, v.currentIndex, tabs.currentItem.x)
        }
        tryVerify(() => inside(sceneRect(tabs.currentItem), sceneRect(holder)), 5000,
                  "the current tab is out of view: " + JSON.stringify(sceneRect(tabs.currentItem)))
        verifyInView(tabs.currentItem, "the current tab")
    }

    function addInterfaceThroughThePage(main, name) {
        clickAtRest(child(main, "addInterfaceButton"), "the add button")
        const box = child(main, "interfaceTypeBox")
        box.currentIndex = box.find("Simulated")
        const field = child(main, "interfaceNameField")
        field.text = name
        clickAtRest(child(main, "acceptInterfaceButton"), "the accept button")
    }

    function test_tenInterfacesTabsStandSideBySide() {
        const main = createMain()
        // The type list arrives once the core has its plug-ins, as at every start.
        main.sessionDetailsStore.loadAvailablePluginTypes()
        const tabs = child(main, "interfaceTabs")
        // Numbered with two digits, so that the tabs, in name order, are in the order of adding.
        for (let i = 1; i <= 10; ++i) {
            const name = "Interface " + String(i).padStart(2, "0")
            addInterfaceThroughThePage(main, name)
            tryCompare(main.sessionDetailsStore.comInterfaceConfigStore, "currentInstanceName", name, 5000)
            tryCompare(tabs, "currentIndex", i - 1)
            verifyTabsSideBySide(main, i)
        }

        // The wheel reaches the hidden tabs at the start and back at the end.
        const view = tabs.contentItem
        verify(view.contentWidth > view.width)
        const first = tabs.itemAt(0)
        verify(!inside(sceneRect(first), sceneRect(child(main, "interfaceTabsHolder"))))
        for (let turn = 0; turn < 20 && view.contentX > view.originX; ++turn)
            mouseWheel(tabs, tabs.width / 2, tabs.height / 2, 0, 120)
        tryVerify(() => inside(sceneRect(first), sceneRect(child(main, "interfaceTabsHolder"))), 5000,
                  "the wheel did not bring back the first tab")
        const atStart = view.contentX
        mouseWheel(tabs, tabs.width / 2, tabs.height / 2, 0, -120)
        tryVerify(() => view.contentX > atStart, 5000, "the wheel did not scroll towards the end")

        // A drag to the left brings in the tabs beyond the right edge.
        verify(atRest(tabs.itemAt(0)))
        const beforeDrag = view.contentX
        const current = tabs.currentIndex
        const y = tabs.height / 2
        mousePress(tabs, tabs.width - 40, y)
        for (let step = 1; step <= 10; ++step)
            mouseMove(tabs, tabs.width - 40 - step * 40, y)
        mouseRelease(tabs, tabs.width - 440, y)
        tryVerify(() => !view.moving && view.contentX > beforeDrag + 100, 5000,
                  "the drag moved the tabs from " + beforeDrag + " to " + view.contentX)
        compare(tabs.currentIndex, current)
    }

    function test_twelveInterfacesAtStartShowTheCurrentTab() {
        for (let i = 1; i <= 12; ++i)
            addInterface(activeId, "Interface " + String(i).padStart(2, "0"), "Simulated")
        const main = createMain()
        verifyTabsSideBySide(main, 12)
        // The last tab, reached with the wheel and clicked, becomes current and stays in view.
        const tabs = child(main, "interfaceTabs")
        const holder = child(main, "interfaceTabsHolder")
        const last = tabs.itemAt(11)
        for (let turn = 0; turn < 20 && !inside(sceneRect(last), sceneRect(holder)); ++turn) {
            mouseWheel(tabs, tabs.width / 2, tabs.height / 2, 0, -120)
            verify(atRest(last))
        }
        clickAtRest(last, "the last tab")
        tryCompare(main.sessionDetailsStore.comInterfaceConfigStore, "currentInstanceName", "Interface 12", 5000)
        compare(tabs.currentIndex, 11)
        verifyTabsSideBySide(main, 12)
    }

    // The cross on the current tab asks first, naming what goes; only OK removes the interface with
    // its stored signal list.
    function test_removingAnInterfaceAsksFirst() {
        addInterface(activeId, "Line %2", "Simulated", [signalMap("First"), signalMap("Second")])
        addInterface(activeId, "Spare", "Udp", [])
        const main = createMain()
        const dialog = child(main, "confirmRemoveInterfaceDialog")
        const tabs = child(main, "interfaceTabs")
        const expected = [
            { name: "Line %2", text: "Interface \"Line %2\" is removed from session \"Default\" with its configuration "
                                     + "and its signal list of 2 signals. Recordings made with it stay." },
            { name: "Spare", text: "Interface \"Spare\" is removed from session \"Default\" with its configuration "
                                   + "and its empty signal list. Recordings made with it stay." }
        ]
        for (const entry of expected) {
            const tab = child(main, "interfaceTab_" + entry.name)
            tabs.currentIndex = tab.index
            const cross = child(tab, "removeButton")
            tryVerify(() => cross.visible)
            clickAtRest(cross, "the remove cross")
            tryVerify(() => dialog.opened)
            compare(dialog.title, "Remove Interface")
            compare(JSON.stringify(dialog.contentChildren[0].text), JSON.stringify("Are you sure you want to remove this interface?\n\n" + entry.text))
            verifyInView(dialog.contentItem, "the removal question")
            // Cancel and Escape keep the interface and its signals.
            dialog.reject()
            tryVerify(() => !dialog.visible)
            verify(SessionDetailsManager.comInstanceNames.indexOf(entry.name) >= 0)
            clickAtRest(cross, "the remove cross")
            tryVerify(() => dialog.opened)
            keyClick(Qt.Key_Escape)
            tryVerify(() => !dialog.visible)
            verify(SessionDetailsManager.comInstanceNames.indexOf(entry.name) >= 0)
        }
        compare(Utils.storedSignalNames(Backend, activeId, "Line %2"), ["First", "Second"])

        tabs.currentIndex = 0
        clickAtRest(child(child(main, "interfaceTab_Line %2"), "removeButton"), "the remove cross")
        tryVerify(() => dialog.opened)
        dialog.accept()
        tryCompare(SessionDetailsManager, "comInstanceNames", ["Spare"])
        compare(Utils.storedSignalNames(Backend, activeId, "Line %2"), [])
    }

    // A name of 300 characters neither widens a dialog nor loses its end; Escape closes the switch
    // dialog as Cancel does.
    function test_longNamesKeepDialogsNarrow() {
        // The text's width never feeds back into the dialog's, and so not into the text's again.
        failOnWarning(/loop/i)
        const longName = "Start" + "N".repeat(290) + "End"
        Backend.createSession(longName)
        const longId = Utils.sessionIdByName(Mediator, longName)
        addInterface(longId, "Demo", "Simulated", Backend.getDefaultSignals("Simulated"))
        UiStateManager.activeSessionId = longId
        UiStateManager.viewedSessionId = longId
        const main = createMain()
        const store = main.sessionDetailsStore.comInterfaceConfigStore
        tryVerify(() => store.canConnect, 5000)
        store.connectInterface()
        tryVerify(() => store.canDisconnect, 5000)

        const verifyNarrow = (dialog) => {
            tryVerify(() => dialog.opened)
            verify(atRest(dialog.contentItem))
            verify(dialog.width <= 600, "the dialog is " + dialog.width + " px wide")
            const label = child(dialog.contentChildren[0], "dialogText")
            verify(label.text.indexOf("\"Start") >= 0 && label.text.indexOf("End\"") >= 0, label.text)
            verify(label.text.indexOf("\u2026") >= 0, label.text)
            verifyInView(label, "the dialog's text")
        }
        const switchDialog = child(main, "confirmSwitchDialog")
        main.requestSetActiveSession(activeId)
        verifyNarrow(switchDialog)
        keyClick(Qt.Key_Escape)
        tryVerify(() => !switchDialog.visible)
        compare(main._pendingActiveSessionId, -1)
        compare(UiStateManager.activeSessionId, longId)
        verify(Backend.anyComInterfaceIsBusy)

        Backend.disconnectAll()
        tryVerify(() => !Backend.anyComInterfaceIsBusy, 5000)
        const deleteDialog = child(main, "confirmDeleteActiveSessionDialog")
        main._requestSessionDelete(longId)
        verifyNarrow(deleteDialog)
        deleteDialog.reject()
        tryVerify(() => !deleteDialog.visible)
        compare(Utils.sessionIdByName(Mediator, longName), longId)
    }

    // A name that fits is shown whole, not cut by a pixel lost in rounding.
    function test_aShortSessionNameIsShownWhole_data() {
        return [
            { tag: "a default name", name: "Dec 14, 2026 20:19" },
            { tag: "one letter", name: "W" },
            { tag: "digits", name: "Session 1234567" }
        ]
    }

    function test_aShortSessionNameIsShownWhole(data) {
        const id = newSession(data.name)
        UiStateManager.viewedSessionId = id
        const main = createMain()
        const label = child(main, "sessionNameLabel")
        tryCompare(label, "text", data.name)
        verify(atRest(label))
        verify(!label.truncated, "\"" + data.name + "\" is cut at " + label.width + " px")
    }

    // Whatever the plug-in's way to a signal list, the notice of an empty list names the guide, whole
    // and inside the page.
    function test_emptySignalListNoticeNamesTheGuide_data() {
        const guide = " Signal lists are explained in docs/signal-lists.md."
        return [
            { tag: "from a file", type: "Simatic S7", text: "Load or add at least one signal to connect." + guide },
            { tag: "discovered", type: "MQTT", text: "Discover at least one signal to connect." + guide },
            { tag: "from the device", type: "SerialPort",
              text: "Press Connect and the signal list is read from the device. Loading a file is optional — it adds units and ranges." + guide },
            { tag: "from the audio file", type: "Audio File", text: "Press Connect and the signal list is made from the audio file.",
              noFile: true },
        ]
    }

    function test_emptySignalListNoticeNamesTheGuide(data) {
        addInterface(activeId, "Empty", data.type)
        const main = createMain()
        const hint = child(main, "signalHintAlert")
        tryVerify(() => hint.visible)
        compare(hint.text, data.text)
        verifyInView(hint, "the notice")
        // Only a page whose plug-in reads signal-list files offers to load one.
        compare(child(main, "loadConfigButton").visible, !data.noFile && data.type !== "MQTT")
        compare(hint.actionButton.text === "", !!data.noFile || data.type === "MQTT")
    }

    function test_warningHintShowsAWarningSign() {
        addInterface(activeId, "Plc", "Simatic S7")
        const main = createMain()
        const hint = child(main, "signalHintAlert")
        verify(hint.visible)
        compare(hint.text, "Load or add at least one signal to connect. Signal lists are explained in docs/signal-lists.md.")
        compare(hint.icon, TmUtils.Icons.warning)
    }
}
