import QtQuick
import QtTest
import TestSupport
import apps.session
import "SessionTestUtils.js" as Utils

// The configuration field editors and the interface tabs, fed by hand with schemas in the form
// the plug-ins send.
TestCase {
    id: testCase
    name: "ConfigFields"
    width: 900
    height: 700
    visible: true
    when: windowShown

    readonly property var serialFields: [
        { "id": "delimiter", "label": "Delimiter", "type": "combo", "defaultValue": "Comma",
          "options": { "model": ["Comma", "Semicolon", "Custom"] } },
        { "id": "customDelimiter", "label": "Custom delimiter", "type": "text", "defaultValue": "",
          "options": { "visibleWhen": { "field": "delimiter", "equals": "Custom" } } },
        { "id": "odd", "label": "Odd", "type": "Text", "defaultValue": "x", "options": {} }
    ]
    readonly property var mqttFields: [
        { "id": "tls", "label": "TLS", "type": "combo", "defaultValue": "Off", "options": { "model": ["Off", "On"] } },
        { "id": "caFile", "label": "CA file", "type": "file", "defaultValue": "",
          "options": { "visibleWhen": { "field": "tls", "equals": "On" } } },
        { "id": "password", "label": "Password", "type": "password", "defaultValue": "",
          "options": { "placeholder": "secret" } },
        { "id": "port", "label": "Port", "type": "number", "defaultValue": 1883,
          "options": { "min": 1, "max": 65535, "step": 1 } },
        { "id": "plain", "label": "Plain", "type": "number", "defaultValue": 5, "options": { "step": 2.6 } }
    ]
    readonly property var portFields: [
        { "id": "portName", "label": "Serial Port", "type": "combo", "defaultValue": "ttyS0",
          "options": { "model": ["ttyS0", "ttyUSB0"], "editable": true } },
        { "id": "note", "label": "Note", "type": "text", "defaultValue": "", "options": {} }
    ]
    readonly property var simFields: [
        { "id": "updateRate", "label": "Update rate", "type": "slider", "defaultValue": "20",
          "options": { "min": 1, "max": 100, "step": 1, "suffix": " Hz" } }
    ]

    Component {
        id: listComponent
        ComConfigListView {
            width: 800
            height: 600
            configFields: []
            configValues: ({})
            sessionId: 4
            instanceName: "Device"
        }
    }

    Component {
        id: panelComponent
        ComInterfacesConfigPanel {
            width: 800
            height: 500
            viewState: SessionViewState {
                comInterfaceNames: ["Simulated", "Udp"]
                comInterfacesModel: ListModel {
                    ListElement { instanceName: "A"; pluginType: "Simulated" }
                    ListElement { instanceName: "B"; pluginType: "Simulated" }
                    ListElement { instanceName: "C"; pluginType: "Udp" }
                }
            }
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spyOn(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function test_rowsFollowTheirConditions() {
        const view = createTemporaryObject(listComponent, testCase, { configFields: serialFields })
        verify(Waits.windowPolished(view), "the fields laid out")
        verify(findChild(view, "comboBox_delimiter"))
        verify(!findChild(view, "textField_customDelimiter"))
        view.configValues = { "delimiter": "Custom" }
        verify(findChild(view, "textField_customDelimiter"))
        compare(findChild(view, "comboBox_delimiter").currentText, "Custom")

        view.configFields = mqttFields
        view.configValues = {}
        verify(!findChild(view, "pathField_caFile"))
        view.configValues = { "tls": "On" }
        verify(findChild(view, "pathField_caFile"))
    }

    // A form made while it stands hidden (as a page made between the window's frames does) makes its
    // rows only once it shows: a session made active meanwhile would take rows made then away half
    // made.
    function test_rowsAreMadeOnceTheFormShows() {
        const page = createTemporaryQmlObject("import QtQuick; Item { visible: false }", testCase)
        const view = createTemporaryObject(listComponent, page, { configFields: serialFields })
        const column = findChild(view, "fieldsColumn")
        verify(column)
        const rows = () => Array.from(column.children).filter(child => child.sourceComponent !== undefined).length
        verify(Waits.framesShown(testCase, 2))
        compare(rows(), 0, "rows made while the form stood hidden")
        page.visible = true
        tryVerify(() => rows() === serialFields.length, 5000, "the rows were not made once the form showed")
        verify(findChild(view, "comboBox_delimiter"))
    }

    function test_numberFields() {
        const view = createTemporaryObject(listComponent, testCase, { configFields: mqttFields })
        verify(Waits.windowPolished(view), "the fields laid out")
        const port = findChild(view, "numberField_port")
        compare([port.from, port.to, port.value], [1, 65535, 1883])
        const plain = findChild(view, "numberField_plain")
        compare([plain.from, plain.to, plain.stepSize, plain.value], [-2147483648, 2147483647, 3, 5])
        const updated = spyOn(view, "fieldUpdated")
        view.configValues = { "port": 70000 }
        compare(port.value, 65535)
        compare(updated.count, 0)
    }

    function test_passwordKeepsTheSavedSecret() {
        const view = createTemporaryObject(listComponent, testCase,
                                          { configFields: mqttFields, configValues: { "passwordSaved": true } })
        const updated = spyOn(view, "fieldUpdated")
        const field = findChild(view, "passwordField_password")
        compare(field.placeholderText, "Saved in keychain — type to replace")
        mouseClick(field)
        verify(field.activeFocus)
        findChild(view, "numberField_port").forceActiveFocus()
        compare(updated.count, 0)

        mouseClick(field)
        keyClick("a")
        keyClick("b")
        keyClick("c")
        keyClick(Qt.Key_Return)
        compare(updated.count, 1)
        compare(Utils.args(updated, 0), ["password", "abc", 4, "Device"])
        keyClick(Qt.Key_Return)
        compare(updated.count, 1)

        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Backspace)
        findChild(view, "numberField_port").forceActiveFocus()
        compare(updated.count, 2)
        compare(Utils.args(updated, 1), ["password", "", 4, "Device"])

        view.configValues = {}
        compare(field.placeholderText, "secret")
    }

    function test_sliderReportsOnRelease() {
        const view = createTemporaryObject(listComponent, testCase, { configFields: simFields })
        verify(Waits.windowPolished(view), "the fields laid out")
        const updated = spyOn(view, "fieldUpdated")
        compare(findChild(view, "sliderValue_updateRate").text, "20.0")
        const slider = findChild(view, "slider_updateRate")
        mousePress(slider, slider.width * 0.8, slider.height / 2)
        mouseMove(slider, slider.width * 0.9, slider.height / 2)
        compare(updated.count, 0)
        mouseRelease(slider, slider.width * 0.9, slider.height / 2)
        compare(updated.count, 1)
        compare(updated.signalArguments[0][0], "updateRate")
        compare(updated.signalArguments[0][1], slider.value)
        verify(slider.value > 20)
        compare(updated.signalArguments[0][1] % 1, 0)
    }

    // Another interface of the same type comes in with fields equal to those on show: the rows are
    // made for it, and a value set there is reported for it, whichever comes first, its names or its
    // fields.
    function test_aRowReportsForTheInterfaceItWasMadeFor_data() {
        return [
            { tag: "names, then an equal field list", namesFirst: true },
            { tag: "an equal field list, then names", namesFirst: false }
        ]
    }

    function test_aRowReportsForTheInterfaceItWasMadeFor(data) {
        const view = createTemporaryObject(listComponent, testCase, { configFields: simFields })
        verify(Waits.windowPolished(view), "the fields laid out")
        const firstRow = findChild(view, "slider_updateRate")
        const updated = spyOn(view, "fieldUpdated")
        const equalFields = JSON.parse(JSON.stringify(simFields))
        if (data.namesFirst) {
            view.sessionId = 5
            view.instanceName = "Other"
            view.configFields = equalFields
        } else {
            view.configFields = equalFields
            view.sessionId = 5
            view.instanceName = "Other"
        }
        view.configValues = { "updateRate": "40" }
        verify(Waits.windowPolished(view), "the fields laid out anew")
        const slider = findChild(view, "slider_updateRate")
        verify(slider !== firstRow, "the row made for the first interface is still on show")
        mousePress(slider, slider.width * 0.9, slider.height / 2)
        mouseRelease(slider, slider.width * 0.9, slider.height / 2)
        compare(updated.count, 1)
        compare(Utils.args(updated, 0).slice(2), [5, "Other"])
    }

    // An editable list shows the value in use, listed or not, and reports a choice or a typed text
    // once.
    function test_editableComboTakesTypedText() {
        const view = createTemporaryObject(listComponent, testCase,
                                          { configFields: portFields, configValues: { "portName": "/dev/pts/7" } })
        verify(Waits.windowPolished(view), "the fields laid out")
        const updated = spyOn(view, "fieldUpdated")
        const reported = () => {
            const values = []
            for (let i = 0; i < updated.count; ++i) {
                if (updated.signalArguments[i][0] === "portName")
                    values.push(updated.signalArguments[i][1])
            }
            return values
        }
        const box = findChild(view, "comboBox_portName")
        const other = findChild(view, "textField_note")
        verify(box.editable)
        compare(box.editText, "/dev/pts/7")
        view.configValues = {}
        compare(box.editText, "ttyS0")
        view.configValues = { "portName": "ttyUSB0" }
        compare([box.currentIndex, box.editText], [1, "ttyUSB0"])
        compare(reported(), [])

        mouseClick(box.contentItem)
        box.contentItem.selectAll()
        for (const c of " /dev/serial/by-id/usb-x ")
            keyClick(c)
        verify(!box.popup.visible)
        compare(reported(), [])
        keyClick(Qt.Key_Return)
        compare(reported(), ["/dev/serial/by-id/usb-x"])
        // Leaving the field after Return reports nothing more.
        mouseClick(other)
        compare(reported(), ["/dev/serial/by-id/usb-x"])

        // Typed and left without Return: taken as well.
        mouseClick(box.contentItem)
        box.contentItem.selectAll()
        keyClick("x")
        mouseClick(other)
        compare(reported(), ["/dev/serial/by-id/usb-x", "x"])

        // Chosen from the list.
        box.popup.open()
        tryVerify(() => box.popup.opened)
        verify(Waits.windowPolished(box.popup.contentItem), "the list laid out")
        mouseClick(box.popup.contentItem.itemAtIndex(0))
        compare(reported(), ["/dev/serial/by-id/usb-x", "x", "ttyS0"])
    }

    function test_unknownTypeGivesNoEditor() {
        const view = createTemporaryObject(listComponent, testCase, { configFields: serialFields })
        verify(Waits.windowPolished(view), "the fields laid out")
        verify(!findChild(view, "textField_odd"))
        const emptyList = createTemporaryObject(listComponent, testCase)
        verify(Waits.windowPolished(emptyList), "the empty list laid out")
        compare(emptyList.implicitHeight, 0)
    }

    function test_textReportsEveryCommit() {
        const view = createTemporaryObject(listComponent, testCase,
                                          { configFields: serialFields, configValues: { "delimiter": "Custom" } })
        const updated = spyOn(view, "fieldUpdated")
        const field = findChild(view, "textField_customDelimiter")
        mouseClick(field)
        keyClick("|")
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Return)
        compare(updated.count, 2)
        compare(Utils.args(updated, 1), ["customDelimiter", "|", 4, "Device"])
    }

    function test_tabsAndHostSelectionStayInStep() {
        const panel = createTemporaryObject(panelComponent, testCase)
        verify(Waits.windowPolished(panel), "the panel laid out")
        const changed = spyOn(panel, "tabChanged")
        const controls = findChild(panel, "comInterfacesControls")
        const tabBar = controls.tabBar
        compare(tabBar.count, 3)
        mouseClick(findChild(panel, "interfaceTab_B"))
        compare(changed.count, 1)
        compare(changed.signalArguments[0][0], 1)
        panel.viewState.selectedTabIndex = 1
        compare(changed.count, 1)

        panel.viewState.selectedTabIndex = 2
        compare(tabBar.currentIndex, 2)
        compare(changed.count, 1)
        panel.viewState.selectedTabIndex = 7
        compare(tabBar.currentIndex, 2)
        verify(findChild(panel, "addInterfaceHint").visible)
    }

    function test_addFormNeedsTypeAndName() {
        const panel = createTemporaryObject(panelComponent, testCase)
        verify(Waits.windowPolished(panel), "the panel laid out")
        const requested = spyOn(panel, "addInterfaceRequested")
        mouseClick(findChild(panel, "addInterfaceButton"))
        const box = findChild(panel, "interfaceTypeBox")
        const name = findChild(panel, "interfaceNameField")
        const accept = findChild(panel, "acceptInterfaceButton")
        compare(box.displayText, "Select COM type...")
        verify(!accept.enabled)
        box.currentIndex = 0
        compare(name.text, "Simulated")
        name.text = "   "
        verify(!accept.enabled)
        name.text = "Sim 2"
        verify(accept.enabled)
        accept.clicked()
        compare(Utils.args(requested, 0), ["Simulated", "Sim 2"])
        compare(box.currentIndex, -1)
    }
}
