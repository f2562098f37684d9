import QtQuick
import QtTest
import TestSupport
import Tandemix
import apps.session
import "SessionTestUtils.js" as Utils

// The signal list editor, its preview card and the discovery list on real models.
TestCase {
    id: testCase
    name: "SignalEditor"
    width: 900
    height: 700
    visible: true
    when: windowShown

    SignalListModel {
        id: signals
    }

    DiscoveryListModel {
        id: discovered
    }

    Component {
        id: editorComponent
        ComSignalsListView {
            width: 500
            height: 600
            signalListModel: signals
            currentPluginType: "Simulated"
            hasDataSignals: signals.signalCount > 0
            pendingImportPath: ""
        }
    }

    Component {
        id: previewComponent
        SignalPreviewPopup {}
    }

    Component {
        id: discoveryComponent
        ComDiscoveryListView {
            width: 500
            height: 400
            discoveryListModel: discovered
            currentPluginType: "MQTT"
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spyOn(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function init() {
        signals.clear()
        discovered.clear()
        discovered.filterText = ""
    }

    function fill(names) {
        for (const name of names)
            signals.addSignal(name, "d " + name, "V", 1, 0, 10)
    }

    function test_newSignalFormDefaults() {
        const editor = createTemporaryObject(editorComponent, testCase)
        verify(Waits.windowPolished(editor), "the editor laid out")
        verify(findChild(editor, "noSignalsLabel").visible)
        editor.openNew()
        verify(!findChild(editor, "noSignalsLabel").visible)
        compare(findChild(editor, "typeCombo").currentText, "Floating point")
        compare(findChild(editor, "minField").text, "0")
        compare(findChild(editor, "maxField").text, "100")
        compare(findChild(editor, "saveSignalButton").text, "Add")
        verify(!findChild(editor, "deleteSignalButton").visible)
        verify(findChild(editor, "nameField").activeFocus)
    }

    function test_saveEnableRuleAndNumbers_data() {
        return [
            { tag: "plain", name: "A", min: "1", max: "2", enabled: true, sentMin: 1, sentMax: 2 },
            { tag: "empty name", name: "", min: "1", max: "2", enabled: false },
            { tag: "blank name", name: " ", min: "1", max: "2", enabled: true, sentMin: 1, sentMax: 2 },
            { tag: "empty min", name: "A", min: "", max: "2", enabled: false },
            { tag: "min above max", name: "A", min: "5", max: "2", enabled: true, sentMin: 5, sentMax: 2 },
            { tag: "taken name", name: "Taken", min: "0", max: "1", enabled: false }
        ]
    }

    function test_saveEnableRuleAndNumbers(data) {
        fill(["Taken"])
        const editor = createTemporaryObject(editorComponent, testCase)
        verify(Waits.windowPolished(editor), "the editor laid out")
        const added = spyOn(editor, "addSignalRequested")
        editor.openNew()
        findChild(editor, "nameField").text = data.name
        findChild(editor, "minField").text = data.min
        findChild(editor, "maxField").text = data.max
        const save = findChild(editor, "saveSignalButton")
        compare(save.enabled, data.enabled)
        compare(findChild(editor, "nameTakenLabel").visible, data.tag === "taken name")
        if (!data.enabled)
            return
        save.clicked()
        compare(added.count, 1)
        compare(Utils.args(added, 0), [data.name, "", "", 1, data.sentMin, data.sentMax])
        verify(!editor.detailVisible)
    }

    // What is typed into "Min" stays as typed: a text that states a storable number is sent as that
    // number, any other keeps the save button off with the reason beside the field.
    function test_typedBoundsAreKeptOrRefused_data() {
        return [
            { tag: "a decimal", typed: "-2.5", sent: -2.5 },
            { tag: "an exponent", typed: "1e-7", sent: 1e-7 },
            { tag: "beyond a double", typed: "-1e400", reason: "Too large to store: the magnitude must stay below 1.8e308" },
            { tag: "a trailing letter", typed: "12a", reason: "Not a number: use digits, a point and an optional exponent such as 1e-3" },
            { tag: "letters", typed: "abc", reason: "Not a number: use digits, a point and an optional exponent such as 1e-3" },
            { tag: "nothing", typed: "", reason: "Enter a number" }
        ]
    }

    function test_typedBoundsAreKeptOrRefused(data) {
        const editor = createTemporaryObject(editorComponent, testCase)
        verify(Waits.windowPolished(editor), "the editor laid out")
        const added = spyOn(editor, "addSignalRequested")
        editor.openNew()
        findChild(editor, "nameField").text = "A"
        const min = findChild(editor, "minField")
        min.forceActiveFocus()
        min.selectAll()
        keyClick(Qt.Key_Delete)
        for (const c of data.typed)
            keyClick(c)
        compare(min.text, data.typed)
        const refusal = findChild(editor, "minRefusal")
        const save = findChild(editor, "saveSignalButton")
        if (data.reason) {
            verify(Waits.windowPolished(editor), "the editor laid out")
            verify(refusal.visible)
            compare(refusal.text, data.reason)
            verify(!save.enabled)
            return
        }
        verify(!refusal.visible)
        verify(save.enabled)
        save.clicked()
        compare(added.count, 1)
        compare(Utils.args(added, 0)[4], data.sent)
    }

    function test_num_data() {
        return [
            { tag: "trailing letters", text: "12abc", value: 12 },
            { tag: "exponent", text: "1e3", value: 1000 },
            { tag: "leading blanks", text: "   7", value: 7 },
            { tag: "negative", text: "-2.5", value: -2.5 },
            { tag: "infinity", text: "Infinity", value: 42 },
            { tag: "minus infinity", text: "-Infinity", value: 42 },
            { tag: "letters", text: "abc", value: 42 },
            { tag: "empty", text: "", value: 42 }
        ]
    }

    function test_num(data) {
        const editor = createTemporaryObject(editorComponent, testCase)
        verify(Waits.framesShown(editor, 1))
        compare(editor._num(data.text, 42), data.value)
    }

    function test_confirmationsQuoteTheForm() {
        fill(["X", "Y", "Z"])
        const editor = createTemporaryObject(editorComponent, testCase)
        verify(Waits.windowPolished(editor), "the editor laid out")
        const removed = spyOn(editor, "removeSignalRequested")
        editor.selectAt(1)
        findChild(editor, "nameField").text = "Y edited"
        findChild(editor, "deleteSignalButton").clicked()
        compare(findChild(editor, "deleteQuestion").text, "Remove \"Y edited\"?")
        findChild(editor, "confirmRemoveButton").clicked()
        compare(removed.signalArguments[0][0], 1)
        verify(!editor.detailVisible)

        verify(Waits.windowPolished(editor), "the editor laid out")
        mouseClick(findChild(editor, "removeAllButton"))
        compare(findChild(editor, "removeAllQuestion").text, "Remove all 3 signals?")
    }

    function test_removeAllQuestionCountsTheSignals_data() {
        return [
            { tag: "one", names: ["X"], question: "Remove all 1 signal?" },
            { tag: "two", names: ["X", "Y"], question: "Remove all 2 signals?" }
        ]
    }

    function test_removeAllQuestionCountsTheSignals(data) {
        fill(data.names)
        const editor = createTemporaryObject(editorComponent, testCase)
        verify(Waits.windowPolished(editor), "the editor laid out")
        mouseClick(findChild(editor, "removeAllButton"))
        compare(findChild(editor, "removeAllQuestion").text, data.question)
    }

    function test_contextMenuOffersDuplicateOnlyForSimulated_data() {
        return [
            { tag: "Simulated", type: "Simulated", duplicate: true },
            { tag: "other case", type: "simulated", duplicate: false },
            { tag: "MQTT", type: "MQTT", duplicate: false }
        ]
    }

    function test_contextMenuOffersDuplicateOnlyForSimulated(data) {
        fill(["A", "B"])
        const editor = createTemporaryObject(editorComponent, testCase, { currentPluginType: data.type })
        verify(Waits.windowPolished(editor), "the editor laid out")
        const duplicated = spyOn(editor, "duplicateSignalRequested")
        const list = findChild(editor, "signalList")
        const row = list.itemAtIndex(1)
        // Names come from devices and files: never read as mark-up.
        compare(findChild(row, "signalName").textFormat, Text.PlainText)
        mouseClick(row, 10, 10, Qt.RightButton)
        const menu = findChild(editor, "signalContextMenu")
        tryVerify(() => menu.opened)
        compare(editor._contextMenuIndex, 1)
        compare(editor.selectedIndex, -1)
        compare(menu.itemAt(1).visible, data.duplicate)
        compare(findChild(editor, "addSignalButton").visible, data.duplicate)
        if (data.duplicate) {
            menu.itemAt(1).triggered()
            compare(duplicated.signalArguments[0][0], 1)
        }
        menu.close()
    }

    function test_addressingRows_data() {
        return [
            { tag: "S7", type: "Simatic S7", signal: { "dataType": "int16", "db": 10, "byteOffset": 4, "bit": 2 },
              rows: ["Byte Offset 4", "Type int16", "DB 10", "Bit 2"], note: true },
            { tag: "UDP", type: "Udp", signal: { "dataType": "uint8", "byteOffset": 3 },
              rows: ["Byte Offset 3", "Type uint8"], note: true },
            { tag: "CAN factor", type: "CAN Bus", signal: { "dataType": "float64", "messageId": 256, "factor": 0.5 },
              rows: ["Type float64", "Message ID 256", "Factor / Offset 0.5 / 0"], note: true },
            { tag: "CAN offset", type: "CAN Bus", signal: { "dataType": "float64", "messageId": 256, "offset": 10 },
              rows: ["Type float64", "Message ID 256", "Factor / Offset 1 / 10"], note: true },
            { tag: "MQTT", type: "MQTT", signal: { "dataType": "float64", "topic": "a/<b>b</b>" },
              rows: ["Type float64", "Topic a/<b>b</b>"], note: true },
            { tag: "Audio File", type: "Audio File", signal: { "dataType": "float64", "byteOffset": 4 },
              rows: [], note: false }
        ]
    }

    function test_addressingRows(data) {
        const editor = createTemporaryObject(editorComponent, testCase, { currentPluginType: data.type })
        verify(Waits.windowPolished(editor), "the editor laid out")
        editor.selectedSignalData = Object.assign({ "name": "S" }, data.signal)
        const block = findChild(editor, "addressingBlock")
        compare(block.visible || false, false) // nothing selected yet: the form is closed
        editor.selectedIndex = 0
        compare(block.visible, data.rows.length > 0)
        if (!block.visible)
            return
        const shown = []
        for (let i = 0; i < block.children.length; ++i) {
            const row = block.children[i]
            if (row.visible && row.label !== undefined && row.value !== undefined)
                shown.push(row.label + " " + row.value)
        }
        compare(shown, data.rows)
        compare(findChild(editor, "addressingNote").visible, data.note)
        compare(findChild(editor, "addressingNote").text, "Edit addressing by re-importing the config file")
    }

    function test_previewCard() {
        const card = createTemporaryObject(previewComponent, testCase)
        const values = () => card.detailRows.map(row => row.value)
        compare(values(), ["", "—", "", "-", "-"])
        card.unit = "V"
        card.minValue = 0
        card.maxValue = 100
        compare(values(), ["", "V", "", "0", "100"])
        card.minValue = NaN
        compare(values()[3], "-")
    }

    // A row's card shows that row's signal while the pointer rests on the row and closes when it
    // leaves; the next row has its own.
    function test_restingOnARowShowsItsCard() {
        fill(["A", "B"])
        const editor = createTemporaryObject(editorComponent, testCase, { x: 300 })
        verify(Waits.windowPolished(editor), "the editor laid out")
        const list = findChild(editor, "signalList")
        const cardOf = row => findChild(row, "signalPreviewCard")
        for (const index of [1, 0]) {
            const row = list.itemAtIndex(index)
            mouseMove(row, row.width / 2, row.height / 2)
            tryVerify(() => cardOf(row) !== null && cardOf(row).opened, 5000, "the card of row " + index + " opened")
            compare(findChild(cardOf(row).contentItem, "previewTitle").text, ["A", "B"][index])
            compare(findChild(cardOf(row).contentItem, "previewValue_Description").text, "d " + ["A", "B"][index])
        }
        const first = list.itemAtIndex(0)
        mouseMove(editor, editor.width / 2, editor.height - 10)
        tryVerify(() => !cardOf(first).visible, 5000, "the card closed when the pointer left its row")
        verify(!cardOf(list.itemAtIndex(1)).visible)
    }

    function test_editorFollowsItsModel() {
        fill(["A", "B", "C"])
        const editor = createTemporaryObject(editorComponent, testCase)
        verify(Waits.windowPolished(editor), "the editor laid out")
        const updated = spyOn(editor, "updateSignalRequested")
        editor.selectAt(2)
        // Another list arrives (a file, a report, another interface): row 2 is no longer "C".
        signals.setSignalListFromVariant([{ "name": "P", "dataType": "float64" },
                                          { "name": "Q", "dataType": "float64" },
                                          { "name": "R", "dataType": "float64" }])
        compare(editor.selectedIndex, -1)
        verify(!editor.detailVisible)

        editor.selectAt(1)
        signals.removeSignalAt(0)
        compare(editor.selectedIndex, -1)

        // A list that still holds the same signal at that row keeps the selection; a saved rename
        // counts as its name.
        editor.selectAt(0)
        findChild(editor, "nameField").text = "Q2"
        findChild(editor, "saveSignalButton").clicked()
        compare(updated.count, 1)
        signals.updateSignalAt(0, "Q2", "", "", 1, 0, 1)
        signals.addSignal("S", "", "", 1, 0, 1)
        signals.removeSignalAt(2)
        compare(editor.selectedIndex, 0)
    }

    function test_discoveryList() {
        const view = createTemporaryObject(discoveryComponent, testCase)
        verify(Waits.windowPolished(view), "the list laid out")
        const committed = spyOn(view, "commitSelectedRequested")
        const item = (key, label) => ({ "key": key, "label": label, "preview": "p", "lastSeenMs": 1, "topic": key })
        discovered.upsertItem(item("t/1", "Temperature"))
        discovered.upsertItem(item("t/2", "Pressure"))
        discovered.upsertItem(item("t/3", "temp outside"))
        compare(findChild(view, "foundCount").text, "3 found")

        const filter = findChild(view, "filterField")
        mouseClick(filter)
        keyClick("T")
        keyClick("E")
        keyClick("M")
        compare(discovered.filterText, "TEM")
        compare(findChild(view, "foundCount").text, "2 found")

        mouseClick(findChild(view, "selectAllCheck"))
        compare(discovered.selectedCount, 2)
        mouseClick(filter)
        filter.selectAll()
        keyClick(Qt.Key_Delete)
        compare(discovered.itemCount, 3)
        compare(discovered.selectedCount, 2)
        discovered.filterText = "press"
        compare(filter.text, "press")
        discovered.setSelected(0, true)
        discovered.filterText = "outside"
        const add = findChild(view, "addSelectedButton")
        compare(add.text, "Add Selected (3)")
        mouseClick(add)
        compare(committed.count, 1)
        compare(committed.signalArguments[0][0].length, 3)

        discovered.removeByKeys(["t/1", "t/3"])
        compare(discovered.itemCount, 0)
        verify(findChild(view, "listeningNote").visible)
        // With no row left, "Select All" no longer stands ticked for the rows still to come.
        verify(!findChild(view, "selectAllCheck").checked)
    }

    function test_scrollBarKeepsClearOfTheUnits() {
        const editor = createTemporaryObject(editorComponent, testCase)
        verify(Waits.windowPolished(editor), "the editor laid out")
        const list = findChild(editor, "signalList")
        const bar = findChild(editor, "signalListScrollBar")
        verify(!bar.visible)

        const names = []
        for (let i = 0; i < 40; ++i)
            names.push("Signal " + i)
        fill(names)
        verify(Waits.windowPolished(editor), "the list laid out its rows")
        verify(list.contentHeight > list.height)
        verify(bar.visible)
        const unit = findChild(list.itemAtIndex(0), "signalUnit")
        verify(unit.visible)
        const unitRight = unit.mapToItem(list, unit.width, 0).x
        verify(unitRight <= bar.mapToItem(list, 0, 0).x, "the unit ends at " + unitRight + ", under the scroll bar")
    }

    // Name lookups follow every edit of the list, also with many signals.
    function test_nameCheckFollowsTheList() {
        const names = []
        for (let i = 0; i < 1000; ++i)
            names.push("S" + i)
        fill(names)
        const editor = createTemporaryObject(editorComponent, testCase)
        verify(Waits.windowPolished(editor), "the editor laid out")
        const nameField = findChild(editor, "nameField")
        editor.selectAt(5)
        verify(!editor.nameTaken)
        nameField.text = "S999"
        verify(editor.nameTaken)
        signals.removeSignalAt(999)
        verify(!editor.nameTaken)
        signals.updateSignalAt(0, "S999", "", "", 1, 0, 1)
        verify(editor.nameTaken)
        editor.openNew()
        nameField.text = "S5"
        verify(editor.nameTaken)
    }
}
