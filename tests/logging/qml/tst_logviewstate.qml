import QtQuick
import QtTest
import apps.logging

// The time texts and the view-state types of the logging views. The test pins TZ=UTC and an
// English locale, so month names read "Mar".
TestCase {
    id: testCase
    name: "LogViewState"

    Component {
        id: signalStateComponent
        LogSignalSelectionState {}
    }
    Component {
        id: runStateComponent
        LogRunState {}
    }
    Component {
        id: eventStateComponent
        LogEventQueryState {}
    }

    // 2026-03-07 09:05:03.042 UTC in microseconds
    readonly property real morningUs: Date.UTC(2026, 2, 7, 9, 5, 3, 42) * 1000

    function test_duration_data() {
        return [
            { tag: "zero", seconds: 0, text: "0 ms" },
            { tag: "negative below half a ms", seconds: -0.0004, text: "-0 ms" },
            { tag: "negative zero", seconds: -0, text: "0 ms" },
            { tag: "499 us", us: 499, text: "0 ms" },
            { tag: "500 us", us: 500, text: "1 ms" },
            { tag: "just below a second", seconds: 0.9996, text: "1000 ms" },
            { tag: "1.5 million us", us: 1500000, text: "1.50 s" },
            { tag: "half up at two decimals", seconds: 1.125, text: "1.13 s" },
            { tag: "just below ten", seconds: 9.996, text: "10.00 s" },
            { tag: "42", seconds: 42, text: "42.0 s" },
            { tag: "just below a minute", seconds: 59.96, text: "60.0 s" },
            { tag: "60", seconds: 60, text: "1 m 00 s" },
            // Every form takes the nearest value, halfway up, as the forms below a minute do: one
            // duration reads the same wherever it is shown.
            { tag: "143.97 (a recording of the issue)", seconds: 143.97, text: "2 m 24 s" },
            { tag: "143.97 s in microseconds", us: 143970000, text: "2 m 24 s" },
            { tag: "just below half a second", seconds: 307.49, text: "5 m 07 s" },
            { tag: "half a second goes up", seconds: 307.5, text: "5 m 08 s" },
            { tag: "seconds carry into the minutes", seconds: 119.6, text: "2 m 00 s" },
            { tag: "3599.99 carries into the hours", seconds: 3599.99, text: "1 h 00 m" },
            { tag: "3600", seconds: 3600, text: "1 h 00 m" },
            { tag: "minutes to the nearest", seconds: 3600 + 29 * 60 + 30, text: "1 h 30 m" },
            { tag: "just below half a minute", seconds: 3600 + 29 * 60 + 29.9, text: "1 h 29 m" },
            { tag: "a day less a minute", seconds: 86340, text: "23 h 59 m" },
            { tag: "a day less a second carries into the days", seconds: 86399, text: "1 d 00 h" },
            { tag: "86400", seconds: 86400, text: "1 d 00 h" },
            { tag: "hours to the nearest", seconds: 86400 + 4.5 * 3600, text: "1 d 05 h" },
            { tag: "days keep counting", seconds: 400 * 86400 + 4 * 3600, text: "400 d 04 h" },
            { tag: "-90", seconds: -90, text: "-1 m 30 s" },
            { tag: "NaN", seconds: NaN, text: "—" },
            { tag: "infinity", seconds: Infinity, text: "—" },
            { tag: "NaN us", us: NaN, text: "—" },
        ]
    }

    function test_duration(data) {
        const text = data.us !== undefined ? LogTimeFormat.durationUs(data.us) : LogTimeFormat.duration(data.seconds)
        compare(text, data.text)
    }

    function test_instantAndRange_data() {
        const day = 86400e6
        return [
            { tag: "instant without date", text: LogTimeFormat.instant(morningUs, false), expected: "09:05:03.042" },
            { tag: "instant with date", text: LogTimeFormat.instant(morningUs, true), expected: "7 Mar 09:05:03.042" },
            { tag: "sub-millisecond digits are cut",
              text: LogTimeFormat.instant(Date.UTC(2026, 2, 7, 9, 5, 3) * 1000 + 1999, false), expected: "09:05:03.001" },
            { tag: "before the epoch", text: LogTimeFormat.instant(-1000000, true), expected: "31 Dec 23:59:59.000" },
            { tag: "instant of NaN", text: LogTimeFormat.instant(NaN, true), expected: "—" },
            { tag: "instant of nothing", text: LogTimeFormat.instant(undefined, false), expected: "—" },
            { tag: "same day", text: LogTimeFormat.range(morningUs, Date.UTC(2026, 2, 7, 9, 12, 44, 500) * 1000),
              expected: "7 Mar 09:05:03.042  →  09:12:44.500" },
            { tag: "across midnight",
              text: LogTimeFormat.range(Date.UTC(2026, 2, 7, 23, 58) * 1000, Date.UTC(2026, 2, 8, 0, 3, 10) * 1000),
              expected: "7 Mar 23:58:00.000  →  8 Mar 00:03:10.000" },
            { tag: "a minute across midnight",
              text: LogTimeFormat.range(Date.UTC(2026, 2, 7, 23, 59, 30) * 1000, Date.UTC(2026, 2, 8, 0, 0, 30) * 1000),
              expected: "7 Mar 23:59:30.000  →  8 Mar 00:00:30.000" },
            { tag: "reversed", text: LogTimeFormat.range(morningUs + day, morningUs),
              expected: "8 Mar 09:05:03.042  →  7 Mar 09:05:03.042" },
            { tag: "range with a missing end", text: LogTimeFormat.range(morningUs, NaN), expected: "—" },
        ]
    }

    function test_instantAndRange(data) {
        compare(data.text, data.expected)
    }

    function test_spansDays_data() {
        return [
            { tag: "23:58 and 00:03", a: Date.UTC(2026, 2, 7, 23, 58), b: Date.UTC(2026, 2, 8, 0, 3), spans: true },
            { tag: "00:01 and 23:59", a: Date.UTC(2026, 2, 7, 0, 1), b: Date.UTC(2026, 2, 7, 23, 59), spans: false },
            { tag: "same day next month", a: Date.UTC(2026, 2, 7), b: Date.UTC(2026, 3, 7), spans: true },
            { tag: "same day next year", a: Date.UTC(2026, 2, 7), b: Date.UTC(2027, 2, 7), spans: true },
            { tag: "not finite", a: NaN, b: Date.UTC(2026, 2, 7), spans: false },
        ]
    }

    function test_spansDays(data) {
        compare(LogTimeFormat.spansDays(data.a * 1000, data.b * 1000), data.spans)
    }

    function test_signalStateHelpers() {
        const state = createTemporaryObject(signalStateComponent, testCase, {
            signalNames: ["Demo::A", "Demo::B", "Demo::C", "plain", "::lead", "x::y::z"],
            signalUnits: { "Demo::A": "V", "Demo::B": "" },
            panes: [["Demo::A", "Demo::B"], ["Demo::C"]],
            selectedSignals: ["Demo::A", "Demo::B", "Demo::C"] })
        compare(state.interfaceOf("Demo::A"), "Demo")
        compare(state.interfaceOf("plain"), "")
        compare(state.displayName("plain"), "plain")
        compare(state.interfaceOf("::lead"), "")
        compare(state.displayName("::lead"), "lead")
        compare(state.interfaceOf("x::y::z"), "x")
        compare(state.displayName("x::y::z"), "y::z")
        compare(state.unitOf("Demo::A"), "V")
        compare(state.unitOf("Demo::B"), "")
        compare(state.unitOf("Demo::C"), "")
        compare(state.paneOf("Demo::C"), 1)
        compare(state.paneOf("plain"), -1)
        compare(state.colorFor("Demo::C"), state.seriesPalette[2])
        verify(Qt.colorEqual(state.colorFor("Demo::C"), "#FF9800"))
        compare(state.colorFor("plain"), "transparent")
    }

    function test_signalStatePaletteWraps() {
        const names = ["a", "b", "c", "d", "e", "f", "g", "h", "i"]
        const state = createTemporaryObject(signalStateComponent, testCase, {
            panes: [names.slice(0, 6), names.slice(6)], selectedSignals: names })
        compare(state.seriesPalette.length, 8)
        verify(Qt.colorEqual(state.colorFor("i"), "#4CAF50"))
        compare(state.paneOf("i"), 1)
    }

    function test_defaults() {
        const signalState = createTemporaryObject(signalStateComponent, testCase)
        compare(signalState.panes, [[]])
        compare(signalState.selectedSignals, [])
        compare(signalState.activePaneIndex, 0)
        compare(signalState.maxPanes, 3)
        const palette = ["#4CAF50", "#2196F3", "#FF9800", "#E91E63", "#9C27B0", null, "#CDDC39", "#F44336"]
        for (let i = 0; i < palette.length; ++i) {
            if (palette[i] !== null)
                verify(Qt.colorEqual(signalState.seriesPalette[i], palette[i]), "palette entry " + i)
        }
        const runState = createTemporaryObject(runStateComponent, testCase)
        compare(runState.status, -1)
        compare(runState.startTime, undefined)
        compare(runState.endTime, undefined)
        compare(runState.runId, "")
        compare(runState.artifacts, {})
        const eventState = createTemporaryObject(eventStateComponent, testCase)
        compare(eventState.matchAll, true)
        compare(eventState.minDurationUs, 1000000)
        compare(eventState.mergeGapUs, 200000)
        compare(eventState.wholeSession, true)
        compare(eventState.canRun, false)
        compare(eventState.busy, false)
        compare(eventState.stale, false)
        compare(eventState.summary, {})
    }
}
