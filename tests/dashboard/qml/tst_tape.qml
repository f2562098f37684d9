import QtQuick
import QtTest
import apps.dashboard
import DashboardTest

// The vertical tape on the real registry and hub: its steps, spacing, ticks and readout.
TestCase {
    id: testCase
    name: "VerticalTape"
    width: 400
    height: 700
    visible: true
    when: windowShown

    readonly property var signalNames: ["T100", "T1", "Sym", "T1000", "Flat", "Big"]

    Component { id: tapeComponent; VerticalTapeWidget { width: 160; height: 300 } }
    Component { id: readoutComponent; TapeReadout {} }
    Component { id: tickComponent; TapeTick { width: 72; height: 8 } }

    function initTestCase() {
        verify(DashboardFixture.ensureHub())
        DashboardFixture.setSignals("Tape", [
            { name: "T100", min: 0, max: 100, unit: "m" },
            { name: "T1", min: 0, max: 1 },
            { name: "Sym", min: -10, max: 10 },
            { name: "T1000", min: 0, max: 1000 },
            { name: "Flat", unit: "V" },
            { name: "Big" }
        ])
    }

    function publish(signalName, value) {
        DashboardFixture.push("Tape", signalNames.map(name => name === signalName ? value : 0))
    }

    function tape(signalName, properties) {
        return createTemporaryObject(tapeComponent, testCase,
                                     Object.assign({ interfaceName: "Tape", signalName: signalName }, properties || {}))
    }

    function test_steps_data() {
        return [
            { tag: "0..100", signal: "T100", major: 20, minor: 4, labels: 0, readout: 0 },
            { tag: "0..1", signal: "T1", major: 0.2, minor: 0.04, labels: 1, readout: 2 },
            { tag: "-10..10", signal: "Sym", major: 5, minor: 1, labels: 0, readout: 0 },
            { tag: "0..1000", signal: "T1000", major: 200, minor: 40, labels: 0, readout: 0 },
            { tag: "no range", signal: "Flat", major: 1, minor: 0.2, labels: 0, readout: 1 }
        ]
    }

    function test_steps(data) {
        const t = tape(data.signal)
        fuzzyCompare(t.majorStep, data.major, 1e-12)
        fuzzyCompare(t.minorStep, data.minor, 1e-12)
        compare(t.labelDecimals, data.labels)
        compare(t.readoutDecimals, data.readout)
    }

    function test_readoutFollowsTheValue() {
        const t = tape("T1")
        publish("T1", 0.5)
        tryCompare(findChild(t, "tapeReadout"), "readoutText", "0.50")
        const labelled = []
        const ticks = findChild(t, "ticks")
        for (let i = 0; i < ticks.count; ++i) {
            if (ticks.itemAt(i).label.length > 0)
                labelled.push(ticks.itemAt(i).label)
        }
        verify(labelled.indexOf("0.4") >= 0 && labelled.indexOf("0.6") >= 0)

        const withUnit = tape("T100")
        publish("T100", 42)
        tryCompare(findChild(withUnit, "tapeReadout"), "readoutText", "42 m")
    }

    function test_spacingFollowsTheHeight_data() {
        return [
            { tag: "100 px", height: 100, spacing: 40 },
            { tag: "500 px", height: 500, spacing: 100 }
        ]
    }

    function test_spacingFollowsTheHeight(data) {
        const t = tape("T100", { height: data.height })
        const ticks = findChild(t, "ticks")
        compare(ticks.itemAt(0).height * 5, data.spacing)
    }

    function test_heightChangesOnceItStands_data() {
        return [
            { tag: "unbound", signal: "" },
            { tag: "gliding to a value", signal: "T100" }
        ]
    }

    // The layouts of a page coming up resize a tape that stands already, through heights that take
    // ticks away and bring them back: the scale follows every height with each tick placed.
    function test_heightChangesOnceItStands(data) {
        const t = tape(data.signal)
        if (data.signal.length > 0)
            publish(data.signal, 60)
        const ticks = findChild(t, "ticks")
        const body = findChild(t, "tapeBody")
        for (const height of [40, 12, 600, 25, 1, 0, 300]) {
            t.height = height
            compare(ticks.count, body._tickCount, "at " + height + " px")
            for (let i = 0; i < ticks.count; ++i)
                verify(isFinite(ticks.itemAt(i).y), "at " + height + " px")
        }
    }

    function test_negativeMinorIndexIsMajor() {
        const t = tape("T100")
        publish("T100", -20)
        const ticks = findChild(t, "ticks")
        tryVerify(() => {
            for (let i = 0; i < ticks.count; ++i) {
                if (ticks.itemAt(i).subIndex === -5)
                    return true
            }
            return false
        })
        for (let i = 0; i < ticks.count; ++i) {
            const tick = ticks.itemAt(i)
            if (tick.subIndex === -5) {
                verify(tick.isMajor)
                compare(tick.label, "-20")
                compare(tick.tier, 0)
            } else if (tick.subIndex >= -4 && tick.subIndex <= -1) {
                verify(!tick.isMajor)
                compare(tick.label, "")
            }
        }
    }

    // Far beyond a 32-bit minor index the scale is still laid out; a value that is not finite
    // leaves it where it stood.
    function test_hugeAndNonFiniteValues() {
        const t = tape("Big")
        const ticks = findChild(t, "ticks")
        publish("Big", 1e9)
        tryCompare(findChild(t, "tapeReadout"), "readoutText", "1000000000.0")
        const body = findChild(t, "tapeBody")
        compare(body._centreSub, 5e9)
        verify(ticks.count > 0)
        // The scale glides to the value; once there, it is labelled around it.
        tryVerify(() => {
            const labels = []
            for (let i = 0; i < ticks.count; ++i) {
                verify(isFinite(ticks.itemAt(i).y))
                if (ticks.itemAt(i).label.length > 0)
                    labels.push(ticks.itemAt(i).label)
            }
            return labels.indexOf("1000000000") >= 0
        })

        for (const value of [NaN, Infinity, -Infinity]) {
            publish("Big", value)
            tryVerify(() => findChild(t, "tapeReadout").readoutText !== "1000000000.0")
            compare(body._centreSub, 5e9)
            for (let i = 0; i < ticks.count; ++i)
                verify(isFinite(ticks.itemAt(i).y))
            publish("Big", 1e9)
            tryCompare(findChild(t, "tapeReadout"), "readoutText", "1000000000.0")
        }
    }

    // The scale glides as one layer over ticks that keep their minor index while others move round:
    // after each move every index of the laid-out range is drawn once, at its value's place.
    function test_ticksStandAtTheirValues() {
        const t = tape("Sym")
        const body = findChild(t, "tapeBody")
        const field = findChild(t, "tickField")
        const ticks = findChild(t, "ticks")
        for (const value of [3.4, 5.2, -1.7, 40]) {
            publish("Sym", value)
            tryCompare(body, "_centreSub", value / t.minorStep)
            tryVerify(() => Math.abs(body._shownSub - body._centreSub) < 1e-9)
            const seen = []
            for (let i = 0; i < ticks.count; ++i) {
                const tick = ticks.itemAt(i)
                seen.push(tick.subIndex)
                const centre = field.y + tick.y + tick.height / 2
                fuzzyCompare(centre, body.height / 2 - (tick.subIndex - body._centreSub) * tick.height, 1e-6)
            }
            seen.sort((a, b) => a - b)
            for (let k = 0; k < seen.length; ++k)
                compare(seen[k], body._firstSub + k)
        }
    }

    // Wherever a glide stands, between whole minor steps or on them, the laid-out ticks reach past
    // both edges of the body: the scale never shows a bare end.
    function test_ticksCoverTheBodyWhileGliding_data() {
        return [
            { tag: "100 px", height: 100 },
            { tag: "233 px", height: 233 },
            { tag: "500 px", height: 500 }
        ]
    }

    function test_ticksCoverTheBodyWhileGliding(data) {
        const t = tape("Sym", { height: data.height })
        const body = findChild(t, "tapeBody")
        const field = findChild(t, "tickField")
        const ticks = findChild(t, "ticks")
        for (const shown of [0, 0.01, 0.5, 0.99, 1, -3.7, 12.49, 12.5, 12.51, 1e9 + 0.5]) {
            body._shownSub = shown
            let top = Infinity
            let bottom = -Infinity
            for (let i = 0; i < ticks.count; ++i) {
                const tick = ticks.itemAt(i)
                const centre = field.y + tick.y + tick.height / 2
                top = Math.min(top, centre)
                bottom = Math.max(bottom, centre)
            }
            const spacing = ticks.itemAt(0).height
            verify(top <= -spacing / 2, "top at " + top + " for " + shown)
            verify(bottom >= body.height + spacing / 2, "bottom at " + bottom + " for " + shown)
        }
    }

    function test_readoutFitsTheBody_data() {
        return [
            { tag: "wide", width: 200, text: "42 m" },
            { tag: "narrow", width: 70, text: "42" }
        ]
    }

    // The callout never runs out of the body: a narrow tape drops the unit, not the value.
    function test_readoutFitsTheBody(data) {
        const t = tape("T100", { width: data.width })
        publish("T100", 42)
        const readout = findChild(t, "tapeReadout")
        tryCompare(readout, "readoutText", data.text)
        const body = findChild(t, "tapeBody")
        verify(readout.x >= body.x && readout.x + readout.width <= body.x + body.width)
    }

    function test_readoutFollowsTheWidth_data() {
        return [
            { tag: "two columns of the narrowest grid", widths: [200, 48, 200] },
            { tag: "one column of the narrowest grid", widths: [200, 20, 48] },
            { tag: "growing from almost nothing", widths: [4, 9, 30, 74, 120] }
        ]
    }

    // A tape resized while it stands (the dashboard's grid follows the window; widths of its content
    // at the grid's narrowest columns): at every width the callout stands in the widget, in the body
    // where the value fits there, and the value's text fits in it.
    function test_readoutFollowsTheWidth(data) {
        failOnWarning(/Binding loop/)
        const t = tape("T100")
        publish("T100", 42)
        const readout = findChild(t, "tapeReadout")
        const body = findChild(t, "tapeBody")
        const text = findChild(readout, "readout")
        tryVerify(() => readout.readoutText === "42" || readout.readoutText === "42 m")
        for (const width of data.widths) {
            t.width = width
            waitForRendering(t)
            const at = "at " + width + " px"
            verify(readout.width >= 0 && readout.width <= readout.implicitWidth, at)
            verify(readout.x >= 0 && readout.x + readout.width <= t.width, at)
            if (body.width >= readout.implicitWidth + 2 * body.border.width)
                compare(readout.width, readout.implicitWidth, at)
            // Wide enough for a digit at the text's least size: the whole value shows.
            if (text.width >= 8)
                verify(!text.truncated && text.contentWidth <= text.width, at)
        }
        verify(text.width >= 8, "the value has room at " + t.width + " px")
    }

    // A tape whose signal is gone breaks its notice onto a second line and shrinks it as the tape
    // narrows, pixel by pixel down to less room than a letter needs: the callout keeps inside the
    // widget, and its width never goes round through the shrunk text's own width (a binding loop that
    // left the callout a few pixels wide).
    function test_aNoticeFollowsTheWidth() {
        failOnWarning(/Binding loop/)
        const t = tape("Gone")
        const readout = findChild(t, "tapeReadout")
        tryCompare(readout, "readoutText", "Signal unavailable")
        for (let width = 40; width >= 4; --width) {
            t.width = width
            waitForRendering(t)
            verify(readout.x >= 0 && readout.x + readout.width <= t.width, "at " + width + " px")
        }
    }

    function test_readoutSize() {
        const readout = createTemporaryObject(readoutComponent, testCase)
        compare(readout.readoutText, "--")
        compare([readout.implicitWidth, readout.implicitHeight], [74, 40])
        readout.readoutText = "-123456.789 kPa"
        const text = findChild(readout, "readout")
        verify(text.implicitWidth > 52)
        compare(readout.implicitWidth, text.implicitWidth + 22)
    }

    function test_tickBars_data() {
        return [
            { tag: "major", tier: 0, barX: 24, height: 2 },
            { tag: "middle", tier: 1, barX: 34, height: 1 },
            { tag: "minor", tier: 2, barX: 42, height: 1 }
        ]
    }

    function test_tickBars(data) {
        const tick = createTemporaryObject(tickComponent, testCase, { tier: data.tier, label: "" })
        const bar = findChild(tick, "tickBar")
        compare(bar.x, data.barX)
        compare(bar.height, data.height)
        verify(!findChild(tick, "tickLabel").visible)
        tick.width = 10
        compare(bar.width, 0)
    }
}
