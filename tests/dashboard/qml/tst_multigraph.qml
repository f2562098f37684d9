import QtQuick
import QtTest
import TestSupport
import imports.utils 1.0 as TmUtils
import Tandemix
import apps.dashboard
import DashboardTest

// The graph pane and the multi-graph widget inside the real frame, on the real store and hub.
TestCase {
    id: testCase
    name: "MultiGraph"
    width: 900
    height: 700
    visible: true
    when: windowShown

    property int dashboardId: -1
    readonly property var signalNames: ["A", "B", "C", "D", "E", "F", "G", "Huge", "Tiny"]

    Component {
        id: managerComponent
        GraphSignalManager {}
    }

    Component {
        id: paneComponent
        GraphPane {
            width: 500
            height: 300
            xRange: ({ min: 0, max: 30 })
        }
    }

    // Stands in for the view's signal drag proxy.
    Component {
        id: signalSourceComponent
        Item {
            property var signal: null
            property string interfaceName: "Rig"
            Drag.keys: ["tandemix/signal"]
        }
    }

    Component {
        id: frameComponent
        DashboardWidget {
            width: 700
            height: 500
            widgetType: "multiGraph"
            cellWidth: 40
            cellHeight: 30
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function initTestCase() {
        verify(DashboardFixture.initializeBackend())
        DashboardFixture.setSignals("Rig", signalNames.map(name => ({ name: name })))
        const sessionId = DashboardFixture.createSession("Graphs")
        dashboardId = DashboardManager.createDashboard(sessionId, "Graphs")
        verify(dashboardId > 0)
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function publish(values) {
        DashboardFixture.push("Rig", signalNames.map(name => values[name] !== undefined ? values[name] : 0))
    }

    function makePane(properties) {
        const manager = createTemporaryObject(managerComponent, testCase)
        const pane = createTemporaryObject(paneComponent, testCase, Object.assign({ manager: manager, paneIndex: 0 }, properties || {}))
        return { manager: manager, pane: pane }
    }

    function dragOnto(item, signalName) {
        const source = createTemporaryObject(signalSourceComponent, testCase,
                                             { x: item.x + 100, y: item.y + 100, signal: signalName ? { name: signalName, valueKind: 1 } : null })
        source.Drag.active = true
        return source
    }

    function test_paneRefusesFullDuplicateAndEmptyDrags() {
        const t = makePane()
        for (const name of ["A", "B", "C", "D", "E", "F"])
            verify(t.manager.addSignal("Rig", name, 0))
        verify(t.pane.full)
        const dropped = spy(t.pane, "signalDropped")
        const highlight = findChild(t.pane, "dropHighlight")
        for (const name of ["G", "A", ""]) {
            const source = dragOnto(t.pane, name)
            verify(!highlight.visible)
            source.Drag.drop()
            compare(dropped.count, 0)
        }

        // The same signal is taken by a pane that does not show it yet.
        const other = createTemporaryObject(paneComponent, testCase, { manager: t.manager, paneIndex: 1, y: 320 })
        const otherDropped = spy(other, "signalDropped")
        const activated = spy(other, "activateRequested")
        const source = dragOnto(other, "A")
        verify(findChild(other, "dropHighlight").visible)
        source.Drag.drop()
        compare(activated.count, 1)
        compare(otherDropped.count, 1)
        compare(Array.from(otherDropped.signalArguments[0])[0], "Rig")
    }

    function test_oneSampleDrawsOnlyAsPoints() {
        const t = makePane()
        verify(t.manager.addSignal("Rig", "A", 0))
        verify(DashboardFixture.loadHistory(t.manager, 0, [0], [3]))
        t.pane.updateSeries(30, 400)
        compare(findChild(t.pane, "lineSeries_0").count, 0)
        t.pane.showAsLines = false
        t.pane.updateSeries(30, 400)
        const points = findChild(t.pane, "scatterSeries_0")
        compare(points.count, 1)
        compare(points.markerSize, 6)
    }

    function test_valueAxis_data() {
        return [
            { tag: "auto without data", autoY: true, lo: -15, hi: 20, tick: 5 },
            { tag: "manual 10..10", autoY: false, min: 10, max: 10, lo: 10, hi: 11, tick: 1 },
            { tag: "manual 0..1000", autoY: false, min: 0, max: 1000, lo: 0, hi: 1000, tick: 125 }
        ]
    }

    function test_valueAxis(data) {
        const t = makePane({ autoY: data.autoY, manualYMin: data.min || 0, manualYMax: data.max || 0 })
        t.pane.updateSeries(30, 400)
        const axis = findChild(t.pane, "axisY")
        compare([axis.min, axis.max, axis.tickInterval], [data.lo, data.hi, data.tick])
    }

    // Values near the ends of the double range overflow the automatic range; the axis falls back.
    function test_valueAxisNeverTakesNonFiniteBounds() {
        const t = makePane()
        verify(t.manager.addSignal("Rig", "Huge", 0))
        verify(t.manager.addSignal("Rig", "Tiny", 0))
        verify(DashboardFixture.loadHistory(t.manager, 0, [0], [1e308]))
        verify(DashboardFixture.loadHistory(t.manager, 1, [0], [-1e308]))
        t.pane.updateSeries(30, 400)
        const axis = findChild(t.pane, "axisY")
        compare([axis.min, axis.max, axis.tickInterval], [-15, 20, 5])
        verify(isFinite(t.pane.widestYLabelPx))
    }

    function test_timeTicks_data() {
        return [
            { tag: "0..30", max: 30, tick: 1.5 },
            { tag: "0..300", max: 300, tick: 15 }
        ]
    }

    function test_timeTicks(data) {
        const t = makePane({ xRange: { min: 0, max: data.max } })
        compare(findChild(t.pane, "axisX").tickInterval, data.tick)
        compare(findChild(t.pane, "axisX").subTickCount, 4)
    }

    function test_rightTapActivatesThenAsksForTheMenu() {
        const t = makePane()
        const order = []
        t.pane.activateRequested.connect(() => order.push("activate"))
        t.pane.contextMenuRequested.connect((x, y) => order.push([x, y]))
        mouseClick(t.pane, 200, 150, Qt.RightButton)
        compare(order.length, 2)
        compare(order[0], "activate")
        const scene = t.pane.mapToItem(null, 200, 150)
        compare(order[1], [scene.x, scene.y])
        mouseClick(t.pane, 200, 150, Qt.LeftButton)
        compare(order.length, 3)
    }

    function test_gridOffHidesOnlyTheGrid() {
        const t = makePane()
        const theme = findChild(t.pane, "graph").theme
        verify(theme.grid.mainColor.a > 0)
        t.pane.gridVisible = false
        compare(theme.grid.mainColor.a, 0)
        compare(theme.grid.subColor.a, 0)
        verify(theme.axisY.mainColor.a > 0)
        verify(theme.axisY.labelTextColor.a > 0)
    }

    function makeWidget(config, bindings) {
        const id = DashboardManager.addWidget(dashboardId, "multiGraph", 0, 0, 10, 6, "multiGraph")
        verify(id > 0)
        if (config)
            DashboardManager.setWidgetConfig(id, config)
        for (const b of bindings || [])
            DashboardManager.bindSignal(id, "Rig", b.name, false, b.pane || 0)
        const frame = createTemporaryObject(frameComponent, testCase, { widgetId: id })
        const widget = findChild(frame, "contentLoader").item
        verify(widget)
        return { id: id, frame: frame, widget: widget }
    }

    function test_paneCount_data() {
        return [
            { tag: "5", config: { paneCount: 5 }, panes: 3 },
            { tag: "0", config: { paneCount: 0 }, panes: 1 },
            { tag: "-1", config: { paneCount: -1 }, panes: 1 },
            { tag: "missing", config: {}, panes: 1 }
        ]
    }

    function test_paneCount(data) {
        const t = makeWidget(data.config)
        compare(t.widget.paneCount, data.panes)
        compare(findChild(t.widget, "paneRepeater").count, data.panes)
    }

    function test_addPaneNeedsRoom() {
        const t = makeWidget({ paneCount: 2 })
        const stack = findChild(t.widget, "paneStack")
        t.frame.height += 250 - stack.height
        compare(stack.height, 250)
        verify(!t.widget.canAddPane)
        t.frame.height += 20
        compare(stack.height, 270)
        verify(t.widget.canAddPane)
        verify(t.widget.canRemovePane)
    }

    function test_statusLine() {
        DashboardFixture.setConnected("Rig", true)
        DashboardFixture.setConnected("Other", true)
        const t = makeWidget({ paneCount: 2 }, [{ name: "A" }, { name: "B" }, { name: "C", pane: 1 }, { name: "D", pane: 1 }])
        DashboardManager.bindSignal(t.id, "Other", "X", false, 1)
        const status = findChild(t.widget, "statusText")
        tryCompare(status, "text", "Running  |  5 signals in 2 graphs")
        compare(status.color, Qt.color(TmUtils.Colors.success))
        // Sources that stop are counted; once none delivers, the widget says it stopped.
        DashboardFixture.setConnected("Other", false)
        compare(status.text, "Running  |  5 signals in 2 graphs, 1 stopped")
        DashboardFixture.setConnected("Rig", false)
        compare(status.text, "Stopped  |  5 signals in 2 graphs")
        compare(status.color, Qt.color(TmUtils.Colors.warning))
        DashboardFixture.setConnected("Rig", true)
        const single = makeWidget({}, [{ name: "A" }])
        mouseClick(findChild(single.widget, "pauseButton"))
        compare(findChild(single.widget, "statusText").text, "Paused  |  1 signal")
    }

    // The count reads "1 signal" for one; the play button offers pause only while the status says
    // the graphs run, and plays when they are stopped or paused.
    function test_countAndPlayButtonFollowTheStatus_data() {
        return [
            { tag: "one running", signals: 1, connected: true, pause: false, status: "Running  |  1 signal", icon: "pause" },
            { tag: "two running", signals: 2, connected: true, pause: false, status: "Running  |  2 signals", icon: "pause" },
            { tag: "one stopped", signals: 1, connected: false, pause: false, status: "Stopped  |  1 signal", icon: "play" },
            { tag: "two paused", signals: 2, connected: true, pause: true, status: "Paused  |  2 signals", icon: "play" },
            { tag: "stopped and paused", signals: 1, connected: false, pause: true, status: "Paused  |  1 signal", icon: "play" }
        ]
    }

    function test_countAndPlayButtonFollowTheStatus(data) {
        DashboardFixture.setConnected("Rig", true)
        const names = data.signals === 1 ? [{ name: "A" }] : [{ name: "A" }, { name: "B" }]
        const t = makeWidget({}, names)
        const button = findChild(t.widget, "pauseButton")
        if (data.pause)
            mouseClick(button)
        DashboardFixture.setConnected("Rig", data.connected)
        tryCompare(findChild(t.widget, "statusText"), "text", data.status)
        compare(String(button.iconSource), String(TmUtils.Icons[data.icon]))
        DashboardFixture.setConnected("Rig", true)
    }

    // At its drop size on the program's 1600 x 800 window (10 x 6 cells of about 54 x 25 pixels) the
    // widget gives its height to the plot: the pane keeps at least the height a new pane must have,
    // the status moves into the toolbar, and nothing is drawn past the widget's edges.
    function test_dropSizeKeepsThePlot() {
        DashboardFixture.setConnected("Rig", true)
        const t = makeWidget({}, [{ name: "A" }])
        t.frame.width = 533
        t.frame.height = 151
        const pane = findChild(t.widget, "pane_0")
        tryVerify(() => pane.height >= t.widget.minPaneHeight)
        verify(!findChild(t.widget, "statusLine").visible)
        const status = findChild(t.widget, "toolbarStatusText")
        verify(status.visible)
        tryCompare(status, "text", "Running  |  1 signal")
        compare(findChild(pane, "axisX").titleText, "")
        verify(pane.plotArea.height >= pane.height / 2)
        // Every control of the toolbar, the Y range included, stays inside the widget.
        t.widget._setPaneSetting(0, "autoY", false)
        const toolbar = findChild(t.widget, "pauseButton").parent
        tryVerify(() => findChild(t.widget, "yRangeRow").visible)
        for (let i = 0; i < toolbar.children.length; ++i) {
            const item = toolbar.children[i]
            if (!item.visible)
                continue
            const box = item.mapToItem(t.widget, 0, 0)
            verify(box.x >= 0 && box.x + item.width <= t.widget.width + 0.5, item.objectName + " leaves the widget")
        }
    }

    // At any size the toolbar's controls stand side by side inside the widget, the status among
    // them, pause always there; below them a plot with room for its curves, or, in a widget too
    // low for one, no plot at all rather than a strip; in and out of edit mode.
    function test_smallSizesKeepControlsApartAndAPlot_data() {
        const rows = []
        for (const size of [[210, 73], [263, 99], [317, 73], [425, 125], [533, 151]]) {
            for (const edit of [false, true])
                rows.push({ tag: size[0] + " x " + size[1] + (edit ? " in edit mode" : ""), width: size[0],
                            height: size[1], edit: edit, autoY: true })
        }
        rows.push({ tag: "317 x 151 with a Y range", width: 317, height: 151, edit: false, autoY: false })
        return rows
    }

    function test_smallSizesKeepControlsApartAndAPlot(data) {
        DashboardFixture.setConnected("Rig", true)
        const t = makeWidget({}, [{ name: "A" }])
        t.frame.width = data.width
        t.frame.height = data.height
        t.frame.editMode = data.edit
        if (!data.autoY)
            t.widget._setPaneSetting(0, "autoY", false)
        const pane = findChild(t.widget, "pane_0")
        tryCompare(findChild(t.widget, "signalManager"), "activeSignalCount", 1)
        verify(Waits.windowPolished(t.frame), "the widget laid out")
        const toolbar = findChild(t.widget, "pauseButton").parent
        verify(toolbar.visible || data.edit && data.height < 80, "the toolbar gives way")
        verify(findChild(t.widget, "pauseButton").visible === toolbar.visible)
        const status = findChild(t.widget, toolbar.visible ? "toolbarStatusText" : "statusText")
        tryVerify(() => status.visible && status.text.length > 0 && !status.truncated, 5000, "the status is not shown whole")
        compare(toolbarFaults(t.widget), [])
        if (findChild(t.widget, "paneFrame").visible)
            tryVerify(() => pane.plotArea.height >= 16, 5000, "the plot is " + pane.plotArea.height + " px high")
        else
            verify(data.height < 100, "no plot in a widget " + data.height + " px high")
    }

    // What is wrong with the toolbar's placing: a shown control that leaves the widget or lies over
    // another one. Empty when the toolbar gives way as a whole.
    function toolbarFaults(widget) {
        const toolbar = findChild(widget, "pauseButton").parent
        if (!toolbar.visible)
            return []
        const faults = []
        const shown = []
        for (let i = 0; i < toolbar.children.length; ++i) {
            const item = toolbar.children[i]
            if (!item.visible || item.width <= 0 || (item.text === undefined && item.objectName === ""))
                continue
            const name = item.objectName || item.text
            const box = item.mapToItem(widget, 0, 0, item.width, item.height)
            if (box.x < -0.5 || box.x + box.width > widget.width + 0.5)
                faults.push(name + " leaves the widget")
            for (const other of shown) {
                if (box.x + box.width > other.box.x + 0.5 && other.box.x + other.box.width > box.x + 0.5)
                    faults.push(name + " lies over " + other.name)
            }
            shown.push({ name: name, box: box })
        }
        return faults
    }

    // A control that shows or hides while the widget is resized in the same turn (as when a
    // dashboard is made between frames and sized before the row has placed it) is placed all the
    // same: the row lays itself out again rather than keep the places it had.
    function test_toolbarPlacesControlsShownDuringAResize_data() {
        return [
            { tag: "Y range shown", autoYBefore: true, autoYAfter: false },
            { tag: "Y range hidden", autoYBefore: false, autoYAfter: true }
        ]
    }

    function test_toolbarPlacesControlsShownDuringAResize(data) {
        const t = makeWidget({ panes: [{ autoY: data.autoYBefore, yMin: -15, yMax: 20 }] })
        t.frame.width = 533
        t.frame.height = 151
        verify(Waits.windowPolished(t.frame), "the widget laid out")
        compare(toolbarFaults(t.widget), [])

        t.widget._setPaneSetting(0, "autoY", data.autoYAfter)
        t.frame.height = 155
        verify(Waits.windowPolished(t.frame), "the widget laid out again")
        compare(findChild(t.widget, "yRangeRow").visible, !data.autoYAfter)
        compare(toolbarFaults(t.widget), [])
    }

    // A click in a Y range field lands in the field, not on a step button: what is typed is stored.
    // What is typed is stored and shown on the axis at once, also where no refresh comes: on a
    // graph with nothing to draw and on a paused one.
    function test_yRangeFieldsTakeTypedValues_data() {
        return [
            { tag: "minimum, nothing bound", field: "yMinSpinBox", key: "yMin", bound: "min", typed: "-50", stored: -50,
              paused: false },
            { tag: "maximum, paused", field: "yMaxSpinBox", key: "yMax", bound: "max", typed: "150", stored: 150,
              paused: true }
        ]
    }

    function test_yRangeFieldsTakeTypedValues(data) {
        DashboardFixture.setConnected("Rig", true)
        const t = makeWidget({ panes: [{ autoY: false, yMin: -15, yMax: 20 }] }, data.paused ? [{ name: "A" }] : [])
        if (data.paused) {
            verify(Waits.windowPolished(t.widget), "the toolbar laid out")
            mouseClick(findChild(t.widget, "pauseButton"))
            tryCompare(findChild(t.widget, "statusText"), "text", "Paused  |  1 signal")
        }
        const axis = findChild(findChild(t.widget, "pane_0"), "axisY")
        compare([axis.min, axis.max], [-15, 20])
        const spinBox = findChild(t.widget, data.field)
        tryVerify(() => spinBox.visible && spinBox.width > 0)
        const input = spinBox.contentItem
        mouseClick(input, input.width / 2, input.height / 2)
        tryVerify(() => input.activeFocus)
        keySequence(StandardKey.SelectAll)
        for (const c of data.typed)
            keyClick(c)
        keyClick(Qt.Key_Return)
        tryVerify(() => DashboardManager.widgetConfig(t.id).panes[0][data.key] === data.stored)
        tryCompare(axis, data.bound, data.stored)
        // The step buttons sit beside the field and still step.
        mouseClick(spinBox.up.indicator)
        tryVerify(() => DashboardManager.widgetConfig(t.id).panes[0][data.key] === data.stored + 1)
        tryCompare(axis, data.bound, data.stored + 1)
    }

    // "Add graph below" disabled for want of room says so while the pointer rests on it.
    function test_disabledAddSaysWhy() {
        const t = makeWidget({})
        t.frame.height = 200
        tryVerify(() => !t.widget.canAddPane)
        const pane = findChild(t.widget, "pane_0")
        tryVerify(() => pane.height > 50)
        mouseClick(pane, pane.width / 2, pane.height / 2, Qt.RightButton)
        const menu = findChild(t.widget, "contextMenu")
        tryCompare(menu, "opened", true)
        const item = findChild(menu, "addPaneItem")
        verify(!item.enabled)
        const tip = findChild(menu, "disabledEntryToolTip")
        mouseMove(item, item.width / 2, item.height / 2)
        tryCompare(tip, "visible", true)
        compare(tip.text, "Make the widget taller to add another graph")
        menu.close()
    }

    // The time axis spans the window the slider shows, also on a graph with nothing to draw.
    function test_timeSliderStoresWholeSeconds() {
        const t = makeWidget({})
        const slider = findChild(t.widget, "timeRangeSlider")
        const axis = findChild(findChild(t.widget, "pane_0"), "axisX")
        compare(findChild(t.widget, "timeValueText").text, "60s")
        compare([axis.min, axis.max], [0, 60])
        slider.value = 7.6
        slider.moved()
        compare(findChild(t.widget, "timeValueText").text, "8s")
        tryCompare(axis, "max", 7.6)
        const stored = spy(DashboardManager, "widgetConfigChanged")
        tryVerify(() => DashboardManager.widgetConfig(t.id).timeRangeS === 8, 2000)
        compare(stored.count, 1)
    }

    // The frame hands the widget its settings anew whenever one of them is stored or the signal lists
    // change (another session made active, an interface's list): a time window set and still waiting
    // for its write stays on show and is stored, not put back to the stored one.
    function test_timeWindowWaitingForItsWriteOutlastsARead_data() {
        return [
            { tag: "a Y bound stepped", stepYMax: true },
            { tag: "new signal lists", stepYMax: false }
        ]
    }

    function test_timeWindowWaitingForItsWriteOutlastsARead(data) {
        const t = makeWidget({ timeRangeS: 60, panes: [{ autoY: false, yMin: -15, yMax: 20 }] })
        const slider = findChild(t.widget, "timeRangeSlider")
        const stepUp = findChild(t.widget, "yMaxSpinBox").up.indicator
        tryVerify(() => slider.visible && slider.width > 0 && stepUp.visible)
        mouseClick(slider, slider.width * 0.8, slider.height / 2)
        const set = Math.floor(slider.value + 0.5)
        verify(Math.abs(set - 60) > 5, "the slider moved to " + set)
        const writeTimer = findChild(t.widget, "settingsWriteTimer")
        verify(writeTimer.running)

        if (data.stepYMax)
            mouseClick(stepUp)
        else
            Backend.signalConfigsChanged(Backend.signalConfigs())
        verify(writeTimer.running, "the read came after the write")
        compare(Math.floor(slider.value + 0.5), set)
        compare(findChild(t.widget, "timeValueText").text, set + "s")
        tryVerify(() => DashboardManager.widgetConfig(t.id).timeRangeS === set, 2000)
        compare(DashboardManager.widgetConfig(t.id).panes[0].yMax, data.stepYMax ? 21 : 20)
        compare(Math.floor(slider.value + 0.5), set)
    }

    function test_twoGridClicksStoreNothing() {
        const t = makeWidget({ gridVisible: true, showAsLines: true, timeRangeS: 60 })
        const stored = spy(DashboardManager, "widgetConfigChanged")
        const grid = findChild(t.widget, "gridButton")
        mouseClick(grid)
        mouseClick(grid)
        // The write runs once the clicks have settled; back where it started, it stores nothing.
        const writeTimer = findChild(t.widget, "settingsWriteTimer")
        verify(writeTimer.running)
        tryCompare(writeTimer, "running", false)
        compare(stored.count, 0)
        mouseClick(grid)
        tryCompare(stored, "count", 1, 2000)
        compare(DashboardManager.widgetConfig(t.id).gridVisible, false)
    }

    function test_paneSettingsCutToThePaneCount() {
        const panes = [{ autoY: true, yMin: -15, yMax: 20 }, { autoY: true, yMin: -15, yMax: 20 },
                       { autoY: false, yMin: 1, yMax: 2 }]
        const t = makeWidget({ paneCount: 2, panes: panes })
        t.widget._setPaneSetting(1, "autoY", false)
        const stored = DashboardManager.widgetConfig(t.id).panes
        compare(stored.length, 2)
        compare(stored[1].autoY, false)
    }

    function test_removingTheLastOfThreeKeepsTheMiddleActive() {
        const t = makeWidget({ paneCount: 3 })
        const third = findChild(t.widget, "pane_2")
        tryVerify(() => third.height > 50 && third.y >= 2 * third.height - 1)
        mouseClick(third, third.width / 2, third.height / 2, Qt.RightButton)
        compare(t.widget.activePaneIndex, 2)
        const menu = findChild(t.widget, "contextMenu")
        tryCompare(menu, "opened", true)
        findChild(menu, "removePaneItem").triggered()
        tryCompare(t.widget, "paneCount", 2)
        compare(t.widget.activePaneIndex, 1)
        menu.close()
    }

    function test_bindingBeyondThePanesDrawsInTheLast() {
        const t = makeWidget({}, [{ name: "E", pane: 2 }])
        compare(t.widget.paneCount, 1)
        const manager = findChild(t.widget, "signalManager")
        compare(manager.paneLegends[0], ["Rig.E"])
        DashboardManager.setWidgetConfig(t.id, { paneCount: 3 })
        compare(manager.paneLegends[2], ["Rig.E"])
    }

    function test_panesShareOneGutter() {
        const t = makeWidget({ paneCount: 2, panes: [{ autoY: false, yMin: -10000, yMax: 20 }, { autoY: true, yMin: -15, yMax: 20 }] },
                             [{ name: "A" }, { name: "B", pane: 1 }])
        const first = findChild(t.widget, "pane_0")
        const second = findChild(t.widget, "pane_1")
        publish({ A: 1, B: 2 })
        tryVerify(() => first.widestYLabelPx > second.widestYLabelPx)
        tryVerify(() => t.widget._intrinsicGutter >= 0)
        compare(first.extraLeftMargin, second.extraLeftMargin)
        tryCompare(second.plotArea, "x", first.plotArea.x)
        // The widest label ("-10000.0") stays inside the pane, left of its plot.
        verify(first.plotArea.x >= first.widestYLabelPx)
    }

    function test_windowScrollsWithTheNewestSample() {
        const t = makeWidget({ timeRangeS: 60 }, [{ name: "A" }])
        const manager = findChild(t.widget, "signalManager")
        DashboardFixture.loadHistory(manager, 0, [10, 12.4], [1, 2])
        t.widget.updateGraphData()
        compare([t.widget.xRange.min, t.widget.xRange.max], [0, 60])
        DashboardFixture.loadHistory(manager, 0, [40, 100], [1, 2])
        t.widget.updateGraphData()
        compare([t.widget.xRange.min, t.widget.xRange.max], [40, 100])
    }
}
