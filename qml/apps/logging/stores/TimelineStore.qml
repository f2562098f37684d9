import QtQuick
import apps.logging

// The viewport and the data requests of one timeline. It owns the view window (every change goes
// through setWindow, which keeps it inside the navigable range and at least minWindowUs long), the
// focus stack that narrows the navigable range, the time unit of the x axis, and the two coalesced,
// numbered request streams of the drawn data: detail (the panes over the view window) and overview
// (the strip over the navigable range). It never touches what shows the data: replies and the
// moments the shown data is no longer valid leave as signals.
QtObject {
    id: store

    /// The active data source (a LogDataSourceInterface), or null.
    property var source: null
    /// One list of signal names per pane, in drawing order.
    property var panes: [[]]
    property real minWindowUs: 50000
    property int overviewCoalesceMs: 120
    /// Width in pixels of the panes' plot area and of the overview strip: the requests' resolution.
    property real plotWidth: 0
    property real overviewWidth: 0

    /// The view window; written only through setWindow.
    property real viewStartUs: 0
    property real viewEndUs: 0
    /// The focus levels, outermost first, each [t0, t1]; always replaced whole.
    property var focusStack: []

    readonly property real sessionStartUs: source ? source.rangeStartUs : 0
    readonly property real sessionEndUs: source ? source.rangeEndUs : 0
    readonly property int focusDepth: focusStack.length
    /// The navigable range: the innermost focus level, or the session.
    readonly property real rangeStartUs: focusStack.length > 0 ? focusStack[focusStack.length - 1][0] : sessionStartUs
    readonly property real rangeEndUs: focusStack.length > 0 ? focusStack[focusStack.length - 1][1] : sessionEndUs
    readonly property bool canFocusWindow: viewEndUs - viewStartUs >= minWindowUs
                                           && (viewStartUs > rangeStartUs || viewEndUs < rangeEndUs)
    readonly property real fullSpanUs: Math.max(1, rangeEndUs - rangeStartUs)

    readonly property var unitOptions: [
        { unitUs: 1000000, title: "Time (s)", maxSpanS: 120 },
        { unitUs: 60000000, title: "Time (min)", maxSpanS: 7200 },
        { unitUs: 3600000000, title: "Time (h)", maxSpanS: 172800 },
        { unitUs: 86400000000, title: "Time (d)", maxSpanS: Infinity }
    ]
    /// The unit of the panes' x axis, chosen from the window length with hysteresis.
    property int unitIndex: 0
    readonly property var unit: unitOptions[unitIndex]
    /// The unit of the overview, from the range length.
    readonly property var overviewUnit: {
        const spanS = (rangeEndUs - rangeStartUs) / 1000000
        for (let i = 0; i < unitOptions.length; ++i) {
            if (unitOptions[i].maxSpanS >= spanS)
                return unitOptions[i]
        }
        return unitOptions[unitOptions.length - 1]
    }
    /// The panes' x axis: 0 at the window start, the window length in the unit at its end.
    readonly property var xRange: ({ min: 0, max: (viewEndUs - viewStartUs) / unit.unitUs })

    /// All panes' signal lists joined in pane order.
    readonly property var allSignals: {
        let all = []
        for (let i = 0; i < panes.length; ++i)
            all = all.concat(panes[i])
        return all
    }

    // The two request streams: due (dirty) and the id in flight (0: none).
    property bool detailDirty: false
    property bool overviewDirty: false
    property real detailInFlight: 0
    property real overviewInFlight: 0
    /// What the request in flight asked for: the names, each pane's names, and the window and unit.
    property var detailRequestNames: []
    property var detailRequestPanes: [[]]
    property var detailRequestWindow: null
    property var overviewRequestNames: []
    /// The source the ids in flight belong to.
    property var requestSource: null
    /// Why the newest detail request failed, shown where its plot is; empty once one is answered.
    property string detailFailure: ""
    /// The same for the overview.
    property string overviewFailure: ""

    /// A detail reply: the whole maps and, per pane, the names it held when the request went out.
    signal detailReady(var series, var stats, var paneNames)
    /// An overview reply and the names asked for, in order.
    signal overviewReady(var series, var stats, var names)
    /// What the panes show no longer fits the window (a new unit, range or source, or a failed
    /// request after the window moved on).
    signal detailCleared()
    /// What the overview shows no longer fits the range.
    signal overviewCleared()

    // --- the window and the focus stack ------------------------------------------------------

    function setWindow(t0, t1) {
        // The range's own ends, not fullSpanUs: in the handler of a range change that binding may
        // not have followed the new end yet.
        const fullSpan = Math.max(1, rangeEndUs - rangeStartUs)
        const span = Math.min(fullSpan, Math.max(minWindowUs, t1 - t0))
        const start = Math.max(rangeStartUs, Math.min(t0, rangeEndUs - span))
        viewStartUs = start
        viewEndUs = start + span
    }

    /// The time at a fraction of the plot width (0 left, 1 right).
    function fractionToTime(f) {
        return viewStartUs + f * (viewEndUs - viewStartUs)
    }

    /// Wheel zoom around the time under the pointer: in to 85 % for a positive angle, out to 118 %.
    function zoomAt(fraction, angleDelta) {
        const t = fractionToTime(fraction)
        const k = angleDelta > 0 ? 0.85 : 1.18
        setWindow(t - (t - viewStartUs) * k, t + (viewEndUs - t) * k)
    }

    property real _panStartUs: 0
    property real _panSpanUs: 0

    /// A drag pan: the window when it began, then moved by the drag's width fraction.
    function beginPan() {
        _panStartUs = viewStartUs
        _panSpanUs = viewEndUs - viewStartUs
    }

    function panTo(dxFraction) {
        const start = _panStartUs - dxFraction * _panSpanUs
        setWindow(start, start + _panSpanUs)
    }

    function panStep(dxFraction) {
        const span = viewEndUs - viewStartUs
        const start = viewStartUs - dxFraction * span
        setWindow(start, start + span)
    }

    /// A band zoom; a band narrower than minWindowUs gives that length centred on it.
    function bandZoom(f0, f1) {
        let t0 = fractionToTime(f0)
        let t1 = fractionToTime(f1)
        if (t1 - t0 < minWindowUs) {
            const mid = (t0 + t1) / 2
            t0 = mid - minWindowUs / 2
            t1 = mid + minWindowUs / 2
        }
        setWindow(t0, t1)
    }

    function resetToFull() {
        setWindow(rangeStartUs, rangeEndUs)
    }

    function resetToSession() {
        focusStack = []
        setWindow(sessionStartUs, sessionEndUs)
    }

    function pushFocus(t0, t1) {
        if (!(t1 - t0 >= minWindowUs))
            return
        if (t0 <= rangeStartUs && t1 >= rangeEndUs)
            return
        focusStack = focusStack.concat([[t0, t1]])
        setWindow(t0, t1)
    }

    function focusOnWindow() {
        pushFocus(viewStartUs, viewEndUs)
    }

    function popFocus() {
        if (focusStack.length === 0)
            return
        focusStack = focusStack.slice(0, focusStack.length - 1)
    }

    function clearFocus() {
        if (focusStack.length === 0)
            return
        focusStack = []
    }

    function chooseUnit() {
        const spanS = (viewEndUs - viewStartUs) / 1000000
        if (!(spanS > 0))
            return
        let i = unitIndex
        while (i < unitOptions.length - 1 && spanS > unitOptions[i].maxSpanS * 1.2)
            ++i
        while (i > 0 && spanS < unitOptions[i - 1].maxSpanS * 0.8)
            --i
        if (i !== unitIndex)
            unitIndex = i
    }

    function _onViewChanged() {
        chooseUnit()
        scheduleDetail()
    }

    onViewStartUsChanged: _onViewChanged()
    onViewEndUsChanged: _onViewChanged()
    onUnitIndexChanged: {
        detailCleared()
        scheduleDetail()
    }

    // --- requests --------------------------------------------------------------------------------

    function scheduleDetail() {
        detailDirty = true
        detailPump.start()
    }

    function scheduleOverview() {
        overviewDirty = true
        overviewPump.start()
    }

    // The signals on show that the source holds. While it opens another folder nothing is asked: a
    // request would be answered from the new files, which may not have the signals on show; once the
    // folder is open, the signals on show are chosen anew. A file left out can take signals with it.
    function _signalsToAsk() {
        if (!source || source.opening)
            return []
        const held = source.signalNames
        return allSignals.filter(name => held.indexOf(name) >= 0)
    }

    function pumpDetail() {
        if (!detailDirty || detailInFlight !== 0)
            return
        if (!source || !(viewEndUs > viewStartUs) || plotWidth <= 1)
            return
        const names = _signalsToAsk()
        if (names.length === 0)
            return
        detailDirty = false
        const maxPoints = Math.max(200, Math.round(plotWidth))
        detailRequestNames = names
        detailRequestPanes = panes.map(list => list.slice())
        detailRequestWindow = { start: viewStartUs, end: viewEndUs, unitIndex: unitIndex }
        requestSource = source
        detailInFlight = source.requestWindow(detailRequestNames, viewStartUs, viewEndUs, maxPoints, viewStartUs,
                                              unit.unitUs)
    }

    function pumpOverview() {
        if (!overviewDirty || overviewInFlight !== 0)
            return
        if (!source || overviewWidth <= 1)
            return
        const names = _signalsToAsk()
        if (names.length === 0)
            return
        overviewDirty = false
        overviewRequestNames = names
        requestSource = source
        overviewInFlight = source.requestOverview(overviewRequestNames, rangeStartUs, rangeEndUs,
                                                  Math.round(overviewWidth), rangeStartUs, overviewUnit.unitUs)
    }

    /// Cancels the requests in flight, at the source they were sent to while it is still the current one.
    function cancelInFlight() {
        const current = source && requestSource === source
        if (detailInFlight !== 0) {
            if (current)
                source.cancel(detailInFlight)
            detailInFlight = 0
        }
        if (overviewInFlight !== 0) {
            if (current)
                source.cancel(overviewInFlight)
            overviewInFlight = 0
        }
    }

    function _onRangeChanged() {
        cancelInFlight()
        detailCleared()
        overviewCleared()
        _keepWindowInRange()
        scheduleDetail()
        scheduleOverview()
    }

    // A range that shrank around the window (a file left out at either end of the recording takes
    // its stretch with it) would leave part of the plot empty and the slider's window frame reaching
    // past the slider; the window is pushed back inside, as setWindow does for every other change.
    function _keepWindowInRange() {
        if (!(viewEndUs > viewStartUs))
            return
        if (viewStartUs >= rangeStartUs && viewEndUs <= rangeEndUs)
            return
        setWindow(viewStartUs, viewEndUs)
    }

    onRangeStartUsChanged: _onRangeChanged()
    onRangeEndUsChanged: _onRangeChanged()

    onPanesChanged: {
        cancelInFlight()
        scheduleDetail()
        scheduleOverview()
    }

    onSourceChanged: {
        detailFailure = ""
        overviewFailure = ""
        detailInFlight = 0
        overviewInFlight = 0
        requestSource = null
        detailCleared()
        clearFocus()
        scheduleDetail()
        scheduleOverview()
    }

    property Connections _replies: Connections {
        target: store.source
        ignoreUnknownSignals: true

        // Also when the source left a file that failed out of its recording: what is on show may
        // hold its values, over the same range.
        function onMetadataChanged() {
            store.scheduleDetail()
            store.scheduleOverview()
        }

        // What was held back while the source opened is asked for once it no longer opens (an open
        // that failed or was cancelled leaves the folder before it on show).
        function onOpeningChanged() {
            if (store.source.opening)
                return
            if (store.detailDirty)
                store.detailPump.start()
            if (store.overviewDirty)
                store.overviewPump.start()
        }

        function onWindowReady(requestId, series, stats) {
            if (requestId === store.detailInFlight) {
                store.detailInFlight = 0
                store.detailFailure = ""
                store.detailReady(series, stats, store.detailRequestPanes)
                if (store.detailDirty)
                    detailPump.start()
            } else if (requestId === store.overviewInFlight) {
                store.overviewInFlight = 0
                store.overviewFailure = ""
                store.overviewReady(series, stats, store.overviewRequestNames)
                if (store.overviewDirty)
                    overviewPump.start()
            }
        }

        function onWindowFailed(requestId, reason) {
            if (requestId === store.detailInFlight) {
                store.detailInFlight = 0
                store.detailFailure = reason
                // The curves on show belong to the failed request's window; once the window or the
                // unit has moved on they would stand at wrong times, and no reply will replace them.
                const asked = store.detailRequestWindow
                if (!asked || asked.start !== store.viewStartUs || asked.end !== store.viewEndUs
                        || asked.unitIndex !== store.unitIndex)
                    store.detailCleared()
            } else if (requestId === store.overviewInFlight) {
                store.overviewInFlight = 0
                store.overviewFailure = reason
            } else {
                return
            }
            console.warn("LogTimelinePanel: window request failed: " + reason)
        }
    }

    property CoalesceTimer detailPump: CoalesceTimer {
        objectName: "detailPump"
        interval: Math.max(1, store.source ? store.source.preferredCoalesceMs : 16)
        onTriggered: store.pumpDetail()
    }

    property CoalesceTimer overviewPump: CoalesceTimer {
        objectName: "overviewPump"
        interval: Math.max(1, store.overviewCoalesceMs)
        onTriggered: store.pumpOverview()
    }
}
