import QtQuick
import QtTest
import TestSupport
import Tandemix
import SessionTest
import imports.utils 1.0 as TmUtils
import apps.session
import "SessionTestUtils.js" as Utils

// The "Serial Port" field of a serial interface against the real core and a pseudo-terminal: any
// typed path is taken, shown and opened by Connect.
TestCase {
    id: testCase
    name: "SerialPortField"
    width: 1200
    height: 800
    visible: true
    when: windowShown

    Component {
        id: mainComponent
        Main {
            width: testCase.width
            height: testCase.height
        }
    }

    Component {
        id: deviceComponent
        PseudoTerminal {}
    }

    function initTestCase() {
        TmUtils.WindowContext.updateDimensions(width, height)
        Backend.tryInitialize()
        verify(Backend.initialized)
    }

    function init() {
        Backend.loggingEnabled = false
        Backend.disconnectAll()
        tryVerify(() => !Backend.anyComInterfaceIsBusy, 5000)
        Utils.deleteAllSessions(Backend, Mediator)
        Backend.createSession("Bench")
        const id = Utils.sessionIdByName(Mediator, "Bench")
        verify(Backend.createComInterface(id, "Line", "SerialPort").isSuccess)
        UiStateManager.activeSessionId = id
        UiStateManager.viewedSessionId = id
    }

    function cleanup() {
        Backend.disconnectAll()
        tryVerify(() => !Backend.anyComInterfaceIsBusy, 5000)
    }

    function createMain() {
        const main = createTemporaryObject(mainComponent, testCase)
        verify(main)
        verify(Waits.windowPolished(main), "the page laid out")
        compare(main.sessionDetailsStore.comInterfaceConfigStore.currentInstanceName, "Line")
        return main
    }

    function portField(main) {
        const field = findChild(main, "comboBox_portName")
        verify(field, "no port field")
        verify(field.editable)
        return field
    }

    function typeText(text) {
        for (let i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function test_typedPathIsShownAndOpened() {
        const device = createTemporaryObject(deviceComponent, testCase)
        verify(device.path.length > 0)
        let main = createMain()
        let store = main.sessionDetailsStore.comInterfaceConfigStore
        let field = portField(main)

        mouseClick(field.contentItem)
        verify(field.contentItem.activeFocus)
        field.contentItem.selectAll()
        typeText(device.path)
        verify(!field.popup.visible, "typing opened the list")
        keyClick(Qt.Key_Return)
        compare(store.configValues["portName"], device.path)
        compare(field.editText, device.path)

        // Shown again when the page is opened anew, though the system does not list it.
        main.destroy()
        main = createMain()
        store = main.sessionDetailsStore.comInterfaceConfigStore
        field = portField(main)
        compare(field.editText, device.path)
        compare(store.configValues["portName"], device.path)

        const connectButton = findChild(main, "connectButton")
        tryVerify(() => connectButton.enabled)
        mouseClick(connectButton)
        tryVerify(() => store.canDisconnect, 10000, "the port did not open")
        // What the interface tells the user about the layout it settles.
        ignoreWarning(/"Line" : "Delimiter detected: comma\./)
        ignoreWarning(/"Line" : "2 signal\(s\) discovered from the device: \\"a\\", \\"b\\"\./)
        ignoreWarning(/"Line" : "Columns named by the header line: \\"a,b\\""$/)
        verify(device.write("a,b\n1,2\n3,4\n"))
        tryVerify(() => Backend.getComStateForInterface("Line") === Enums.ComState.Connected, 10000,
                  "no data came through")
        tryVerify(() => Utils.signalNames(store.signalListModel).join("|") === "a|b", 10000)
    }

    // A field that the stored values lack shows its default, and Connect gets what is shown.
    function test_storedValuesWithoutThePort() {
        const bench = Utils.sessionIdByName(Mediator, "Bench")
        verify(SessionDetailsManager.loadSession(bench))
        verify(SessionDetailsManager.updateInterfaceFieldOf(bench, "Line", "baudRate", "9600").isSuccess)
        compare(Object.keys(SessionDetailsManager.getInterfaceConfig("Line")), ["baudRate"])
        const main = createMain()
        const store = main.sessionDetailsStore.comInterfaceConfigStore
        const field = portField(main)
        compare(store.configValues["baudRate"], "9600")
        verify(field.editText.length > 0)
        compare(store.configValues["portName"], field.editText)
    }
}
