import QtQuick
import QtTest
import Tandemix
import apps.dashboard
import DashboardTest

TestCase {
    id: testCase
    name: "DashboardWidgetFrame"
    width: 600
    height: 500
    visible: true
    when: windowShown

    property int dashboardId: -1

    Component {
        id: frameComponent
        DashboardWidget {
            width: 200
            height: 150
            cellWidth: 40
            cellHeight: 30
            colSpan: 2
            rowSpan: 2
        }
    }

    // Stands in for the view's signal drag proxy.
    Component {
        id: signalSourceComponent
        Item {
            property var signal: null
            property string interfaceName: ""
            Drag.keys: ["tandemix/signal"]
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function initTestCase() {
        verify(DashboardFixture.initializeBackend())
        const sessionId = DashboardFixture.createSession("Frames")
        dashboardId = DashboardManager.createDashboard(sessionId, "Frames")
        verify(dashboardId > 0)
    }

    function makeFrame(type, properties) {
        const id = DashboardManager.addWidget(dashboardId, type, 0, 0, 2, 2, type)
        verify(id > 0)
        const props = Object.assign({ widgetId: id, widgetType: type }, properties || {})
        return createTemporaryObject(frameComponent, testCase, props)
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function dragOver(frame, signal, interfaceName) {
        const source = createTemporaryObject(signalSourceComponent, testCase,
                                             { x: frame.x + 50, y: frame.y + 50, signal: signal, interfaceName: interfaceName })
        source.Drag.active = true
        return source
    }

    function test_fallbackNamesTheUnknownType_data() {
        return [
            { tag: "table", type: "table", text: "Unknown: table" },
            { tag: "empty", type: "", text: "Unknown widget" },
            { tag: "capital Gauge", type: "Gauge", text: "Unknown: Gauge" }
        ]
    }

    function test_fallbackNamesTheUnknownType(data) {
        const frame = createTemporaryObject(frameComponent, testCase, { widgetType: data.type })
        compare(findChild(frame, "unknownTypeText").text, data.text)
    }

    function test_signalDragsTheFrameRefuses_data() {
        const boolSignal = { name: "Run", valueKind: 2 }
        const floatSignal = { name: "Temp", valueKind: 1 }
        return [
            { tag: "no signal", type: "table", bound: false, signal: null, accepted: false },
            { tag: "already bound", type: "gauge", bound: true, signal: floatSignal, accepted: false },
            { tag: "number over boolGrid", type: "boolGrid", bound: false, signal: floatSignal, accepted: false },
            { tag: "boolean over boolGrid", type: "boolGrid", bound: false, signal: boolSignal, accepted: true },
            { tag: "boolean over gauge", type: "gauge", bound: false, signal: boolSignal, accepted: true }
        ]
    }

    function test_signalDragsTheFrameRefuses(data) {
        const frame = makeFrame(data.type)
        if (data.bound)
            DashboardManager.bindSignal(frame.widgetId, "Rig", data.signal.name, true, 0)
        const entered = spy(frame, "signalDragEntered")
        const dropped = spy(frame, "dataSignalDropped")
        const source = dragOver(frame, data.signal, "Rig")
        compare(entered.count, data.accepted ? 1 : 0)
        compare(findChild(frame, "dropHighlight").visible, data.accepted)
        source.Drag.drop()
        compare(dropped.count, data.accepted ? 1 : 0)
    }

    function test_dropOnFallbackBindsToPaneZero() {
        const frame = makeFrame("table")
        const dropped = spy(frame, "dataSignalDropped")
        let bindingsWhenDropped = null
        frame.dataSignalDropped.connect(() => { bindingsWhenDropped = DashboardManager.getBindings(frame.widgetId).length })
        const signal = { name: "Temp", valueKind: 1 }
        const source = dragOver(frame, signal, "Rig")
        source.Drag.drop()
        compare(dropped.count, 1)
        compare(Array.from(dropped.signalArguments[0])[0], frame.widgetId)
        compare(Array.from(dropped.signalArguments[0])[1], "Rig")
        compare(bindingsWhenDropped, 0)
        const bindings = DashboardManager.getBindings(frame.widgetId)
        compare(bindings.length, 1)
        compare([bindings[0].interfaceName, bindings[0].signalName, bindings[0].paneIndex], ["Rig", "Temp", 0])
        compare(frame._currentBindings.length, 1)
    }

    // New live signal lists make a frame read its bindings again, so that its content looks its
    // signals up in the new lists.
    function test_newSignalListsMakeTheFrameReadItsBindings() {
        const frame = makeFrame("table")
        DashboardManager.bindSignal(frame.widgetId, "Rig", "Temp", false, 0)
        compare(frame._currentBindings.length, 1)
        frame._currentBindings = []
        Backend.signalConfigsChanged({})
        compare(frame._currentBindings.length, 1)
    }

    // Interface names may hold dots: a key is matched against the bindings before it is split.
    function test_removeByKey_data() {
        return [
            { tag: "plain", iface: "Demo", signal: "Sine", key: "Demo.Sine", left: 0 },
            { tag: "dotted interface", iface: "rig.a", signal: "b", key: "rig.a.b", left: 0 },
            { tag: "dotted signal", iface: "rig", signal: "a.b", key: "rig.a.b", left: 0 },
            { tag: "no dot", iface: "Demo", signal: "Sine", key: "DemoSine", left: 1 }
        ]
    }

    function test_removeByKey(data) {
        const frame = makeFrame("table")
        DashboardManager.bindSignal(frame.widgetId, data.iface, data.signal, false, 0)
        compare(frame._currentBindings.length, 1)
        frame._contentConnections.onSignalRemoveRequested(data.key)
        compare(DashboardManager.getBindings(frame.widgetId).length, data.left)
    }

    function test_frameWithoutStoredWidgetBindsNothing() {
        const frame = createTemporaryObject(frameComponent, testCase, { widgetId: 0, widgetType: "table" })
        const entered = spy(frame, "signalDragEntered")
        const dropped = spy(frame, "dataSignalDropped")
        const source = dragOver(frame, { name: "Temp", valueKind: 1 }, "Rig")
        source.Drag.drop()
        compare(entered.count, 0)
        compare(dropped.count, 0)
        frame._contentConnections.onSignalDroppedOnPane(0, "Rig", { name: "Temp", valueKind: 1 })
        compare(dropped.count, 0)
        compare(DashboardManager.getBindings(0).length, 0)
    }

    // Spans move by whole cells: half a cell rounds up, toward positive infinity; never below 1.
    function test_resizeRoundsHalvesUp_data() {
        return [
            { tag: "R(0.5) = 1", dx: 20, dy: 0, spans: [3, 2] },
            { tag: "R(-0.5) = 0", dx: -20, dy: -15, spans: [2, 2] },
            { tag: "R(-1.5) = -1", dx: -60, dy: -45, spans: [1, 1] },
            { tag: "never below 1", dx: -400, dy: -400, spans: [1, 1] },
            { tag: "rows", dx: 0, dy: 15, spans: [2, 3] }
        ]
    }

    function test_resizeRoundsHalvesUp(data) {
        const frame = makeFrame("table", { editMode: true })
        const resized = spy(frame, "resizeRequested")
        const handle = findChild(frame, "cornerDragArea")
        mousePress(handle, 8, 8)
        compare(resized.count, 0)
        mouseMove(handle, 8 + data.dx, 8 + data.dy)
        mouseRelease(handle, 8 + data.dx, 8 + data.dy)
        compare(resized.count, 1)
        compare(Array.from(resized.signalArguments[0]), [frame.widgetId].concat(data.spans))
    }

    function test_editChromeAndTitle() {
        const frame = makeFrame("table", { label: "" })
        verify(!findChild(frame, "titleBar").visible)
        verify(!findChild(frame, "cornerResizeHandle").visible)
        verify(!findChild(frame, "editButton").visible)
        frame.editMode = true
        verify(findChild(frame, "titleBar").visible)
        compare(findChild(frame, "titleText").text, "table")
        frame.label = "Boiler"
        compare(findChild(frame, "titleText").text, "Boiler")

        const deleted = spy(frame, "deleteRequested")
        mouseClick(findChild(frame, "deleteButton"))
        compare(Array.from(deleted.signalArguments[0]), [frame.widgetId])

        // A label that only repeats the type's key, as a new widget's does, gives way to the type's
        // name in the library.
        const names = { gauge: "Gauge", metric: "Metric", singleGraph: "Single Graph", multiGraph: "Multi Graph",
                        textDisplay: "Text Display", boolean: "Boolean", boolGrid: "Boolean List",
                        video: "Video Stream", vertTape: "Vertical Tape" }
        for (const type in names) {
            const typed = makeFrame(type, { label: type, editMode: true })
            compare(findChild(typed, "titleText").text, names[type])
        }
    }

    function test_movePressCancelledByLeavingEditMode() {
        const frame = makeFrame("table", { editMode: true })
        const started = spy(frame, "repoDragStarted")
        const released = spy(frame, "repoDragReleased")
        const cancelled = spy(frame, "repoDragCancelled")
        const area = findChild(frame, "reposDragArea")
        mousePress(area, 10, 10)
        compare(started.count, 1)
        frame.editMode = false
        compare(cancelled.count, 1)
        mouseRelease(area, 10, 10)
        compare(released.count, 0)
    }
}
