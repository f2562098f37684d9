import QtQuick
import QtTest
import TestSupport
import apps.logging

// The overview strip under the timeline and the timeline's context menu.
TestCase {
    id: testCase
    name: "TimelineRangeSlider"
    width: 800
    height: 400
    visible: true
    when: windowShown

    Component {
        id: sliderComponent
        TimelineRangeSlider {
            x: 50
            y: 50
            width: 600
            height: 72
            rangeStartUs: 0
            rangeEndUs: 60000000
            viewStartUs: 0
            viewEndUs: 10000000
        }
    }
    Component {
        id: menuComponent
        TimelineContextMenu {
            canFocus: true
            focusDepth: 0
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spy(target, name) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: name })
    }

    function makeSlider(props) {
        const slider = createTemporaryObject(sliderComponent, testCase, props || {})
        verify(Waits.windowPolished(slider), "the slider laid out")
        return slider
    }

    function lastWindow(windowSpy) {
        const args = windowSpy.signalArguments[windowSpy.count - 1]
        return [args[0], args[1]]
    }

    function compareWindow(actual, expected) {
        fuzzyCompare(actual[0], expected[0], 1, "start " + actual)
        fuzzyCompare(actual[1], expected[1], 1, "end " + actual)
    }

    function test_mapping() {
        const slider = makeSlider()
        compare(slider.timeToX(0), 0)
        compare(slider.timeToX(60000000), 600)
        compare(slider.xToTime(300), 30000000)
        // An empty range never divides by zero.
        slider.rangeEndUs = 0
        compare(slider._span, 1)
        compare(slider._clampWindow(5, 100), [0, 1])
    }

    function test_wheel() {
        const slider = makeSlider()
        const requests = spy(slider, "windowRequested")
        const x = slider.timeToX(5000000)
        mouseWheel(slider, x, 36, 0, 120)
        compareWindow(lastWindow(requests), [750000, 9250000])
        mouseWheel(slider, x, 36, 0, -120)
        compareWindow(lastWindow(requests), [0, 11800000])
        // Only a horizontal delta zooms out as well.
        mouseWheel(slider, x, 36, 120, 0)
        compareWindow(lastWindow(requests), [0, 11800000])
        compare(requests.count, 3)
    }

    function test_trackClicks() {
        const slider = makeSlider({ viewStartUs: 20000000, viewEndUs: 30000000 })
        const requests = spy(slider, "windowRequested")
        // One click centres the window on the clicked instant, 250 ms later, with its width kept.
        mouseClick(slider, slider.timeToX(50000000), 36)
        compare(requests.count, 0)
        requests.wait(2000)
        compareWindow(lastWindow(requests), [45000000, 55000000])
        verify(slider.activeFocus)
        // Near the end the window slides back inside.
        mouseClick(slider, slider.timeToX(58000000), 36)
        requests.wait(2000)
        compareWindow(lastWindow(requests), [50000000, 60000000])
        // Two clicks within 250 ms ask for the whole range and do not centre afterwards.
        requests.clear()
        mouseClick(slider, slider.timeToX(5000000), 36)
        mouseClick(slider, slider.timeToX(5000000), 36)
        compare(requests.count, 1)
        compareWindow(lastWindow(requests), [0, 60000000])
        // The 250 ms of a pending centring have passed.
        verify(Waits.periodsPassed(250, 2))
        compare(requests.count, 1)
    }

    function test_keys_data() {
        return [
            { tag: "ctrl+shift+left", key: Qt.Key_Left, mods: Qt.ControlModifier | Qt.ShiftModifier, window: [21, 30] },
            { tag: "ctrl+shift+right", key: Qt.Key_Right, mods: Qt.ControlModifier | Qt.ShiftModifier, window: [20, 29] },
            { tag: "ctrl+left", key: Qt.Key_Left, mods: Qt.ControlModifier, window: [19, 30] },
            { tag: "ctrl+right", key: Qt.Key_Right, mods: Qt.ControlModifier, window: [20, 31] },
            { tag: "left", key: Qt.Key_Left, mods: Qt.NoModifier, window: [19, 29] },
            { tag: "right", key: Qt.Key_Right, mods: Qt.NoModifier, window: [21, 31] },
            { tag: "shift+left pans", key: Qt.Key_Left, mods: Qt.ShiftModifier, window: [19, 29] },
            { tag: "ctrl+left at the start", key: Qt.Key_Left, mods: Qt.ControlModifier, start: 0, window: [0, 11] },
            { tag: "left at the start", key: Qt.Key_Left, mods: Qt.NoModifier, start: 0, window: [0, 10] },
            { tag: "up is not handled", key: Qt.Key_Up, mods: Qt.NoModifier, window: null },
        ]
    }

    function test_keys(data) {
        const start = data.start !== undefined ? data.start : 20
        const slider = makeSlider({ viewStartUs: start * 1e6, viewEndUs: (start + 10) * 1e6 })
        const requests = spy(slider, "windowRequested")
        slider.forceActiveFocus()
        keyClick(data.key, data.mods)
        if (data.window === null) {
            compare(requests.count, 0)
            return
        }
        compare(requests.count, 1)
        compareWindow(lastWindow(requests), [data.window[0] * 1e6, data.window[1] * 1e6])
    }

    function test_handles() {
        const slider = makeSlider({ viewStartUs: 20000000, viewEndUs: 30000000 })
        const requests = spy(slider, "windowRequested")
        const left = findChild(slider, "leftHandle")
        // Dragging the left handle beyond the right one stops minWindowUs before the end.
        mousePress(left, 4, 36)
        for (let i = 1; i <= 5; ++i)
            mouseMove(left, 4 + 60 * i, 36)
        mouseRelease(left, 304, 36)
        compareWindow(lastWindow(requests), [30000000 - 50000, 30000000])
        // ... and before the range's start at the start; the end never moves.
        mousePress(left, 4, 36)
        for (let i = 1; i <= 5; ++i)
            mouseMove(left, 4 - 60 * i, 36)
        mouseRelease(left, -296, 36)
        compareWindow(lastWindow(requests), [0, 30000000])
        // The window drag keeps the width and stops at the range end.
        const drag = findChild(slider, "windowDrag")
        mousePress(drag, 10, 36)
        for (let i = 1; i <= 10; ++i)
            mouseMove(drag, 10 + 50 * i, 36)
        mouseRelease(drag, 510, 36)
        compareWindow(lastWindow(requests), [50000000, 60000000])
    }

    function test_narrowWindowFrame() {
        const slider = makeSlider({ viewStartUs: 30000000, viewEndUs: 30100000 })
        const frame = findChild(slider, "windowRect")
        compare(frame.width, 8)
        fuzzyCompare(findChild(slider, "leftHandle").x, slider.timeToX(30000000) - 4, 1e-9)
        fuzzyCompare(findChild(slider, "rightHandle").x, slider.timeToX(30100000) - 4, 1e-9)
        compare(findChild(slider, "windowDrag").width, 0)
    }

    function test_fillPinches() {
        const slider = makeSlider()
        const p = (x, y) => Qt.point(x, y)
        const lower = [p(0, NaN), p(1, 0), p(2, 2), p(3, NaN), p(4, NaN), p(5, 4), p(6, NaN)]
        const upper = [p(0, NaN), p(1, 2), p(2, 4), p(3, NaN), p(4, 7), p(5, 6), p(6, NaN)]
        const fill = slider._fillOf(lower, upper)
        const flat = list => list.map(q => q.x + ":" + q.y)
        compare(flat(fill.lower), ["1:0", "2:2", "2:3", "5:5", "5:4", "5:5"])
        compare(flat(fill.upper), ["1:2", "2:4", "2:3", "5:5", "5:6", "5:5"])
    }

    function countSeries(overview, test) {
        let n = 0
        for (let i = 0; i < overview.seriesList.length; ++i)
            n += test(overview.seriesList[i]) ? 1 : 0
        return n
    }

    function test_bands() {
        const slider = makeSlider()
        const overview = findChild(slider, "overview")
        compare(overview.seriesList.length, 54)
        const points = []
        for (let i = 0; i <= 60; ++i)
            points.push(Qt.point(i, Math.sin(i / 5)))
        const entries = []
        for (let i = 0; i < 20; ++i)
            entries.push({ name: "s" + i, color: "#ff0000", lower: points, upper: points })
        slider.overviewSeries = entries
        verify(Waits.framesShown(slider, 2), "no frame was shown")
        compare(countSeries(overview, s => s.visible), 54)
        compare(countSeries(overview, s => s.visible && s.count === 61), 36)
        slider.overviewSeries = entries.slice(0, 2)
        compare(countSeries(overview, s => s.visible), 6)
        slider.overviewSeries = []
        compare(countSeries(overview, s => s.visible), 0)
        compare(countSeries(overview, s => s.count > 0), 0)
        verify(Waits.framesShown(slider, 2), "no frame was shown")
    }

    function test_gapBands() {
        // 600 px for 60 s: 10 px a second.
        const slider = makeSlider({ gaps: [
            { startUs: 10000000, endUs: 10290000 },
            { startUs: 20000000, endUs: 20300000 },
            { startUs: 55000000, endUs: 70000000 },
            { startUs: "x", endUs: 3 },
        ] })
        // A 2.9 px gap and one without times get no band; a 3 px gap does.
        const bands = findChild(slider, "gapBands")
        compare(bands.count, 2)
        verify(bands.itemAt(0).visible, "a 3 px gap is shown")
        compare(bands.itemAt(0).x, 200)
        compare(bands.itemAt(0).width, 3)
        verify(bands.itemAt(1).visible)
        compare(bands.itemAt(1).x + bands.itemAt(1).width, 600)

        const shown = bands.itemAt(1)
        mouseMove(shown, 10, 30)
        tryCompare(shown, "hovered", true)
        const tip = findChild(shown, "gapToolTip")
        tryCompare(tip, "opened", true, 3000)
        compare(tip.text, "No data · " + LogTimeFormat.range(55000000, 70000000) + " (15.0 s)")
        mouseMove(slider, 300, 30)

        // Twice as wide, the 2.9 px gap shows too.
        slider.width = 1200
        tryCompare(bands, "count", 3)
        compare(bands.itemAt(0).width, 5.8)
    }

    function menuItem(menu, name) {
        for (let i = 0; i < menu.count; ++i) {
            if (menu.itemAt(i).objectName === name)
                return menu.itemAt(i)
        }
        return null
    }

    function test_menuOnSlider() {
        const menu = createTemporaryObject(menuComponent, testCase, { paneIndex: -1, focusDepth: 0 })
        menu.popup(testCase, 10, 10)
        tryCompare(menu, "opened", true)
        const visibleItems = []
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item.visible)
                visibleItems.push(item)
            else
                compare(item.height, 0)
        }
        compare(visibleItems.map(i => i.text), ["Focus on window", "Zoom out one level", "Show full session"])
        compare(visibleItems.map(i => i.enabled), [true, false, false])
        // No gap where the hidden entries would be.
        fuzzyCompare(menu.contentItem.contentHeight, 3 * 32, 1)
        menu.close()
    }

    function test_menuOnPane_data() {
        return [
            { tag: "one pane", canAdd: true, canRemove: false, depth: 1 },
            { tag: "three panes", canAdd: false, canRemove: true, depth: 0 },
        ]
    }

    function test_menuOnPane(data) {
        const menu = createTemporaryObject(menuComponent, testCase, {
            paneIndex: 0, canAddPane: data.canAdd, canRemovePane: data.canRemove, focusDepth: data.depth, canFocus: false })
        const spies = ["focusRequested", "popRequested", "clearRequested", "addPaneRequested", "removePaneRequested"]
                      .map(name => spy(menu, name))
        menu.popup(testCase, 10, 10)
        tryCompare(menu, "opened", true)
        const texts = []
        const enabled = []
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item.visible && item.text !== undefined) {
                texts.push(item.text)
                enabled.push(item.enabled)
            }
        }
        compare(texts, ["Focus on window", "Zoom out one level", "Show full session", "Add graph below",
                        "Remove this graph"])
        compare(enabled, [false, data.depth > 0, data.depth > 0, data.canAdd, data.canRemove])
        const enabledItem = menuItem(menu, data.canAdd ? "addPaneItem" : "removePaneItem")
        mouseClick(enabledItem)
        compare(spies[data.canAdd ? 3 : 4].count, 1)
        tryCompare(menu, "opened", false)
        menu.popup(testCase, 10, 10)
        tryCompare(menu, "opened", true)
        mouseClick(menuItem(menu, data.canAdd ? "removePaneItem" : "addPaneItem"))
        compare(spies[3].count + spies[4].count, 1, "a disabled entry cannot be chosen")
        menu.close()
    }
}
