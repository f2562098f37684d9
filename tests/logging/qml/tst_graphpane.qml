import QtQuick
import QtTest
import TestSupport
import apps.logging
import LoggingFixture
import imports.utils 1.0 as TmUtils

// One graph pane of the timeline: its Y scaling, its slots, and the gestures by real input events.
TestCase {
    id: testCase
    name: "LogGraphPane"
    width: 800
    height: 500
    visible: true
    when: windowShown

    readonly property var palette: ["#4CAF50", "#2196F3", "#FF9800", "#E91E63", "#9C27B0", "#00FF85", "#CDDC39", "#F44336"]

    Component {
        id: paneComponent
        LogGraphPane {
            width: 700
            height: 300
            signalNames: ["a", "b", "c"]
            seriesPalette: testCase.palette
            xRange: ({ min: 0, max: 6 })
            windowSpanUs: 6000000
        }
    }
    // The pane made between the window's frames, as inside the logging page.
    Component {
        id: asyncPaneComponent
        Loader {
            asynchronous: true
            sourceComponent: paneComponent
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }
    Component {
        id: dragProxyComponent
        Item {
            width: 2
            height: 2
            property string signalName: ""
            Drag.keys: ["tandemix/logsignal"]
            Drag.hotSpot.x: 1
            Drag.hotSpot.y: 1
        }
    }

    function spy(target, name) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: name })
    }

    function slot(pane, i) {
        return findChild(pane, "graph").seriesList[i]
    }

    function stats(lo, hi) {
        return { perSignal: { a: { min: lo, max: hi, count: 2 } } }
    }

    function makePane(props) {
        const pane = createTemporaryObject(paneComponent, testCase, props || {})
        verify(Waits.windowPolished(pane), "the pane laid out")
        return pane
    }

    function test_yRangeSequence() {
        const pane = makePane()
        compare([pane._yLo, pane._yHi], [-1, 1])
        const steps = [
            { lo: 5, hi: 5, range: [3.9, 6.1] },
            { lo: 0, hi: 10, range: [-0.5, 10.5] },
            { lo: 1, hi: 9, range: [-0.5, 10.5] },
            { lo: 2, hi: 8, range: [1.7, 8.3] },
            { lo: -1, hi: 11, range: [-1.6, 11.6] },
        ]
        pane._yLo = -1
        pane._yHi = 1
        for (let i = 0; i < steps.length; ++i) {
            if (i === 1) {
                pane._yLo = -1
                pane._yHi = 1
            }
            pane.applyResult({}, stats(steps[i].lo, steps[i].hi), ["a"])
            fuzzyCompare(pane._yLo, steps[i].range[0], 1e-9, "low after step " + i)
            fuzzyCompare(pane._yHi, steps[i].range[1], 1e-9, "high after step " + i)
        }
        // No perSignal, or only values that are not finite, leave the range.
        pane.applyResult({}, {}, ["a"])
        pane.applyResult({}, { perSignal: { a: { min: NaN, max: 3 } } }, ["a"])
        pane.applyResult({}, stats(0, 1), ["b"])
        fuzzyCompare(pane._yLo, -1.6, 1e-9)
        fuzzyCompare(pane._yHi, 11.6, 1e-9)
        // The label room follows the range's ends.
        verify(pane.widestYLabelPx > 0)
    }

    function test_yTicksPerHeight_data() {
        return [
            { tag: "300 px", height: 300, lo: -0.5, hi: 10.5, step: 2, decimals: 0, anchor: -2 },
            { tag: "100 px", height: 100, lo: -1, hi: 1, step: 0.5, decimals: 1, anchor: -1 },
            { tag: "700 px", height: 700, lo: 0.2, hi: 0.45, step: 0.05, decimals: 2, anchor: 0.2 },
            { tag: "1000 px", height: 1000, lo: 0, hi: 12000, step: 2000, decimals: 0, anchor: 0 },
        ]
    }

    function test_yTicksPerHeight(data) {
        const pane = makePane({ height: data.height })
        pane._yLo = data.lo
        pane._yHi = data.hi
        const axis = findChild(pane, "graph").axisY
        tryVerify(() => Math.abs(axis.min - data.lo) < 1e-9 && Math.abs(axis.max - data.hi) < 1e-9)
        fuzzyCompare(pane._yStep, data.step, 1e-12)
        compare(pane._yDecimals, data.decimals)
        compare(axis.labelDecimals, data.decimals)
        fuzzyCompare(axis.tickAnchor, data.anchor, 1e-9)
        compare(axis.subTickCount, 4)
    }

    function test_slots() {
        const pane = makePane({ signalNames: ["a", "b", "c", "d"], paletteOffset: 5 })
        const points = [Qt.point(0, 1), Qt.point(1, 2), Qt.point(2, NaN), Qt.point(3, 4)]
        pane.applyResult({ a: points, b: points, c: points }, stats(1, 4), ["a", "b"])
        compare(slot(pane, 0).count, 4)
        compare(slot(pane, 1).count, 4)
        for (let i = 2; i < 6; ++i)
            compare(slot(pane, i).count, 0, "slot " + i)
        // A name missing from the reply empties its slot.
        pane.applyResult({ a: points, c: points }, stats(1, 4), ["a", "x", "c"])
        compare(slot(pane, 1).count, 0)
        compare(slot(pane, 2).count, 4)
        // Colours run on from the offset: slot 4 of offset 5 takes palette entry 1.
        verify(Qt.colorEqual(slot(pane, 4).color, testCase.palette[1]))
        verify(Qt.colorEqual(slot(pane, 0).color, testCase.palette[5]))
        compare(slot(pane, 0).width, 2)

        // Going from [a, b, c] to [a, c]: slot 0 keeps its points, slots 1 and 2 are emptied.
        pane.signalNames = ["a", "b", "c"]
        pane.applyResult({ a: points, b: points, c: points }, stats(1, 4), ["a", "b", "c"])
        const yLo = pane._yLo
        pane.signalNames = ["a", "c"]
        compare(slot(pane, 0).count, 4)
        compare(slot(pane, 1).count, 0)
        compare(slot(pane, 2).count, 0)
        verify(!slot(pane, 2).visible)
        verify(slot(pane, 1).visible)
        compare(slot(pane, 1).name, "c")
        compare(pane._yLo, yLo)
        verify(Waits.windowPolished(pane), "the legend laid out")
        const legend = findChild(pane, "legend")
        let entries = 0
        for (let i = 0; i < legend.children.length; ++i)
            entries += legend.children[i].objectName === "legendEntry" && legend.children[i].visible ? 1 : 0
        compare(entries, 2)

        pane.clearSeries()
        for (let i = 0; i < 6; ++i)
            compare(slot(pane, i).count, 0)
        compare(pane._yLo, yLo)
        compare(pane.full, false)
        pane.signalNames = ["a", "b", "c", "d", "e", "f"]
        compare(pane.full, true)
    }

    // Made between the window's frames, the slots come last first; the graph still holds (and draws)
    // them in slot order, and a result that came before them reaches their points.
    function test_slotsMadeLaterKeepTheirOrder() {
        const loader = createTemporaryObject(asyncPaneComponent, testCase)
        tryCompare(loader, "status", Loader.Ready, 30000)
        const pane = loader.item
        const graph = findChild(pane, "graph")
        tryCompare(graph.seriesList, "length", 6)
        const names = []
        for (let i = 0; i < 6; ++i)
            names.push(slot(pane, i).name)
        compare(names, ["a", "b", "c", "", "", ""])
        verify(Qt.colorEqual(slot(pane, 0).color, testCase.palette[0]))
        verify(Qt.colorEqual(slot(pane, 2).color, testCase.palette[2]))
        pane.applyResult({ a: [Qt.point(0, 1), Qt.point(1, 2)], c: [Qt.point(0, 3)] }, stats(1, 3), ["a", "b", "c"])
        compare([slot(pane, 0).count, slot(pane, 1).count, slot(pane, 2).count], [2, 0, 1])
    }

    function test_legendShowsNamesAsPlainText() {
        const pane = makePane({ signalNames: ["Demo::<b>bold</b>"] })
        const name = findChild(pane, "legendName")
        compare(name.text, "Demo::<b>bold</b>")
        compare(name.textFormat, Text.PlainText)
        const removed = spy(pane, "signalRemoveRequested")
        mouseClick(findChild(pane, "legendRemove"))
        compare(removed.count, 1)
        compare(removed.signalArguments[0][0], "Demo::<b>bold</b>")
    }

    // A Shift-drag through the given x positions (the first is the press, the last the release).
    function shiftDrag(surface, xs, y, beforeRelease) {
        verify(LoggingFixture.sendMouse(0, surface, xs[0], y, Qt.ShiftModifier))
        for (let i = 1; i < xs.length; ++i)
            verify(LoggingFixture.sendMouse(1, surface, xs[i], y, Qt.ShiftModifier))
        if (beforeRelease)
            beforeRelease()
        verify(LoggingFixture.sendMouse(2, surface, xs[xs.length - 1], y, Qt.ShiftModifier))
    }

    function test_bandZoom_data() {
        return [
            { tag: "7 px emits nothing", xs: [100, 130, 150, 107], emits: false },
            { tag: "8 px emits", xs: [100, 130, 150, 108], emits: true, f: [100, 108] },
            { tag: "right to left", xs: [300, 270, 200], emits: true, f: [200, 300] },
            { tag: "past both edges", xs: [5, 100, 2000], emits: true, f: [5, "width"] },
            { tag: "past the left edge", xs: [300, 200, -80], emits: true, f: [0, 300] },
        ]
    }

    function test_bandZoom(data) {
        const pane = makePane()
        const surface = findChild(pane, "plotSurface")
        const band = spy(pane, "bandZoomRequested")
        const pans = spy(pane, "panStarted")
        const activations = spy(pane, "activateRequested")
        let shown = false
        shiftDrag(surface, data.xs, surface.height / 2, () => shown = findChild(pane, "rubberBand").visible)
        verify(shown, "the rubber band shows during the drag")
        verify(!findChild(pane, "rubberBand").visible)
        compare(pans.count, 0)
        compare(activations.count, 0)
        compare(band.count, data.emits ? 1 : 0)
        if (data.emits) {
            const f0 = band.signalArguments[0][0]
            const f1 = band.signalArguments[0][1]
            verify(0 <= f0 && f0 < f1 && f1 <= 1, f0 + " .. " + f1)
            const right = data.f[1] === "width" ? surface.width : data.f[1]
            fuzzyCompare(f0, data.f[0] / surface.width, 1e-9)
            fuzzyCompare(f1, right / surface.width, 1e-9)
        }
    }

    function test_bandLabelAndEscape() {
        const pane = makePane()
        const surface = findChild(pane, "plotSurface")
        const band = spy(pane, "bandZoomRequested")
        const quarter = surface.width / 4
        let label = ""
        shiftDrag(surface, [10, 40, 10 + quarter], surface.height / 2, () => {
            // A quarter of a 6 s window.
            label = findChild(pane, "bandLabel").text
            verify(findChild(pane, "bandLabel").visible)
            keyClick(Qt.Key_Escape)
            verify(!findChild(pane, "rubberBand").visible)
            verify(LoggingFixture.sendMouse(1, surface, 20 + quarter, surface.height / 2, Qt.ShiftModifier))
            verify(!findChild(pane, "rubberBand").visible)
        })
        compare(label, "1.50 s")
        compare(band.count, 0)
        // Escape outside a band drag does nothing; the next band drag works again.
        keyClick(Qt.Key_Escape)
        shiftDrag(surface, [10, 40, 60], surface.height / 2)
        compare(band.count, 1)
    }

    function test_panDrag() {
        const pane = makePane()
        const surface = findChild(pane, "plotSurface")
        const started = spy(pane, "panStarted")
        const moved = spy(pane, "panMoved")
        const ended = spy(pane, "panEnded")
        const activations = spy(pane, "activateRequested")
        const y = surface.height / 2
        mousePress(surface, 100, y)
        for (let i = 1; i <= 10; ++i)
            mouseMove(surface, 100 + 10 * i, y, 0, Qt.LeftButton)
        mouseRelease(surface, 200, y)
        compare(started.count, 1)
        compare(ended.count, 1)
        verify(moved.count > 0)
        // The translation counts from the press: the last one is the whole distance.
        fuzzyCompare(moved.signalArguments[moved.count - 1][0], 100 / surface.width, 1e-9)
        compare(activations.count, 0)
    }

    function test_wheel_data() {
        return [
            { tag: "notch away zooms", dx: 0, dy: 120, zoom: 120 },
            { tag: "notch back zooms", dx: 0, dy: -120, zoom: -120 },
            { tag: "equal deltas zoom", dx: 120, dy: 120, zoom: 120 },
            { tag: "horizontal notch pans", dx: -120, dy: 0, pan: -0.1 },
            { tag: "nothing", dx: 0, dy: 0 },
        ]
    }

    function test_wheel(data) {
        const pane = makePane()
        const surface = findChild(pane, "plotSurface")
        const zooms = spy(pane, "zoomRequested")
        const pans = spy(pane, "panStepRequested")
        mouseWheel(surface, surface.width / 4, surface.height / 2, data.dx, data.dy)
        compare(zooms.count, data.zoom !== undefined ? 1 : 0)
        compare(pans.count, data.pan !== undefined ? 1 : 0)
        if (data.zoom !== undefined) {
            fuzzyCompare(zooms.signalArguments[0][0], 0.25, 0.01)
            compare(zooms.signalArguments[0][1], data.zoom)
        }
        if (data.pan !== undefined)
            fuzzyCompare(pans.signalArguments[0][0], data.pan, 1e-9)
    }

    function test_touchpadScroll() {
        const pane = makePane()
        pane.width += 600 - pane.plotArea.width
        compare(pane.plotArea.width, 600)
        const surface = findChild(pane, "plotSurface")
        const pans = spy(pane, "panStepRequested")
        verify(LoggingFixture.sendWheel(surface, 300, surface.height / 2, 30, 0, 36, 0))
        compare(pans.count, 1)
        fuzzyCompare(pans.signalArguments[0][0], 0.05, 1e-9)
    }

    function test_taps() {
        const pane = makePane()
        const surface = findChild(pane, "plotSurface")
        const order = []
        pane.activateRequested.connect(() => order.push("activate"))
        pane.resetRequested.connect(() => order.push("reset"))
        pane.contextMenuRequested.connect((x, y) => order.push("menu " + Math.round(x) + "," + Math.round(y)))
        mouseClick(surface, 50, 50)
        compare(order, ["activate"])
        wait(Qt.styleHints.mouseDoubleClickInterval + 50)
        order.length = 0
        mouseDoubleClickSequence(surface, 60, 60)
        compare(order, ["activate", "reset"])
        wait(Qt.styleHints.mouseDoubleClickInterval + 50)
        order.length = 0
        mouseClick(surface, 70, 40, Qt.RightButton)
        const scene = surface.mapToItem(null, 70, 40)
        compare(order, ["activate", "menu " + Math.round(scene.x) + "," + Math.round(scene.y)])
    }

    function test_drop_data() {
        return [
            { tag: "named", name: "Demo::a", full: false, emits: true },
            { tag: "full pane still reports", name: "Demo::g", full: true, emits: true },
            { tag: "empty name refused", name: "", full: false, emits: false },
        ]
    }

    function test_drop(data) {
        const pane = makePane({ signalNames: data.full ? ["a", "b", "c", "d", "e", "f"] : ["a"], active: true })
        const proxy = createTemporaryObject(dragProxyComponent, testCase, { signalName: data.name })
        const dropped = spy(pane, "signalDropped")
        const activeFrame = findChild(pane, "activeFrame")
        const dropFrame = findChild(pane, "dropFrame")
        verify(activeFrame.visible)
        proxy.x = pane.x + 100
        proxy.y = pane.y + 100
        proxy.Drag.active = true
        proxy.x += 5
        compare(dropFrame.visible, data.emits)
        compare(activeFrame.visible, !data.emits)
        if (data.emits)
            verify(Qt.colorEqual(dropFrame.border.color, data.full ? TmUtils.Colors.error : TmUtils.Colors.accent))
        proxy.Drag.drop()
        proxy.Drag.active = false
        compare(dropped.count, data.emits ? 1 : 0)
        if (data.emits)
            compare(dropped.signalArguments[0][0], data.name)
        verify(!dropFrame.visible)
        verify(activeFrame.visible)
    }
}
