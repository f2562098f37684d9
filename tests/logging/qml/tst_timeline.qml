import QtQuick
import QtTest
import TestSupport
import apps.logging

// The timeline panel over a fake data source: the view window, the focus stack, the unit, the
// gutter, the context menu and the two coalesced request streams.
TestCase {
    id: testCase
    name: "LogTimelinePanel"
    width: 1000
    height: 700
    visible: true
    when: windowShown

    readonly property var palette: ["#4CAF50", "#2196F3", "#FF9800", "#E91E63", "#9C27B0", "#00FF85", "#CDDC39", "#F44336"]

    Component {
        id: sourceComponent
        FakeLogSource {}
    }
    Component {
        id: timelineComponent
        LogTimelinePanel {
            width: 900
            height: 600
            panes: [["Demo::a", "Demo::b"], ["Demo::c"]]
            seriesPalette: testCase.palette
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spy(target, name) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: name })
    }

    // A timeline over a 60 s recording showing it whole, with nothing in flight and nothing due.
    function makeTimeline(props, sourceProps) {
        const source = createTemporaryObject(sourceComponent, testCase, sourceProps || {})
        const properties = Object.assign({ source: source }, props || {})
        const timeline = createTemporaryObject(timelineComponent, testCase, properties)
        verify(Waits.windowPolished(timeline), "the timeline laid out")
        timeline.resetToSession()
        settle(timeline, source)
        return timeline
    }

    // Fires the pumps by hand and answers every request until nothing is due.
    function settle(timeline, source) {
        const detail = findChild(timeline, "detailPump")
        const overview = findChild(timeline, "overviewPump")
        for (let round = 0; round < 5; ++round) {
            detail.stop()
            overview.stop()
            timeline.store.pumpDetail()
            timeline.store.pumpOverview()
            const open = source.requests.filter(r => r.id === timeline.store.detailInFlight || r.id === timeline.store.overviewInFlight)
            if (open.length === 0)
                break
            open.forEach(r => source.replyTo(r))
        }
        detail.stop()
        overview.stop()
    }

    function panes(timeline) {
        const repeater = findChild(timeline, "paneRepeater")
        const list = []
        for (let i = 0; i < repeater.count; ++i)
            list.push(repeater.itemAt(i))
        return list
    }

    function test_tickSteps_data() {
        return [
            { span: 0.05, step: 0.01, format: "%.2f" },
            { span: 0.5, step: 0.1, format: "%.1f" },
            { span: 1, step: 0.2, format: "%.1f" },
            { span: 2, step: 0.5, format: "%.1f" },
            { span: 8, step: 1, format: "%.0f" },
            { span: 30, step: 5, format: "%.0f" },
            { span: 60, step: 10, format: "%.0f" },
            { span: 100, step: 20, format: "%.0f" },
            { span: 0, step: 0, format: "%.3f" },
        ].map(row => Object.assign({ tag: String(row.span) }, row))
    }

    function test_tickSteps(data) {
        const timeline = createTemporaryObject(timelineComponent, testCase, { source: null })
        fuzzyCompare(timeline.tickIntervalFor(data.span), data.step, 1e-12)
        compare(timeline.labelFormatFor(timeline.tickIntervalFor(data.span)), data.format)
    }

    function test_paletteAndPanes() {
        const timeline = makeTimeline({ panes: [["a", "b"], ["c"], ["d", "e"]], activePaneIndex: 1 })
        compare(timeline._paletteOffsets, [0, 2, 3])
        const list = panes(timeline)
        compare(list.length, 3)
        compare(list.map(p => p.paletteOffset), [0, 2, 3])
        compare(list.map(p => p.active), [false, true, false])
        compare(list.map(p => p.xLabelsVisible), [false, false, true])
        compare(list.map(p => p.xTitle), ["", "", "Time (s)"])
        timeline.panes = [["a"]]
        timeline.activePaneIndex = 0
        compare(panes(timeline)[0].active, false, "a lone pane is never active")
    }

    function test_zoomStopsAt50ms() {
        const timeline = makeTimeline()
        const pane = panes(timeline)[0]
        for (let i = 0; i < 80; ++i)
            pane.zoomRequested(0.5, 120)
        fuzzyCompare(timeline.viewEndUs - timeline.viewStartUs, 50000, 1e-6)
        const start = timeline.viewStartUs
        const pointer = timeline.store.fractionToTime(0.9)
        pane.zoomRequested(0.9, 120)
        fuzzyCompare(timeline.viewEndUs - timeline.viewStartUs, 50000, 1e-6)
        fuzzyCompare(timeline.viewStartUs, start + 0.15 * (pointer - start), 1e-3)
        // A notch back stretches the window to 118 %.
        pane.zoomRequested(0.5, -120)
        fuzzyCompare(timeline.viewEndUs - timeline.viewStartUs, 59000, 1e-3)
        // A band narrower than 50 ms yields 50 ms centred on the band.
        timeline.resetToSession()
        pane.bandZoomRequested(0.5, 0.5002)
        fuzzyCompare(timeline.viewEndUs - timeline.viewStartUs, 50000, 1e-6)
        fuzzyCompare((timeline.viewStartUs + timeline.viewEndUs) / 2, 30000000 + 0.0001 * 60000000, 1e-3)
    }

    function test_panKeepsLength() {
        const timeline = makeTimeline()
        const pane = panes(timeline)[0]
        pane.bandZoomRequested(0.5, 0.6)
        compare([timeline.viewStartUs, timeline.viewEndUs], [30000000, 36000000])
        pane.panStarted()
        pane.panMoved(-5)
        compare([timeline.viewStartUs, timeline.viewEndUs], [54000000, 60000000])
        pane.panMoved(10)
        compare([timeline.viewStartUs, timeline.viewEndUs], [0, 6000000])
        pane.panStepRequested(-0.5)
        compare([timeline.viewStartUs, timeline.viewEndUs], [3000000, 9000000])
        pane.resetRequested()
        compare([timeline.viewStartUs, timeline.viewEndUs], [0, 60000000])
    }

    function test_units_data() {
        return [
            { tag: "144 s stays seconds", from: 0, spans: [144], unit: 0 },
            { tag: "145 s switches to minutes", from: 0, spans: [145], unit: 1 },
            { tag: "minutes stay down to 96 s", from: 0, spans: [600, 96], unit: 1 },
            { tag: "below 96 s back to seconds", from: 0, spans: [600, 95.9], unit: 0 },
            { tag: "10 minutes", from: 0, spans: [600], unit: 1, title: "Time (min)" },
            { tag: "hours", from: 0, spans: [8641], unit: 2 },
            { tag: "days", from: 0, spans: [1.2 * 172800 + 1], unit: 3 },
        ]
    }

    function test_units(data) {
        const timeline = makeTimeline({}, { rangeEndUs: 10 * 86400e6 })
        timeline.store.setWindow(0, 10e6)
        compare(timeline.store.unitIndex, 0)
        for (const span of data.spans)
            timeline.store.setWindow(0, span * 1e6)
        compare(timeline.store.unitIndex, data.unit)
        if (data.title) {
            const list = panes(timeline)
            compare(list[list.length - 1].xTitle, data.title)
            compare(list[0].xTitle, "")
        }
        fuzzyCompare(timeline.store.xRange.max, data.spans[data.spans.length - 1] * 1e6 / timeline.store.unit.unitUs, 1e-9)
    }

    function test_focusStack() {
        const timeline = makeTimeline()
        const slider = findChild(timeline, "slider")
        verify(!timeline.canFocusWindow, "the whole range cannot become a focus level")
        timeline.focusOnWindow()
        compare(timeline.focusDepth, 0)
        timeline.store.setWindow(10000000, 20000000)
        verify(timeline.canFocusWindow)
        timeline.focusOnWindow()
        compare(timeline.focusDepth, 1)
        compare([timeline.rangeStartUs, timeline.rangeEndUs], [10000000, 20000000])
        compare([slider.rangeStartUs, slider.rangeEndUs], [10000000, 20000000])
        timeline.store.setWindow(12000000, 13000000)
        timeline.focusOnWindow()
        compare(timeline.focusDepth, 2)
        // Zoom out one level and the full session widen the range only.
        timeline.popFocus()
        compare([timeline.rangeStartUs, timeline.rangeEndUs], [10000000, 20000000])
        compare([timeline.viewStartUs, timeline.viewEndUs], [12000000, 13000000])
        timeline.clearFocus()
        compare(timeline.focusDepth, 0)
        compare([timeline.viewStartUs, timeline.viewEndUs], [12000000, 13000000])
        // Too short a level is refused; a level past the session is taken as it is.
        timeline.pushFocus(1000000, 1040000)
        compare(timeline.focusDepth, 0)
        timeline.pushFocus(-5000000, 5000000)
        compare(timeline.focusDepth, 1)
        compare([timeline.rangeStartUs, timeline.viewStartUs], [-5000000, -5000000])
        timeline.resetToSession()
        compare(timeline.focusDepth, 0)
        compare([timeline.viewStartUs, timeline.viewEndUs], [0, 60000000])
    }

    function test_equalPlotX() {
        const timeline = makeTimeline({ panes: [["a"], ["b"], ["c"]] })
        const list = panes(timeline)
        // Different label widths in each pane: the plot areas still start at one x.
        list[0].applyResult({}, { perSignal: { a: { min: 0, max: 1 } } }, ["a"])
        list[1].applyResult({}, { perSignal: { b: { min: -123456.5, max: 987654.25 } } }, ["b"])
        list[2].applyResult({}, { perSignal: { c: { min: 0.001, max: 0.002 } } }, ["c"])
        verify(timeline._intrinsicGutter > 0)
        tryVerify(() => list[1].widestYLabelPx > list[0].widestYLabelPx)
        const x = list[0].plotArea.x
        compare(list[1].plotArea.x, x)
        compare(list[2].plotArea.x, x)
        verify(x >= Math.max(timeline._intrinsicGutter, timeline._widestLabelPx + 20) - 1e-9)
        fuzzyCompare(x, Math.max(timeline._intrinsicGutter, timeline._widestLabelPx + 20), 1e-6)
        compare(findChild(timeline, "slider").x, x)
        compare(findChild(timeline, "windowAnchor").x, x)
        compare(findChild(timeline, "windowAnchor").text, LogTimeFormat.instant(0, true))
    }

    function test_menuEnables() {
        const timeline = makeTimeline({ panes: [["a"], ["b"], ["c"]], maxPanes: 3 })
        const menu = findChild(timeline, "contextMenu")
        const list = panes(timeline)
        const added = spy(timeline, "paneAddRequested")
        const removed = spy(timeline, "paneRemoveRequested")
        const surface = findChild(list[1], "plotSurface")
        mouseClick(surface, 30, 30, Qt.RightButton)
        tryCompare(menu, "opened", true)
        compare(menu.paneIndex, 1)
        compare(menu.canAddPane, false)
        compare(menu.canRemovePane, true)
        compare(menu.canFocus, false)
        menu.removePaneRequested()
        compare(removed.signalArguments[0][0], 1)
        menu.close()
        tryCompare(menu, "opened", false)
        // On the strip: only the focus entries.
        const slider = findChild(timeline, "slider")
        mouseClick(slider, 40, 30, Qt.RightButton)
        tryCompare(menu, "opened", true)
        compare(menu.paneIndex, -1)
        menu.close()
        tryCompare(menu, "opened", false)
        timeline.panes = [["a"]]
        compare(menu.canAddPane, true)
        compare(menu.canRemovePane, false)
        compare(added.count, 0)
    }

    function test_paneSignalsPassOn() {
        const timeline = makeTimeline()
        const list = panes(timeline)
        const activated = spy(timeline, "paneActivated")
        const dropped = spy(timeline, "signalDroppedOnPane")
        const removed = spy(timeline, "signalRemoveRequested")
        list[1].activateRequested()
        list[1].signalDropped("Demo::x")
        list[0].signalRemoveRequested("Demo::a")
        compare(activated.signalArguments[0][0], 1)
        compare([dropped.signalArguments[0][0], dropped.signalArguments[0][1]], [1, "Demo::x"])
        compare(removed.signalArguments[0][0], "Demo::a")
    }

    // --- requests ----------------------------------------------------------------------------------

    function test_burstCoalesces() {
        const timeline = makeTimeline()
        const source = timeline.source
        const detail = findChild(timeline, "detailPump")
        compare(detail.interval, 50)
        const before = source.ofKind("window").length
        for (let i = 1; i <= 10; ++i)
            timeline.store.setWindow(i * 1000000, i * 1000000 + 20000000)
        verify(detail.running)
        compare(source.ofKind("window").length, before)
        tryVerify(() => source.ofKind("window").length === before + 1, 2000)
        const request = source.last("window")
        compare([request.t0, request.t1], [10000000, 30000000])
        compare(request.originUs, 10000000)
        compare(request.unitUs, 1000000)
        compare(request.names, ["Demo::a", "Demo::b", "Demo::c"])
        verify(Waits.periodsPassed(detail.interval, 3))
        compare(source.ofKind("window").length, before + 1)
    }

    function test_inFlightDrag() {
        // The timer starts at 0 and fires at 50 (request A); the change at 80 starts the stopped
        // timer, which fires at 130 without effect; A's reply at 200 is drawn and starts the timer,
        // which fires at 250 with request B for the window of the change at 90.
        const timeline = makeTimeline()
        const source = timeline.source
        const detail = findChild(timeline, "detailPump")
        const before = source.ofKind("window").length
        timeline.store.setWindow(1000000, 11000000)                 // 0 ms
        verify(detail.running)
        detail.stop(); detail.triggered()                       // 50 ms
        compare(source.ofKind("window").length, before + 1)
        const a = source.last("window")
        timeline.store.setWindow(2000000, 12000000)                 // 80 ms
        verify(detail.running)
        timeline.store.setWindow(3000000, 13000000)                 // 90 ms
        detail.stop(); detail.triggered()                       // 130 ms
        compare(source.ofKind("window").length, before + 1)
        verify(!detail.running)
        source.replyTo(a, 5)                                    // 200 ms
        compare(panes(timeline)[0]._plottedSignals, ["Demo::a", "Demo::b"])
        compare(panes(timeline)[1]._plottedSignals, ["Demo::c"])
        verify(detail.running)
        detail.stop(); detail.triggered()                       // 250 ms
        compare(source.ofKind("window").length, before + 2)
        compare([source.last("window").t0, source.last("window").t1], [3000000, 13000000])
    }

    function test_maxPoints_data() {
        return [
            { tag: "150 px", plot: 150, maxPoints: 200 },
            { tag: "800 px", plot: 800, maxPoints: 800 },
        ]
    }

    function test_maxPoints(data) {
        const timeline = makeTimeline()
        timeline.width += data.plot - timeline._plotArea.width
        compare(timeline._plotArea.width, data.plot)
        settle(timeline, timeline.source)
        timeline.store.setWindow(0, 30000000)
        timeline.store.pumpDetail()
        compare(timeline.source.last("window").maxPoints, data.maxPoints)
        timeline.store.scheduleOverview()
        timeline.store.pumpOverview()
        compare(timeline.source.last("overview").maxPoints, data.plot)
    }

    function test_staleAndCrossStreamReplies() {
        const timeline = makeTimeline()
        const source = timeline.source
        const slider = findChild(timeline, "slider")
        timeline.store.setWindow(0, 30000000)
        timeline.store.pumpDetail()
        timeline.pushFocus(0, 40000000)
        // Both streams were cancelled; new ones go out.
        timeline.store.pumpDetail()
        timeline.store.pumpOverview()
        const detail = source.last("window")
        const overview = source.last("overview")
        const stale = source.ofKind("window").filter(r => r.id !== detail.id)
        const pane = panes(timeline)[0]
        // A stale reply is dropped.
        source.replyTo(stale[stale.length - 1])
        compare(pane._plottedSignals, [])
        compare(slider.overviewSeries.length, 0)
        // An overview reply with the detail's id would be a detail reply; ids are never mixed up.
        source.windowReady(overview.id, { "Demo::a": { lower: [Qt.point(0, 1)], upper: [Qt.point(0, 2)] } },
                           { min: 1, max: 2 })
        compare(pane._plottedSignals, [])
        compare(slider.overviewSeries.length, 3)
        compare(slider.overviewSeries[0].name, "Demo::a")
        verify(Qt.colorEqual(slider.overviewSeries[2].color, testCase.palette[2]))
        compare(slider.overviewSeries[1].lower, [])
        fuzzyCompare(slider.overviewMin, 0.95, 1e-9)
        fuzzyCompare(slider.overviewMax, 2.05, 1e-9)
        source.windowReady(overview.id, {}, { min: 3, max: 4 })
        fuzzyCompare(slider.overviewMin, 0.95, 1e-9, "a second reply with the same id is stale")
        source.replyTo(detail)
        compare(pane._plottedSignals, ["Demo::a", "Demo::b"])
    }

    function test_pushFocusCancelsBoth() {
        const timeline = makeTimeline()
        const source = timeline.source
        timeline.store.setWindow(0, 30000000)
        timeline.store.pumpDetail()
        findChild(timeline, "overviewPump").stop()
        timeline.store.scheduleOverview()
        timeline.store.pumpOverview()
        const detail = timeline.store.detailInFlight
        const overview = timeline.store.overviewInFlight
        verify(detail > 0 && overview > 0)
        timeline.pushFocus(5000000, 25000000)
        verify(source.cancelled.indexOf(detail) >= 0)
        verify(source.cancelled.indexOf(overview) >= 0)
        compare(timeline.store.detailInFlight, 0)
        compare(timeline.store.overviewInFlight, 0)
        compare(findChild(timeline, "slider").overviewSeries, [])
    }

    function test_sourceChangeForgetsWithoutCancelling() {
        const timeline = makeTimeline()
        const first = timeline.source
        timeline.store.setWindow(0, 30000000)
        timeline.store.pumpDetail()
        timeline.store.setWindow(5000000, 15000000)
        timeline.pushFocus(5000000, 15000000)
        timeline.store.pumpDetail()
        const cancelledBefore = first.cancelled.length
        const second = createTemporaryObject(sourceComponent, testCase, { rangeEndUs: 120000000 })
        timeline.source = second
        compare(first.cancelled.length, cancelledBefore)
        compare(second.cancelled.length, 0)
        compare(timeline.focusDepth, 0)
        compare(timeline.store.detailInFlight, 0)
        compare(panes(timeline)[0]._plottedSignals, [])
    }

    // A file left out of the recording, its range unchanged: curves and overview are asked for again.
    function test_metadataChangeAsksAgain() {
        const timeline = makeTimeline()
        const source = timeline.source
        const windows = source.ofKind("window").length
        const overviews = source.ofKind("overview").length
        source.metadataChanged()
        settle(timeline, source)
        compare(source.ofKind("window").length, windows + 1)
        compare(source.ofKind("overview").length, overviews + 1)
    }

    function test_noSignalsNoRequest() {
        const timeline = makeTimeline({ panes: [[]] })
        const source = timeline.source
        timeline.store.setWindow(0, 10000000)
        timeline.store.pumpDetail()
        timeline.store.pumpOverview()
        compare(source.requests.length, 0)
        verify(timeline.store.detailDirty && timeline.store.overviewDirty)
        timeline.panes = [["Demo::a"]]
        timeline.store.pumpDetail()
        timeline.store.pumpOverview()
        compare(source.requests.length, 2)
    }

    function test_failures() {
        const timeline = makeTimeline()
        const source = timeline.source
        const pane = panes(timeline)[0]
        timeline.store.setWindow(0, 30000000)
        timeline.store.pumpDetail()
        source.replyTo(source.last("window"))
        compare(pane._plottedSignals, ["Demo::a", "Demo::b"])

        // A failure for the window on show keeps the curves; nothing is retried.
        timeline.store.setWindow(1000000, 31000000)
        findChild(timeline, "detailPump").stop()
        timeline.store.pumpDetail()
        let request = source.last("window")
        timeline.store.setWindow(request.t0, request.t1)
        ignoreWarning("LogTimelinePanel: window request failed: disk on fire")
        source.windowFailed(request.id, "disk on fire")
        compare(timeline.store.detailInFlight, 0)
        compare(findChild(pane, "graph").seriesList[0].count, 2)
        // The reason shows where the plot is, until a request is answered.
        const failure = findChild(timeline, "detailFailureText")
        verify(failure.visible)
        compare(failure.textFormat, Text.PlainText)
        compare(failure.text, "The data of this window cannot be read.\ndisk on fire")

        // A failure after the window moved on clears the curves, which would stand at wrong times.
        timeline.store.setWindow(2000000, 32000000)
        findChild(timeline, "detailPump").stop()
        timeline.store.pumpDetail()
        request = source.last("window")
        timeline.store.setWindow(4000000, 34000000)
        findChild(timeline, "detailPump").stop()
        const count = source.requests.length
        ignoreWarning("LogTimelinePanel: window request failed: query failed")
        source.windowFailed(request.id, "query failed")
        compare(findChild(pane, "graph").seriesList[0].count, 0)
        verify(!findChild(timeline, "detailPump").running)
        compare(source.requests.length, count)
        // A failure with an unknown id is ignored silently.
        source.windowFailed(9999, "not ours")
        timeline.store.scheduleDetail()
        findChild(timeline, "detailPump").stop()
        timeline.store.pumpDetail()
        source.replyTo(source.last("window"))
        verify(!failure.visible)

        // So does an overview's, on the strip.
        timeline.store.scheduleOverview()
        findChild(timeline, "overviewPump").stop()
        timeline.store.pumpOverview()
        let overviewId = timeline.store.overviewInFlight
        verify(overviewId !== 0)
        ignoreWarning("LogTimelinePanel: window request failed: no statistics")
        source.windowFailed(overviewId, "no statistics")
        const overviewFailure = findChild(timeline, "overviewFailureText")
        verify(overviewFailure.visible)
        compare(overviewFailure.textFormat, Text.PlainText)
        compare(overviewFailure.text, "The overview cannot be read: no statistics")
        timeline.store.scheduleOverview()
        findChild(timeline, "overviewPump").stop()
        timeline.store.pumpOverview()
        overviewId = timeline.store.overviewInFlight
        source.windowReady(overviewId, {}, { min: 0, max: 1 })
        verify(!overviewFailure.visible)
    }

    function test_latencyEndToEnd() {
        // With replies after 30 ms and the real timers: the panes and the strip fill by themselves.
        const timeline = makeTimeline({}, { latencyMs: 30, preferredCoalesceMs: 16 })
        timeline.store.setWindow(10000000, 20000000)
        tryVerify(() => timeline.source.last("window").t0 === 10000000 && timeline.store.detailInFlight === 0
                        && !timeline.store.detailDirty, 3000)
        compare(timeline.source.last("window").t1, 20000000)
        compare(findChild(panes(timeline)[1], "graph").seriesList[0].count, 2)
        timeline.pushFocus(10000000, 20000000)
        tryVerify(() => timeline.source.last("overview").t0 === 10000000 && timeline.store.overviewInFlight === 0, 3000)
        compare(findChild(timeline, "slider").overviewSeries.length, 3)
    }
}
