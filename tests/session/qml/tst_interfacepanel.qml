import QtQuick
import QtTest
import TestSupport
import Tandemix
import imports.utils 1.0 as TmUtils
import imports.commonstores 1.0 as TmStores
import QtQuick.Controls
import QtQuick.Controls.Material
import apps.session
import SessionTest
import "SessionTestUtils.js" as Utils

// The COM page of the sessions page against the real core with the simulated plug-in.
TestCase {
    id: testCase
    name: "InterfacePanel"
    width: 1400
    height: 900
    visible: true
    when: windowShown

    property int activeId: -1

    StoredSessions {
        id: stored
    }

    Component {
        id: mainComponent
        Main {
            width: testCase.width
            height: testCase.height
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
        Backend.createSession("Default")
        activeId = Utils.sessionIdByName(Mediator, "Default")
        verify(Backend.createComInterface(activeId, "Demo", "Simulated").isSuccess)
        UiStateManager.activeSessionId = activeId
        UiStateManager.viewedSessionId = activeId
        TmStores.ConsoleContextStore.close()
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

    function fileUrl(name) {
        return Qt.resolvedUrl("data/" + name)
    }

    function test_addingTheSameTypeTwice() {
        const main = createMain()
        for (let i = 0; i < 2; ++i) {
            mouseClick(child(main, "addInterfaceButton"))
            const box = child(main, "interfaceTypeBox")
            box.currentIndex = box.find("Simulated")
            // The form has just been laid out anew; its buttons are reached directly.
            child(main, "acceptInterfaceButton").clicked()
            verify(Waits.windowPolished(main), "the new form laid out")
        }
        const rows = main.sessionDetailsStore.comInterfacesModel
        compare(rows.count, 3)
        compare([rows.get(1).instanceName, rows.get(2).instanceName], ["Simulated", "Simulated (1)"])
        // The reload selects the interface bearing the asked-for name.
        compare(main.sessionViewState.currentInstanceName, "Simulated")
        compare(child(main, "interfaceTabs").currentIndex, 1)
    }

    function test_anInterfaceNeedsTypeAndName() {
        const main = createMain()
        ignoreWarning(/refusing interface without type or name/)
        verify(!main.sessionDetailsStore.createComInterface("  ", "Simulated").isSuccess)
        ignoreWarning(/refusing interface without type or name/)
        verify(!main.sessionDetailsStore.createComInterface("Named", "").isSuccess)
        compare(SessionDetailsManager.comInstanceNames, ["Demo"])
    }

    function test_connectAndDisconnectWithTheButtons() {
        const main = createMain()
        const connectButton = child(main, "connectButton")
        const disconnectButton = child(main, "disconnectButton")
        tryVerify(() => connectButton.enabled)
        verify(!disconnectButton.enabled)
        mouseClick(connectButton)
        verify(!connectButton.enabled)
        verify(!disconnectButton.enabled)
        tryVerify(() => disconnectButton.enabled, 5000)
        verify(!connectButton.enabled)

        // A connected interface of the active session cannot be removed.
        child(main, "sessionDetailsView").removeInterfaceRequested("Demo")
        const notice = child(main, "noticeDialog")
        tryVerify(() => notice.opened)
        compare(notice.title, "Cannot Remove Interface")
        compare(notice.message, "Disconnect \"Demo\" before removing it.")
        notice.close()
        // The dialog blocks the page until its closing transition has run.
        tryVerify(() => !notice.visible)
        compare(SessionDetailsManager.comInstanceNames, ["Demo"])

        mouseClick(disconnectButton)
        tryVerify(() => connectButton.enabled, 5000)
        verify(!disconnectButton.enabled)
        child(main, "sessionDetailsView").removeInterfaceRequested("Demo")
        const question = child(main, "confirmRemoveInterfaceDialog")
        tryVerify(() => question.opened)
        question.accept()
        compare(SessionDetailsManager.comInstanceNames, [])
        verify(child(main, "addInterfaceHint").visible)
    }

    function test_removeAllAsksForSignalsThenOneEnablesConnect() {
        const main = createMain()
        const editor = child(main, "signalListView")
        const hint = child(main, "signalHintAlert")
        verify(!hint.visible)
        mouseClick(child(editor, "removeAllButton"))
        child(editor, "confirmRemoveAllButton").clicked()
        tryVerify(() => hint.visible)
        compare(hint.text, "Load or add at least one signal to connect. Signal lists are explained in docs/signal-lists.md.")
        verify(!child(main, "connectButton").enabled)

        mouseClick(child(editor, "addSignalButton"))
        keyClick("x")
        child(editor, "saveSignalButton").clicked()
        verify(!hint.visible)
        verify(child(main, "connectButton").enabled)
        compare(Utils.storedSignalNames(Backend, activeId, "Demo"), ["x"])
    }

    function test_aSessionThatIsNotActiveOffersActivation() {
        Backend.createSession("Other")
        const other = Utils.sessionIdByName(Mediator, "Other")
        Backend.createComInterface(other, "Sim", "Simulated")
        const main = createMain()
        main.sessionDetailsStore.loadSession(other)
        const alert = child(main, "activationAlert")
        verify(alert.visible)
        compare(alert.actionButton.text, "Set as Active")
        verify(!child(main, "connectButton").enabled)
        mouseClick(alert.actionButton)
        compare(UiStateManager.activeSessionId, other)
        verify(!alert.visible)
    }

    function test_fileImportReplaceAppendCancel_data() {
        return [
            { tag: "replace", button: "replaceButton", names: ["A", "B"] },
            { tag: "append", button: "appendButton", names: ["A", "B", "Own"] },
            { tag: "cancel", button: "cancelImportButton", names: ["Own"] }
        ]
    }

    function test_fileImportReplaceAppendCancel(data) {
        const main = createMain()
        const store = main.sessionDetailsStore.comInterfaceConfigStore
        store.removeAllSignals()
        store.addSignal("Own", "", "", 1, 0, 1)
        const panel = child(main, "comConfigPanel")
        const dialog = child(panel, "signalFileDialog")
        // The dialog's own file view is not clicked through: the choice is set and accepted.
        dialog.selectedFile = fileUrl("ab.json")
        dialog.accepted()
        const path = panel.pendingImportPath
        verify(path.length > 0)
        // The file is recorded as the interface's only once its list is in place.
        verify(!store.configValues["configFilePath"])
        child(main, data.button).clicked()
        compare(panel.pendingImportPath, "")
        tryCompare(store, "signalFileReading", false)
        compare(Utils.signalNames(store.signalListModel), data.names)
        // A reported list is stored on the next turn of the event loop.
        tryVerify(() => String(Utils.storedSignalNames(Backend, activeId, "Demo")) === String(data.names))
        compare(Utils.storedSignalNames(Backend, activeId, "Demo"), data.names)
        compare(store.configValues["configFilePath"] || "", data.tag === "cancel" ? "" : path)
    }

    Component {
        id: scratchComponent
        ScratchFolder {}
    }

    function listedNames(list) {
        const names = []
        for (let i = 0; i < list.count; ++i)
            names.push(list.model.get(i, "fileName"))
        return names
    }

    // The chooser stands on the program's dialog panel in the theme's accent, dims the window and
    // lists its folder anew when it opens again, files made in between included.
    function test_fileChooserIsThemedAndListsNewFiles() {
        const scratch = createTemporaryObject(scratchComponent, testCase)
        verify(scratch.writeFile("first.json"))
        const main = createMain()
        const dialog = child(child(main, "comConfigPanel"), "signalFileDialog")
        compare(dialog.Material.accent, TmUtils.Colors.accent)
        verify(dialog.modal && dialog.dim, "the window behind is dimmed")
        dialog.currentFolder = scratch.url
        dialog.open()
        tryCompare(dialog, "opened", true)
        const list = child(dialog.contentItem, "fileDialogList")
        tryVerify(() => String(listedNames(list)) === "first.json", 5000, String(listedNames(list)))
        dialog.close()
        tryCompare(dialog, "visible", false)

        verify(scratch.writeFile("later.json"))
        dialog.open()
        tryCompare(dialog, "opened", true)
        tryVerify(() => String(listedNames(list)) === "first.json,later.json", 5000, String(listedNames(list)))
        // Nothing is chosen until a file is clicked; a click chooses it.
        verify(!dialog.standardButton(Dialog.Open).enabled)
        tryVerify(() => list.itemAtIndex(1) !== null)
        mouseClick(list.itemAtIndex(1))
        compare(String(dialog.selectedFile), String(scratch.url) + "/later.json")
        verify(dialog.standardButton(Dialog.Open).enabled)

        // Up lists the folder above, where the scratch folder is entered again with a double click.
        const folderName = String(scratch.url).split("/").pop()
        mouseClick(child(dialog.contentItem, "fileDialogUpButton"))
        compare(String(dialog.currentFolder) + "/" + folderName, String(scratch.url))
        tryVerify(() => listedNames(list).indexOf(folderName) >= 0, 5000, String(listedNames(list)))
        const index = listedNames(list).indexOf(folderName)
        list.positionViewAtIndex(index, ListView.Contain)
        tryVerify(() => list.itemAtIndex(index) !== null)
        mouseDoubleClickSequence(list.itemAtIndex(index))
        compare(String(dialog.currentFolder), String(scratch.url))
        tryVerify(() => String(listedNames(list)) === "first.json,later.json", 5000, String(listedNames(list)))
        dialog.close()
    }

    Component {
        id: glyphCheckComponent
        GlyphCheck {}
    }

    // The chooser marks folders with a sign that a font of the program draws (no missing-glyph box),
    // and its title names the signal list as the page does.
    function test_fileChooserMarksFoldersAndNamesTheSignalList() {
        const scratch = createTemporaryObject(scratchComponent, testCase)
        verify(scratch.makeFolder("plant"))
        verify(scratch.writeFile("list.json"))
        const main = createMain()
        const dialog = child(child(main, "comConfigPanel"), "signalFileDialog")
        compare(dialog.title, "Select signal list file")
        dialog.currentFolder = scratch.url
        dialog.open()
        tryCompare(dialog, "opened", true)
        const list = child(dialog.contentItem, "fileDialogList")
        tryVerify(() => String(listedNames(list)) === "plant,list.json", 5000, String(listedNames(list)))
        tryVerify(() => list.itemAtIndex(0) !== null && list.itemAtIndex(1) !== null)
        const folderSign = child(list.itemAtIndex(0), "fileDialogFolderSign")
        verify(folderSign.visible)
        const glyphs = createTemporaryObject(glyphCheckComponent, testCase)
        verify(glyphs.drawsWithItsFont(folderSign), "the folder sign is drawn by " + folderSign.font.family)
        verify(!child(list.itemAtIndex(1), "fileDialogFolderSign").visible)
        compare(child(list.itemAtIndex(1), "fileDialogEntryName").text, "list.json")
        dialog.close()
        tryCompare(dialog, "visible", false)
    }

    function test_aPendingFileStaysWithItsInterface() {
        Backend.createComInterface(activeId, "Second", "Simulated")
        const main = createMain()
        const panel = child(main, "comConfigPanel")
        const dialog = child(panel, "signalFileDialog")
        // The dialog's own file view is not clicked through: the choice is set and accepted.
        dialog.selectedFile = fileUrl("ab.json")
        dialog.accepted()
        verify(panel.pendingImportPath.length > 0)
        mouseClick(child(main, "interfaceTab_Second"))
        compare(main.sessionViewState.currentInstanceName, "Second")
        compare(panel.pendingImportPath, "")
        verify(!child(main, "importPrompt").visible)
    }

    function test_reloadingOpensOnlyTheChosenInterface() {
        Backend.createComInterface(activeId, "Second", "Simulated")
        Backend.createComInterface(activeId, "Third", "Simulated")
        const main = createMain()
        const store = main.sessionDetailsStore.comInterfaceConfigStore
        mouseClick(child(main, "interfaceTab_Third"))
        compare(store.currentInstanceName, "Third")
        const opened = []
        const record = () => opened.push(store.currentInstanceName)
        store.currentInstanceNameChanged.connect(record)
        main.sessionDetailsStore.loadSession(activeId)
        store.currentInstanceNameChanged.disconnect(record)
        compare(opened, ["Demo"])
        compare(child(main, "interfaceTabs").currentIndex, 0)
    }

    // A value typed in a field and not committed yet (no Return) is stored in the interface it was
    // typed in, whatever the user clicks next: another interface's tab, or another session in the
    // list, whose interface of the same name and type opens in the same place.
    function test_aTypedValueStaysWithItsInterface_data() {
        const typed = [
            { what: "an S7 address", type: "Simatic S7", field: "textField_ipAddress", key: "ipAddress",
              text: "10.0.0.7", stored: "10.0.0.7" },
            { what: "a UDP port", type: "Udp", field: "numberField_port", key: "port", text: "50001", stored: 50001 }
        ]
        const rows = []
        for (const next of ["another session", "another interface"]) {
            for (const value of typed)
                rows.push(Object.assign({ tag: value.what + ", then " + next, next: next }, value))
        }
        return rows
    }

    function test_aTypedValueStaysWithItsInterface(data) {
        verify(Backend.createComInterface(activeId, "Device", data.type).isSuccess)
        Backend.createSession("Other")
        const other = Utils.sessionIdByName(Mediator, "Other")
        verify(Backend.createComInterface(other, "Device", data.type).isSuccess)
        verify(Backend.createComInterface(other, "Sim", "Simulated").isSuccess)
        const main = createMain()
        const store = main.sessionDetailsStore.comInterfaceConfigStore
        mouseClick(child(main, "interfaceTab_Device"))
        compare(store.currentInstanceName, "Device")
        const field = child(main, data.field)
        typeInto(field.contentItem instanceof TextInput ? field.contentItem : field, data.text)

        if (data.next === "another session") {
            mouseClick(sessionRow(main, "Other"))
            tryCompare(store, "viewedSessionId", other)
        } else {
            mouseClick(child(main, "interfaceTab_Demo"))
        }
        tryCompare(store, "currentInstanceName", data.next === "another session" ? "Device" : "Demo")
        tryVerify(() => stored.configuration(activeId, "Device")[data.key] === data.stored, 5000,
                  "stored in its own interface: " + JSON.stringify(stored.configuration(activeId, "Device")))
        compare(stored.configuration(activeId, "Demo")[data.key], undefined)
        compare(stored.configuration(other, "Device")[data.key], undefined)
        compare(stored.configuration(other, "Sim")[data.key], undefined)
        verify(!child(main, "noticeDialog").opened)

        // Back on its interface, the form shows it.
        if (data.next === "another session") {
            mouseClick(sessionRow(main, "Default"))
            tryCompare(store, "viewedSessionId", activeId)
            verify(Waits.windowPolished(main), "the tabs laid out anew")
        }
        mouseClick(child(main, "interfaceTab_Device"))
        tryCompare(store, "currentInstanceName", "Device")
        const shown = child(main, data.field)
        tryCompare(shown.contentItem instanceof TextInput ? shown.contentItem : shown, "text", data.text)
    }

    // How the user sets one field of the interface on show; each gives the value the database must
    // then hold. Where the typing ends without Return ("leaves"), the user goes back to the interface
    // shown before, and the field loses the focus.
    readonly property var fieldSetters: ({
        "slider": { type: "Simulated", key: "updateRate", set: (main) => {
            const slider = child(main, "slider_updateRate")
            verify(Waits.windowPolished(slider), "the slider laid out")
            mousePress(slider, slider.width - 2, slider.height / 2)
            mouseRelease(slider, slider.width - 2, slider.height / 2)
            verify(slider.value > 90, "the slider near its end: " + slider.value)
            return slider.value
        } },
        "choice box": { type: "Simulated", key: "signalVariation", set: (main) => {
            const box = child(main, "comboBox_signalVariation")
            verify(Waits.windowPolished(box), "the choice box laid out")
            mouseClick(box)
            tryVerify(() => box.popup.opened)
            verify(Waits.windowPolished(box.popup.contentItem), "the list laid out")
            mouseClick(box.popup.contentItem.itemAtIndex(2))
            compare(box.currentText, "High")
            return "High"
        } },
        "text with Return": { type: "Simatic S7", key: "ipAddress", set: (main) => {
            typeInto(child(main, "textField_ipAddress"), "10.8.8.8")
            keyClick(Qt.Key_Return)
            return "10.8.8.8"
        } },
        "text without Return": { type: "Simatic S7", key: "ipAddress", leaves: true, set: (main) => {
            typeInto(child(main, "textField_ipAddress"), "10.8.8.9")
            return "10.8.8.9"
        } },
        "number field": { type: "Simatic S7", key: "rack", set: (main) => {
            typeInto(child(main, "numberField_rack").contentItem, "7")
            keyClick(Qt.Key_Return)
            return 7
        } }
    })

    function typeInto(input, text) {
        verify(Waits.windowPolished(input), "the field laid out")
        mouseClick(input)
        verify(input.activeFocus)
        input.selectAll()
        for (const c of text)
            keyClick(c)
    }

    function sessionRow(main, name) {
        const list = child(main, "sessionList")
        for (let i = 0; i < list.count; ++i) {
            const row = list.itemAtIndex(i)
            if (row && row.itemTitle === name)
                return row
        }
        fail("no row for session " + name)
    }

    // A value set in the interface on show is stored in that interface, however the form came to
    // show it: after another interface of the same type in the same session (the form keeps its
    // rows for an equal field list), after one of the same type and name in another session, and
    // after one of another type.
    function test_aValueSetIsStoredInTheInterfaceOnShow_data() {
        const rows = []
        for (const how of ["same type in one session", "same type in another session", "other type"]) {
            for (const field of Object.keys(fieldSetters))
                rows.push({ tag: field + ", " + how, field: field, how: how })
        }
        return rows
    }

    function test_aValueSetIsStoredInTheInterfaceOnShow(data) {
        const setter = fieldSetters[data.field]
        const otherType = setter.type === "Simulated" ? "Udp" : "Simulated"
        Backend.createSession("Other")
        const other = Utils.sessionIdByName(Mediator, "Other")
        // The interface the form shows first, and the one the value is set in.
        let first, second
        if (data.how === "same type in another session") {
            first = { session: activeId, name: "Device" }
            second = { session: other, name: "Device" }
            verify(Backend.createComInterface(activeId, "Device", setter.type).isSuccess)
            verify(Backend.createComInterface(other, "Device", setter.type).isSuccess)
        } else {
            first = { session: activeId, name: "First" }
            second = { session: activeId, name: "Second" }
            verify(Backend.createComInterface(activeId, "First", data.how === "other type" ? otherType : setter.type).isSuccess)
            verify(Backend.createComInterface(activeId, "Second", setter.type).isSuccess)
        }
        const main = createMain()
        const store = main.sessionDetailsStore.comInterfaceConfigStore
        const open = (which) => {
            if (which.session !== store.viewedSessionId) {
                mouseClick(sessionRow(main, which.session === activeId ? "Default" : "Other"))
                tryCompare(store, "viewedSessionId", which.session)
                verify(Waits.windowPolished(main), "the tabs laid out anew")
            }
            mouseClick(child(main, "interfaceTab_" + which.name))
            tryCompare(store, "currentInstanceName", which.name)
            verify(Waits.windowPolished(main), "the form laid out")
        }
        open(first)
        open(second)
        const value = setter.set(main)
        if (setter.leaves)
            open(first)

        tryVerify(() => stored.configuration(second.session, second.name)[setter.key] === value, 5000,
                  "stored in the interface it was set in: " + JSON.stringify(stored.configuration(second.session, second.name)))
        compare(stored.configuration(first.session, first.name)[setter.key], undefined,
                "nothing stored in the interface on show before")
        compare(stored.configuration(activeId, "Demo")[setter.key], undefined)
        verify(!child(main, "noticeDialog").opened)
    }

    // Opening another interface of the same type makes each row of its form once, for that
    // interface, not once more for each of its names that changes on the way.
    function test_anotherInterfaceMakesItsRowsOnce_data() {
        return [
            { tag: "same session", session: "Default" },
            { tag: "another session", session: "Other" }
        ]
    }

    function test_anotherInterfaceMakesItsRowsOnce(data) {
        Backend.createSession("Other")
        const other = Utils.sessionIdByName(Mediator, "Other")
        const session = data.session === "Other" ? other : activeId
        verify(Backend.createComInterface(session, "Second", "Simulated").isSuccess)
        const main = createMain()
        const store = main.sessionDetailsStore.comInterfaceConfigStore
        mouseClick(child(main, "interfaceTab_Demo"))
        tryCompare(store, "currentInstanceName", "Demo")
        verify(Waits.windowPolished(main), "the form laid out")
        const rows = child(main, "fieldsColumn")
        const made = []
        const seen = new Set()
        for (let i = 0; i < rows.children.length; ++i)
            seen.add(rows.children[i])
        // The rows, not the repeater beside them.
        const noteNewRows = () => {
            for (let i = 0; i < rows.children.length; ++i) {
                const row = rows.children[i]
                if (row.fieldData !== undefined && !seen.has(row)) {
                    seen.add(row)
                    made.push(row)
                }
            }
        }
        rows.childrenChanged.connect(noteNewRows)
        // As a click on its tab, or on its session and then its tab, opens it.
        store.loadPluginInstance(session, "Simulated", "Second")
        rows.childrenChanged.disconnect(noteNewRows)
        compare(store.currentInstanceName, "Second")
        const shown = []
        for (let i = 0; i < rows.children.length; ++i) {
            if (rows.children[i].fieldData !== undefined)
                shown.push(rows.children[i])
        }
        compare(shown.length, store.configFields.length)
        verify(shown.length > 0)
        compare(made.length, shown.length)
    }

    function test_rawConsoleOpensOnTheInterface() {
        const main = createMain()
        mouseClick(child(main, "viewRawConsoleButton"))
        verify(TmStores.ConsoleContextStore.visible)
        compare(TmStores.ConsoleContextStore.targetInterfaceName, "Demo")
    }
}
