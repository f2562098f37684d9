import QtQuick
import QtTest
import imports.controls 1.0 as TmControls

TestCase {
    id: testCase
    name: "TmAxisRange"

    // An axis that records the order of its writes.
    Component {
        id: axisComponent
        QtObject {
            property real min: 0
            property real max: 10
            property real tickAnchor: 0
            property real tickInterval: 0
            property var writes: []
            onMinChanged: writes.push("min=" + min)
            onMaxChanged: writes.push("max=" + max)
        }
    }

    Component {
        id: rangeComponent
        TmControls.TmAxisRange {}
    }

    function test_immediateRangeReachesAxis() {
        const axis = createTemporaryObject(axisComponent, testCase)
        const range = createTemporaryObject(rangeComponent, testCase, { axis: axis, min: 2, max: 8 })
        compare(axis.min, 2)
        compare(axis.max, 8)
        range.max = 9
        compare(axis.max, 9)
    }

    function test_refusedRangesChangeNothing_data() {
        return [
            { tag: "empty", min: 5, max: 5 },
            { tag: "inverted", min: 6, max: 5 },
            { tag: "NaN minimum", min: NaN, max: 5 },
            { tag: "infinite maximum", min: 1, max: Infinity },
            { tag: "negative infinity", min: -Infinity, max: 5 }
        ]
    }

    function test_refusedRangesChangeNothing(data) {
        const axis = createTemporaryObject(axisComponent, testCase)
        const range = createTemporaryObject(rangeComponent, testCase, { axis: axis, min: 1, max: 4 })
        axis.writes = []
        range.min = data.min
        range.max = data.max
        compare(axis.writes.length, 0)
        compare(axis.min, 1)
        compare(axis.max, 4)
    }

    function test_tickGuard_data() {
        return [
            { tag: "default step, far away", interval: 0, min: 1000000000, max: 1000000001, accepted: false,
              warning: "TmAxisRange: range 1000000000 .. 1000000001 is too far from the tick anchor to draw; keeping the previous one" },
            { tag: "unit step, exactly at the limit", interval: 1, min: 10000000, max: 10000010, accepted: true },
            { tag: "unit step, one past the limit", interval: 1, min: 10000001, max: 10000010, accepted: false,
              warning: "TmAxisRange: range 10000001 .. 10000010 is too far from the tick anchor to draw; keeping the previous one" }
        ]
    }

    function test_tickGuard(data) {
        const axis = createTemporaryObject(axisComponent, testCase, { tickInterval: data.interval })
        const range = createTemporaryObject(rangeComponent, testCase, { axis: axis, min: 0, max: 10 })
        if (!data.accepted)
            ignoreWarning(data.warning)
        range.max = data.max
        range.min = data.min
        compare(axis.min, data.accepted ? data.min : 0)
    }

    function test_writeOrderKeepsMinBelowMax() {
        const axis = createTemporaryObject(axisComponent, testCase)
        const range = createTemporaryObject(rangeComponent, testCase, { axis: axis, min: 0, max: 10 })
        axis.writes = []
        range.min = 20          // 20..10 is refused silently
        range.max = 30
        compare(axis.writes, ["max=30", "min=20"])

        axis.writes = []
        range.min = 0
        range.max = 10          // downwards: min first
        compare(axis.writes, ["min=0", "max=10"])
    }

    function test_unchangedTargetWritesNothing() {
        const axis = createTemporaryObject(axisComponent, testCase)
        const range = createTemporaryObject(rangeComponent, testCase, { axis: axis, min: 2, max: 3 })
        axis.min = -5
        axis.writes = []
        range.min = 2
        range.max = 3
        compare(axis.writes.length, 0)
    }

    function test_rangeSetBeforeAxisAppliesWhenAxisArrives() {
        const axis = createTemporaryObject(axisComponent, testCase)
        const range = createTemporaryObject(rangeComponent, testCase, { min: 3, max: 7 })
        range.axis = axis
        compare(axis.min, 3)
        compare(axis.max, 7)
    }

    function test_newAxisGetsTheCurrentRange() {
        const first = createTemporaryObject(axisComponent, testCase)
        const second = createTemporaryObject(axisComponent, testCase)
        const range = createTemporaryObject(rangeComponent, testCase, { axis: first, min: 3, max: 7, duration: 150 })
        tryCompare(first, "min", 3)
        range.axis = second
        compare(second.min, 3)
        compare(second.max, 7)
    }

    function test_easedRangeEndsAtTarget() {
        const axis = createTemporaryObject(axisComponent, testCase)
        const range = createTemporaryObject(rangeComponent, testCase, { axis: axis, min: 0, max: 10, duration: 150 })
        range.max = 20
        verify(axis.max < 20)
        tryCompare(axis, "max", 20)
        // A refused range during an animation lets it finish at its previous target.
        range.max = 40
        range.min = 50
        tryCompare(axis, "max", 40)
        compare(axis.min, 0)
    }
}
