import QtQuick
import QtTest
import TestSupport
import imports.utils 1.0 as TmUtils
import apps.dashboard
import DashboardTest

// The value widgets on the real per-signal registry and live-value hub, fed as a plug-in batch is.
TestCase {
    id: testCase
    name: "DashboardValueWidgets"
    width: 800
    height: 600
    visible: true
    when: windowShown

    // Signal-list order of the test interface; push() takes values in this order.
    readonly property var signalNames: ["Pct", "Plain", "Count", "Run", "Volt", "Bal"]

    Component { id: gaugeComponent; GaugeWidget { width: 240; height: 240 } }
    Component { id: metricComponent; MetricCardWidget { width: 240; height: 120 } }
    Component { id: textComponent; TextDisplayWidget { width: 300; height: 200 } }
    Component { id: lampComponent; BooleanIndicatorWidget { width: 120; height: 120 } }
    Component { id: gridComponent; BoolGridWidget { width: 300; height: 200 } }
    Component { id: graphComponent; SingleGraphWidget { width: 300; height: 200 } }
    Component { id: labelComponent; SignalLabel {} }
    Component { id: tapeComponent; VerticalTapeWidget { width: 160; height: 300 } }
    Component { id: spyComponent; SignalSpy {} }

    function initTestCase() {
        verify(DashboardFixture.ensureHub())
        DashboardFixture.setSignals("Rig", [
            { name: "Pct", min: 0, max: 100 },
            { name: "Plain" },
            { name: "Count", dataType: 5 },
            { name: "Run", dataType: 0 },
            { name: "Volt", unit: "V" },
            { name: "Bal", min: -50, max: 50, unit: "bar" }
        ])
    }

    // Publishes one value for one signal, keeping the others at 0.
    function publish(signalName, value) {
        const values = signalNames.map(name => name === signalName ? value : 0)
        DashboardFixture.push("Rig", values)
    }

    function bound(component, signalName, value) {
        const widget = createTemporaryObject(component, testCase, { interfaceName: "Rig", signalName: signalName })
        publish(signalName, value)
        return widget
    }

    function test_gauge_data() {
        return [
            { tag: "range 0..100 at 50", signal: "Pct", value: 50, text: "50.0", min: "0", max: "100", labels: true },
            { tag: "no range at 57", signal: "Plain", value: 57, text: "57%", labels: false },
            { tag: "no range at NaN", signal: "Plain", value: NaN, text: "\u2014", labels: false }
        ]
    }

    function test_gauge(data) {
        const gauge = bound(gaugeComponent, data.signal, data.value)
        tryCompare(findChild(gauge, "valueText"), "text", data.text)
        compare(findChild(gauge, "minLabel").visible, data.labels)
        if (data.labels) {
            compare(findChild(gauge, "minLabel").text, data.min)
            compare(findChild(gauge, "maxLabel").text, data.max)
        }
    }

    function test_gaugeUnboundAndTiny() {
        const gauge = createTemporaryObject(gaugeComponent, testCase)
        compare(findChild(gauge, "valueText").text, "--")
        verify(!findChild(gauge, "unitText").visible)
        // Narrower than its stroke: the dial paints without arcs and without errors.
        failOnWarning(/Incorrect argument radius/)
        gauge.width = 5
        gauge.height = 5
        const canvas = findChild(gauge, "gaugeCanvas")
        verify(canvas.radius < 0)
        gauge.interfaceName = "Rig"
        gauge.signalName = "Pct"
        publish("Pct", 30)
        const painted = createTemporaryObject(spyComponent, testCase, { target: canvas, signalName: "painted" })
        canvas.requestPaint()
        painted.wait()
    }

    function effectiveOpacity(item, top) {
        let opacity = 1
        for (let i = item; i && i !== top.parent; i = i.parent)
            opacity *= i.opacity
        return opacity
    }

    function test_valueStates_data() {
        return [
            { tag: "gauge", component: gaugeComponent, item: "valueText", property: "text", live: "12.3" },
            { tag: "metric", component: metricComponent, item: "primaryAsAbsolute", property: "text", live: "12.3" },
            { tag: "text display", component: textComponent, item: "valueText", property: "text", live: "12.3" },
            { tag: "single graph", component: graphComponent, item: "valueText", property: "text", live: "12.3 bar" },
            { tag: "tape", component: tapeComponent, item: "tapeReadout", property: "readoutText", live: "12 bar" }
        ]
    }

    // A value is shown only once it arrived, dimmed once its interface stops, and a signal that is
    // gone reads "Signal unavailable" instead of the last number.
    function test_valueStates(data) {
        const iface = "Quiet" + data.tag.replace(" ", "")
        DashboardFixture.setSignals(iface, [{ name: "Level", min: -50, max: 50, unit: "bar" }])
        const widget = createTemporaryObject(data.component, testCase, { interfaceName: iface, signalName: "Level" })
        const shown = findChild(widget, data.item)
        compare(shown[data.property], "\u2014")
        const dimmed = effectiveOpacity(shown, widget)

        DashboardFixture.push(iface, [12.3])
        tryCompare(shown, data.property, data.live)
        const live = effectiveOpacity(shown, widget)
        fuzzyCompare(dimmed, live * LiveValue.staleOpacity, 1e-9)

        DashboardFixture.setConnected(iface, false)
        fuzzyCompare(effectiveOpacity(shown, widget), dimmed, 1e-9)
        compare(shown[data.property], data.live)

        DashboardFixture.removeInterface(iface)
        compare(shown[data.property], "Signal unavailable")
    }

    function test_lampWithoutValueIsDark() {
        DashboardFixture.setSignals("QuietLamp", [{ name: "Run", dataType: 0 }])
        const lamp = createTemporaryObject(lampComponent, testCase, { interfaceName: "QuietLamp", signalName: "Run" })
        verify(!lamp.boolValue)
        compare(findChild(lamp, "indicator").color, Qt.color(TmUtils.Colors.surfaceVariant))
        compare(lamp._toolTipText, "Run - QuietLamp: \u2014")
        DashboardFixture.push("QuietLamp", [1])
        tryCompare(lamp, "boolValue", true)
        DashboardFixture.removeInterface("QuietLamp")
        verify(!lamp.boolValue)
        compare(lamp._toolTipText, "Run - QuietLamp: Signal unavailable")
    }

    function test_narrowCardSettles_data() {
        return [
            { tag: "30 x 40 grown to 30 x 150", width: 30, height: 40, grownHeight: 150 },
            { tag: "36 x 120 grown to 36 x 253", width: 36, height: 120, grownHeight: 253 }
        ]
    }

    // A card narrower than the texts of its rows: the rows take the card's width, not their texts',
    // so that the layout settles in one pass as the card grows and the value changes.
    function test_narrowCardSettles(data) {
        failOnWarning(/Polish loop/)
        const card = createTemporaryObject(metricComponent, testCase,
                                           { width: data.width, height: data.height, interfaceName: "Rig", signalName: "Bal" })
        const value = findChild(card, "primaryAsAbsolute")
        publish("Bal", 49.9)
        tryCompare(value, "text", "49.9")
        card.height = data.grownHeight
        publish("Bal", -45.55)
        tryCompare(value, "text", "-45.5")
        verify(Waits.windowPolished(card), "the card laid out at its new height")
        const inner = card.width - 2 * card._margin
        verify(inner > 0, "margins of " + card._margin + " px")
        verify(value.parent.width <= inner + 0.5, "the value row is " + value.parent.width + " px wide in " + inner)
    }

    // Sizes of the widgets' content as dropped at their default spans on the program's 1600 x 800
    // window (cells of 53.6 x 25.75 pixels, less the frame's gutter and margins): the essentials show
    // and nothing covers them.
    function test_dropSizeEssentials() {
        const lamp = createTemporaryObject(lampComponent, testCase, { width: 41.6, height: 13.75, interfaceName: "Rig", signalName: "Run" })
        verify(!findChild(lamp, "captionColumn").visible)
        compare([findChild(lamp, "indicator").width, findChild(lamp, "indicator").height], [41.6, 13.75])

        const card = createTemporaryObject(metricComponent, testCase, { width: 95.25, height: 39.5, interfaceName: "Rig", signalName: "Volt" })
        publish("Volt", 12.3)
        tryCompare(findChild(card, "primaryAsAbsolute"), "text", "12.3")
        verify(findChild(card, "primaryText").visible)

        const graph = createTemporaryObject(graphComponent, testCase, { width: 148.9, height: 65.25, interfaceName: "Rig", signalName: "Volt" })
        const top = findChild(graph, "topLabel")
        const bottom = findChild(graph, "bottomLabel")
        const value = findChild(graph, "valueText")
        tryCompare(value, "text", "12.3 V")
        verify(top.visible && bottom.visible)
        verify(top.y + top.height <= bottom.y)
        verify(bottom.x + bottom.contentWidth < value.x + value.width - value.contentWidth)
        verify(value.contentHeight <= value.height && value.y >= 0)
    }

    function segmentColours(card) {
        const repeater = findChild(card, "segments")
        const colours = []
        for (let i = 0; i < repeater.count; ++i)
            colours.push(repeater.itemAt(i).color.toString())
        return colours
    }

    function test_metric_data() {
        return [
            { tag: "percentage", signal: "Pct", value: 42.6, text: "43%", lit: 11, colour: "success" },
            { tag: "warning at 0.8", signal: "Pct", value: 80, text: "80%", lit: 21, colour: "warning" },
            { tag: "error at 0.95", signal: "Pct", value: 95, text: "95%", lit: 25, colour: "error" },
            { tag: "of max", signal: "Bal", value: 40, absolute: "40.0", min: "-50", max: "50", lit: 23, colour: "warning" }
        ]
    }

    function test_metric(data) {
        const card = bound(metricComponent, data.signal, data.value)
        compare(card.scaledSegmentCount, 26)
        if (data.text) {
            tryCompare(findChild(card, "primaryAsPercentage"), "text", data.text)
        } else {
            tryCompare(findChild(card, "primaryAsAbsolute"), "text", data.absolute)
            compare(findChild(card, "minLabel").text, data.min)
            compare(findChild(card, "maxLabel").text, data.max)
            verify(findChild(card, "primaryUnit").visible)
        }
        compare(card.filledSegments, data.lit)
        compare(card.barColor, Qt.color(TmUtils.Colors[data.colour]))
        tryVerify(() => segmentColours(card)[data.lit - 1] === Qt.color(TmUtils.Colors[data.colour]).toString())
    }

    function test_textDisplay_data() {
        return [
            { tag: "floating", signal: "Plain", value: 3.14159, text: "3.1" },
            { tag: "integer half up", signal: "Count", value: 2.5, text: "3" },
            { tag: "integer negative half", signal: "Count", value: -2.5, text: "-2" },
            { tag: "not a number", signal: "Plain", value: NaN, text: "\u2014" }
        ]
    }

    function test_textDisplay(data) {
        const display = bound(textComponent, data.signal, data.value)
        tryCompare(findChild(display, "valueText"), "text", data.text)
    }

    function test_textDisplayUnboundAndThrottled() {
        const display = createTemporaryObject(textComponent, testCase)
        compare(findChild(display, "valueText").text, "--")
        compare(findChild(display, "primaryText").text, "No signal")
        display.interfaceName = "Rig"
        display.signalName = "Plain"
        publish("Plain", 7)
        // The text changes at most every 400 ms.
        compare(findChild(display, "throttle").interval, 400)
        tryCompare(findChild(display, "valueText"), "text", "7.0")
    }

    function test_lamp_data() {
        return [
            { tag: "1", value: 1, on: true },
            { tag: "0.5", value: 0.5, on: true },
            { tag: "-1", value: -1, on: true },
            { tag: "NaN", value: NaN, on: true },
            { tag: "0", value: 0, on: false },
            { tag: "-0", value: -0, on: false }
        ]
    }

    function test_lamp(data) {
        // First the opposite state, shown, so that the value under test is a change.
        const lamp = bound(lampComponent, "Run", data.value === 0 ? 1 : 0)
        tryCompare(lamp, "boolValue", data.value === 0)
        publish("Run", data.value)
        tryCompare(lamp, "boolValue", data.on)
        tryCompare(findChild(lamp, "indicator"), "color", Qt.color(data.on ? TmUtils.Colors.success : TmUtils.Colors.disabled))
        compare(lamp._toolTipText, "Run - Rig: " + (data.on ? "true" : "false"))
    }

    function test_boolListRows() {
        const grid = createTemporaryObject(gridComponent, testCase)
        verify(findChild(grid, "emptyText").visible)
        compare(findChild(grid, "emptyText").text, "Drop boolean signals here")
        grid.bindings = [{ interfaceName: "Rig", signalName: "Run" }, { interfaceName: "Rig", signalName: "Count" }]
        verify(!findChild(grid, "emptyText").visible)
        const list = findChild(grid, "boolList")
        tryCompare(list, "count", 2)
        const first = list.itemAtIndex(0)
        const second = list.itemAtIndex(1)
        compare(first.height, 26)
        compare(second.y - first.y, 28)
        publish("Run", 1)
        tryCompare(first, "boolValue", true)
        verify(!second.boolValue)
    }

    function test_singleGraph() {
        const unbound = createTemporaryObject(graphComponent, testCase)
        compare(findChild(unbound, "topLabel").text, "300")
        compare(findChild(unbound, "bottomLabel").text, "-200")
        compare(findChild(unbound, "valueText").text, "--")

        const graph = bound(graphComponent, "Volt", 12.345)
        tryCompare(findChild(graph, "valueText"), "text", "12.3 V")
        const ranged = bound(graphComponent, "Pct", 1)
        compare(findChild(ranged, "topLabel").text, "100")
        compare(findChild(ranged, "bottomLabel").text, "0")
    }

    function test_textDisplayThenGraphShareOneHistory() {
        const display = createTemporaryObject(textComponent, testCase, { interfaceName: "Rig", signalName: "Bal" })
        verify(display.manager.capacity < 1700)
        const graph = createTemporaryObject(graphComponent, testCase, { interfaceName: "Rig", signalName: "Bal" })
        compare(graph.manager, display.manager)
        compare(display.manager.capacity, 1700)
    }

    function test_signalLabelSizes_data() {
        return [
            { tag: "stacked 9", props: { stacked: true, pixelSize: 9 }, secondary: 8 },
            { tag: "stacked 16", props: { stacked: true, pixelSize: 16 }, secondary: 14 },
            { tag: "inline 9", props: { pixelSize: 9 }, secondary: 9 },
            { tag: "vertical and stacked", props: { stacked: true, isVertical: true, pixelSize: 12 }, secondary: 10 }
        ]
    }

    function test_signalLabelSizes(data) {
        const label = createTemporaryObject(labelComponent, testCase, data.props)
        compare(label.secondaryPixelSize, data.secondary)
    }

    // At any width, each text the label draws stays within its own width (so it is cut short, not
    // drawn in full over its neighbour) and inside the label, and no two texts meet.
    function test_signalLabelTextsNeverMeet_data() {
        const rows = []
        for (const arrangement of ["inline", "stacked", "vertical"]) {
            for (const width of [0, 4, 12, 30, 60, 400])
                rows.push({ tag: arrangement + " " + width + " px", arrangement: arrangement, width: width })
        }
        return rows
    }

    function test_signalLabelTextsNeverMeet(data) {
        const label = createTemporaryObject(labelComponent, testCase, {
            signalName: "FaultAlarmActive", interfaceName: "Demo", x: 20, y: 20,
            stacked: data.arrangement !== "inline", isVertical: data.arrangement === "vertical" })
        label.width = data.arrangement === "vertical" ? label.implicitWidth : data.width
        label.height = data.arrangement === "vertical" ? data.width : label.implicitHeight
        verify(Waits.windowPolished(label), "the label laid out")
        const drawn = []
        const visit = (item) => {
            if (!item.visible)
                return
            if (item.text !== undefined && item.contentWidth !== undefined && item.text !== "") {
                verify(item.contentWidth <= item.width + 0.5,
                       "\"" + item.text + "\" is drawn " + item.contentWidth + " px wide in " + item.width + " px")
                const r = item.mapToItem(label, 0, 0, item.width, item.height)
                drawn.push({ text: item.text, rect: r })
            }
            for (let i = 0; i < item.children.length; ++i)
                visit(item.children[i])
        }
        visit(label)
        for (const entry of drawn) {
            const r = entry.rect
            verify(r.x >= -0.5 && r.y >= -0.5 && r.x + r.width <= label.width + 0.5 && r.y + r.height <= label.height + 0.5,
                   "\"" + entry.text + "\" runs out of the label: " + JSON.stringify(r))
        }
        for (let a = 0; a < drawn.length; ++a) {
            for (let b = a + 1; b < drawn.length; ++b) {
                const p = drawn[a].rect
                const q = drawn[b].rect
                verify(p.x + p.width <= q.x + 0.5 || q.x + q.width <= p.x + 0.5 || p.y + p.height <= q.y + 0.5
                       || q.y + q.height <= p.y + 0.5, "\"" + drawn[a].text + "\" meets \"" + drawn[b].text + "\"")
            }
        }
        if (data.width >= 60)
            verify(drawn.length >= 1, "nothing is drawn at " + data.width + " px")
    }

    function test_signalLabelLayouts() {
        const label = createTemporaryObject(labelComponent, testCase, { signalName: "", interfaceName: "" })
        const primary = findChild(label, "primaryText")
        compare(primary.text, "No signal")
        compare(label.implicitWidth, primary.implicitWidth)
        label.signalName = "Temp"
        label.interfaceName = "Rig"
        compare(label.implicitWidth, primary.implicitWidth + 6 + findChild(label, "secondaryText").implicitWidth)
        label.isBound = false
        compare(primary.color, Qt.color(TmUtils.Colors.textTertiary))

        label.stacked = true
        verify(findChild(label, "stackedColumn").visible)
        compare(label.implicitHeight, findChild(label, "stackedPrimaryText").implicitHeight
                + findChild(label, "stackedSecondaryText").implicitHeight)
        label.isVertical = true
        verify(findChild(label, "verticalHolder").visible)
        compare(label.implicitWidth, findChild(label, "verticalPrimaryText").implicitHeight
                + findChild(label, "verticalSecondaryText").implicitHeight)

        // Inline and narrower than the signal name: the name is cut short at the label's edge, the
        // interface gets no room.
        label.isVertical = false
        label.stacked = false
        label.width = 10
        compare(primary.width, 10)
        verify(primary.truncated)
        compare(findChild(label, "secondaryText").width, 0)
    }
}
