import QtQuick
import QtQuick.Controls.Material
import imports.graphs
import imports.utils 1.0 as TmUtils
import apps.logging

// The timeline of one opened recording: one to three graph panes over one shared view window,
// above the overview strip of the navigable range. The panel alone sets the view window (through
// _setWindow), keeps the focus stack, picks the time unit and the common left gutter of the panes,
// and fetches what they draw as two coalesced, numbered request streams (detail and overview).
// It never edits the panes: pane and signal edits leave as signals.
Item {
    id: root

    required property var source
    property var panes: [[]]
    property int activePaneIndex: 0
    property int maxPanes: 3
    property var seriesPalette: []
    property real viewStartUs: 0
    property real viewEndUs: 0
    property real minWindowUs: 50000
    property int sliderHeight: 72
    property int overviewCoalesceMs: 120

    readonly property real sessionStartUs: source ? source.rangeStartUs : 0
    readonly property real sessionEndUs: source ? source.rangeEndUs : 0
    readonly property int focusDepth: _focusStack.length
    readonly property real rangeStartUs: _focusStack.length > 0 ? _focusStack[_focusStack.length - 1][0] : sessionStartUs
    readonly property real rangeEndUs: _focusStack.length > 0 ? _focusStack[_focusStack.length - 1][1] : sessionEndUs
    readonly property bool canFocusWindow: viewEndUs - viewStartUs >= minWindowUs
                                           && (viewStartUs > rangeStartUs || viewEndUs < rangeEndUs)
    readonly property real axisMin: 0
    readonly property real axisMax: (viewEndUs - viewStartUs) / _unit.unitUs
    readonly property real axisSpan: Math.max(1e-9, axisMax - axisMin)

    signal paneActivated(int index)
    signal paneAddRequested(int belowIndex)
    signal paneRemoveRequested(int index)
    signal signalDroppedOnPane(int index, string name)
    signal signalRemoveRequested(string name)

    readonly property var _allSignals: {
        let all = []
        for (let i = 0; i < panes.length; ++i)
            all = all.concat(panes[i])
        return all
    }
    readonly property var _paletteOffsets: {
        const offsets = []
        let before = 0
        for (let i = 0; i < panes.length; ++i) {
            offsets.push(before)
            before += panes[i].length
        }
        return offsets
    }
    property var _focusStack: []
    property real _panStartUs: 0
    property real _panSpanUs: 0
    readonly property var _unitOptions: [
        { unitUs: 1000000, title: "Time (s)", maxSpanS: 120 },
        { unitUs: 60000000, title: "Time (min)", maxSpanS: 7200 },
        { unitUs: 3600000000, title: "Time (h)", maxSpanS: 172800 },
        { unitUs: 86400000000, title: "Time (d)", maxSpanS: Infinity }
    ]
    property int _unitIndex: 0
    readonly property var _unit: _unitOptions[_unitIndex]
    readonly property var _overviewUnit: {
        const spanS = (rangeEndUs - rangeStartUs) / 1000000
        for (let i = 0; i < _unitOptions.length; ++i) {
            if (_unitOptions[i].maxSpanS >= spanS)
                return _unitOptions[i]
        }
        return _unitOptions[_unitOptions.length - 1]
    }
    readonly property var _xRangeSec: ({ min: 0, max: (viewEndUs - viewStartUs) / _unit.unitUs })
    readonly property real _tickInterval: tickIntervalFor(axisSpan)
    readonly property real _fullSpanUs: Math.max(1, rangeEndUs - rangeStartUs)
    property var _paneLabelWidths: ({})
    readonly property real _widestLabelPx: {
        let widest = 0
        for (const key in _paneLabelWidths)
            widest = Math.max(widest, _paneLabelWidths[key])
        return widest
    }
    property real _intrinsicGutter: -1
    readonly property real _labelReservePx: 20
    readonly property real _gutter: _intrinsicGutter < 0 ? 0
                                                         : Math.max(0, _widestLabelPx + _labelReservePx - _intrinsicGutter)
    property var _firstPane: null
    readonly property rect _plotArea: _firstPane ? _firstPane.plotArea : Qt.rect(0, 0, 0, 0)
    property int _menuPaneIndex: -1

    // Request streams (detail: the panes over the view window; overview: the strip over the range).
    property bool _detailDirty: false
    property bool _overviewDirty: false
    property real _detailInFlight: 0
    property real _overviewInFlight: 0
    property var _detailRequestNames: []
    property var _detailRequestPanes: [[]]
    property var _overviewRequestNames: []
    // The source the ids in flight belong to, and the window and unit of the detail request.
    property var _requestSource: null
    property var _detailRequestWindow: null

    // --- the window and the focus stack ------------------------------------------------------

    function resetToFull() {
        _setWindow(rangeStartUs, rangeEndUs)
    }

    function resetToSession() {
        _focusStack = []
        _setWindow(sessionStartUs, sessionEndUs)
    }

    function pushFocus(t0, t1) {
        if (!(t1 - t0 >= minWindowUs))
            return
        if (t0 <= rangeStartUs && t1 >= rangeEndUs)
            return
        _focusStack = _focusStack.concat([[t0, t1]])
        _setWindow(t0, t1)
    }

    function focusOnWindow() {
        pushFocus(viewStartUs, viewEndUs)
    }

    function popFocus() {
        if (_focusStack.length === 0)
            return
        _focusStack = _focusStack.slice(0, _focusStack.length - 1)
    }

    function clearFocus() {
        if (_focusStack.length === 0)
            return
        _focusStack = []
    }

    function tickIntervalFor(span) {
        return TickStep.niceStep(span, 8, TickStep.AtLeast)
    }

    function labelFormatFor(step) {
        if (step < 0.01)
            return "%.3f"
        if (step < 0.1)
            return "%.2f"
        if (step < 1)
            return "%.1f"
        return "%.0f"
    }

    function _setWindow(t0, t1) {
        const span = Math.min(_fullSpanUs, Math.max(minWindowUs, t1 - t0))
        const start = Math.max(rangeStartUs, Math.min(t0, rangeEndUs - span))
        viewStartUs = start
        viewEndUs = start + span
    }

    function _fractionToTime(f) {
        return viewStartUs + f * (viewEndUs - viewStartUs)
    }

    function _chooseUnit() {
        const spanS = (viewEndUs - viewStartUs) / 1000000
        if (!(spanS > 0))
            return
        let i = _unitIndex
        while (i < _unitOptions.length - 1 && spanS > _unitOptions[i].maxSpanS * 1.2)
            ++i
        while (i > 0 && spanS < _unitOptions[i - 1].maxSpanS * 0.8)
            --i
        if (i !== _unitIndex)
            _unitIndex = i
    }

    function _onViewChanged() {
        _chooseUnit()
        _scheduleDetail()
    }

    onViewStartUsChanged: _onViewChanged()
    onViewEndUsChanged: _onViewChanged()
    on_UnitIndexChanged: {
        _eachPane(pane => pane.clearSeries())
        _scheduleDetail()
    }

    // --- the common gutter ---------------------------------------------------------------------

    function _recordLabelWidth(index, px) {
        const widths = Object.assign({}, _paneLabelWidths)
        widths[index] = px
        _paneLabelWidths = widths
    }

    function _captureIntrinsicGutter(paneItem) {
        if (_intrinsicGutter >= 0)
            return
        if (paneItem.extraLeftMargin === 0 && paneItem.plotArea.width > 1)
            _intrinsicGutter = paneItem.plotArea.x
    }

    function _eachPane(fn) {
        if (!paneRepeater)
            return
        for (let i = 0; i < paneRepeater.count; ++i) {
            const pane = paneRepeater.itemAt(i)
            if (pane)
                fn(pane, i)
        }
    }

    // --- requests --------------------------------------------------------------------------------

    function _scheduleDetail() {
        _detailDirty = true
        detailPump.start()
    }

    function _scheduleOverview() {
        _overviewDirty = true
        overviewPump.start()
    }

    function _pumpDetail() {
        if (!_detailDirty || _detailInFlight !== 0)
            return
        if (!source || !(viewEndUs > viewStartUs) || _allSignals.length === 0 || _plotArea.width <= 1)
            return
        _detailDirty = false
        const maxPoints = Math.max(200, Math.round(_plotArea.width))
        _detailRequestNames = _allSignals.slice()
        _detailRequestPanes = panes.map(list => list.slice())
        _detailRequestWindow = { start: viewStartUs, end: viewEndUs, unitIndex: _unitIndex }
        _requestSource = source
        _detailInFlight = source.requestWindow(_detailRequestNames, viewStartUs, viewEndUs, maxPoints, viewStartUs,
                                               _unit.unitUs)
    }

    function _pumpOverview() {
        if (!_overviewDirty || _overviewInFlight !== 0)
            return
        if (!source || slider.width <= 1 || _allSignals.length === 0)
            return
        _overviewDirty = false
        _overviewRequestNames = _allSignals.slice()
        _requestSource = source
        _overviewInFlight = source.requestOverview(_overviewRequestNames, rangeStartUs, rangeEndUs,
                                                   Math.round(slider.width), rangeStartUs, _overviewUnit.unitUs)
    }

    function _applyDetail(series, stats) {
        _eachPane((pane, i) => pane.applyResult(series, stats, i < _detailRequestPanes.length ? _detailRequestPanes[i] : []))
    }

    function _applyOverview(series, stats) {
        const names = _overviewRequestNames
        const count = Math.min(names.length, slider.maxSeries)
        const entries = []
        for (let i = 0; i < count; ++i) {
            const entry = series ? series[names[i]] : undefined
            entries.push({
                name: names[i],
                color: seriesPalette.length > 0 ? seriesPalette[i % seriesPalette.length] : "transparent",
                lower: entry && entry.lower ? entry.lower : [],
                upper: entry && entry.upper ? entry.upper : []
            })
        }
        slider.overviewSeries = entries
        if (stats && Number.isFinite(stats.min) && Number.isFinite(stats.max) && stats.max > stats.min) {
            const pad = (stats.max - stats.min) * 0.05
            slider.overviewMin = stats.min - pad
            slider.overviewMax = stats.max + pad
        }
    }

    // Cancels the requests in flight, at the source they were sent to while it is still the current one.
    function _cancelInFlight() {
        const current = source && _requestSource === source
        if (_detailInFlight !== 0) {
            if (current)
                source.cancel(_detailInFlight)
            _detailInFlight = 0
        }
        if (_overviewInFlight !== 0) {
            if (current)
                source.cancel(_overviewInFlight)
            _overviewInFlight = 0
        }
    }

    function _onRangeChanged() {
        _cancelInFlight()
        _eachPane(pane => pane.clearSeries())
        if (slider)
            slider.overviewSeries = []
        _scheduleDetail()
        _scheduleOverview()
    }

    onRangeStartUsChanged: _onRangeChanged()
    onRangeEndUsChanged: _onRangeChanged()

    onPanesChanged: {
        _cancelInFlight()
        _scheduleDetail()
        _scheduleOverview()
    }

    onSourceChanged: {
        _detailInFlight = 0
        _overviewInFlight = 0
        _requestSource = null
        _eachPane(pane => pane.clearSeries())
        _focusStack = []
        _scheduleDetail()
        _scheduleOverview()
    }

    Connections {
        target: root.source
        ignoreUnknownSignals: true

        function onWindowReady(requestId, series, stats) {
            if (requestId === root._detailInFlight) {
                root._detailInFlight = 0
                root._applyDetail(series, stats)
                if (root._detailDirty)
                    detailPump.start()
            } else if (requestId === root._overviewInFlight) {
                root._overviewInFlight = 0
                root._applyOverview(series, stats)
                if (root._overviewDirty)
                    overviewPump.start()
            }
        }

        function onWindowFailed(requestId, reason) {
            if (requestId === root._detailInFlight) {
                root._detailInFlight = 0
                // The curves on show belong to the failed request's window; once the window or the
                // unit has moved on they would stand at wrong times, and no reply will replace them.
                const asked = root._detailRequestWindow
                if (!asked || asked.start !== root.viewStartUs || asked.end !== root.viewEndUs
                        || asked.unitIndex !== root._unitIndex)
                    root._eachPane(pane => pane.clearSeries())
            } else if (requestId === root._overviewInFlight) {
                root._overviewInFlight = 0
            } else {
                return
            }
            console.warn("LogTimelinePanel: window request failed: " + reason)
        }
    }

    CoalesceTimer {
        id: detailPump
        objectName: "detailPump"
        interval: Math.max(1, root.source ? root.source.preferredCoalesceMs : 16)
        onTriggered: root._pumpDetail()
    }

    CoalesceTimer {
        id: overviewPump
        objectName: "overviewPump"
        interval: Math.max(1, root.overviewCoalesceMs)
        onTriggered: root._pumpOverview()
    }

    // --- layout ----------------------------------------------------------------------------------

    Column {
        id: paneStack

        objectName: "paneStack"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: windowAnchor.top
        anchors.bottomMargin: 2

        Repeater {
            id: paneRepeater

            objectName: "paneRepeater"
            model: root.panes.length
            onItemAdded: (index, item) => {
                if (index === 0)
                    root._firstPane = item
            }
            onItemRemoved: (index, item) => {
                if (item === root._firstPane)
                    root._firstPane = null
            }

            LogGraphPane {
                id: pane

                required property int index

                objectName: "pane"
                width: paneStack.width
                height: paneStack.height / Math.max(1, paneRepeater.count)
                signalNames: index < root.panes.length ? root.panes[index] : []
                seriesPalette: root.seriesPalette
                paletteOffset: index < root._paletteOffsets.length ? root._paletteOffsets[index] : 0
                active: root.panes.length > 1 && index === root.activePaneIndex
                xRange: root._xRangeSec
                windowSpanUs: root.viewEndUs - root.viewStartUs
                tickInterval: root._tickInterval
                labelFormat: root.labelFormatFor(root._tickInterval)
                extraLeftMargin: root._gutter
                xLabelsVisible: index === paneRepeater.count - 1
                xTitle: index === paneRepeater.count - 1 ? root._unit.title : ""

                Component.onCompleted: root._recordLabelWidth(index, widestYLabelPx)
                onWidestYLabelPxChanged: root._recordLabelWidth(index, widestYLabelPx)
                onPlotAreaChanged: {
                    root._captureIntrinsicGutter(pane)
                    root._scheduleDetail()
                    root._scheduleOverview()
                }
                onZoomRequested: (fraction, angleDelta) => {
                    const t = root._fractionToTime(fraction)
                    const k = angleDelta > 0 ? 0.85 : 1.18
                    root._setWindow(t - (t - root.viewStartUs) * k, t + (root.viewEndUs - t) * k)
                }
                onPanStarted: {
                    root._panStartUs = root.viewStartUs
                    root._panSpanUs = root.viewEndUs - root.viewStartUs
                }
                onPanMoved: dxFraction => {
                    const start = root._panStartUs - dxFraction * root._panSpanUs
                    root._setWindow(start, start + root._panSpanUs)
                }
                onPanStepRequested: dxFraction => {
                    const span = root.viewEndUs - root.viewStartUs
                    const start = root.viewStartUs - dxFraction * span
                    root._setWindow(start, start + span)
                }
                onBandZoomRequested: (f0, f1) => {
                    let t0 = root._fractionToTime(f0)
                    let t1 = root._fractionToTime(f1)
                    if (t1 - t0 < root.minWindowUs) {
                        const mid = (t0 + t1) / 2
                        t0 = mid - root.minWindowUs / 2
                        t1 = mid + root.minWindowUs / 2
                    }
                    root._setWindow(t0, t1)
                }
                onResetRequested: root.resetToFull()
                onActivateRequested: root.paneActivated(index)
                onSignalDropped: name => root.signalDroppedOnPane(index, name)
                onSignalRemoveRequested: name => root.signalRemoveRequested(name)
                onContextMenuRequested: (sceneX, sceneY) => {
                    root._menuPaneIndex = index
                    const p = root.mapFromItem(null, sceneX, sceneY)
                    contextMenu.popup(root, p.x, p.y)
                }
            }
        }
    }

    Text {
        id: windowAnchor

        objectName: "windowAnchor"
        x: root._plotArea.x
        anchors.bottom: sliderRow.top
        anchors.bottomMargin: 2
        font.pixelSize: 11
        color: TmUtils.Colors.textTertiary
        text: root.viewEndUs > root.viewStartUs ? LogTimeFormat.instant(root.viewStartUs, true) : ""
    }

    Item {
        id: sliderRow

        objectName: "sliderRow"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: root.sliderHeight

        TimelineRangeSlider {
            id: slider

            objectName: "slider"
            x: root._plotArea.x
            width: Math.max(1, root._plotArea.width)
            height: sliderRow.height
            rangeStartUs: root.rangeStartUs
            rangeEndUs: root.rangeEndUs
            viewStartUs: root.viewStartUs
            viewEndUs: root.viewEndUs
            minWindowUs: root.minWindowUs
            overviewOriginUs: root.rangeStartUs
            overviewUnitUs: root._overviewUnit.unitUs
            gaps: root.source ? root.source.gaps : []
            onWindowRequested: (t0, t1) => root._setWindow(t0, t1)
            onWidthChanged: root._scheduleOverview()

            TapHandler {
                objectName: "sliderMenuTap"
                acceptedButtons: Qt.RightButton
                onTapped: eventPoint => {
                    root._menuPaneIndex = -1
                    const p = slider.mapToItem(root, eventPoint.position.x, eventPoint.position.y)
                    contextMenu.popup(root, p.x, p.y)
                }
            }
        }
    }

    TimelineContextMenu {
        id: contextMenu

        objectName: "contextMenu"
        canFocus: root.canFocusWindow
        focusDepth: root.focusDepth
        paneIndex: root._menuPaneIndex
        canAddPane: root.panes.length < root.maxPanes
        canRemovePane: root.panes.length > 1
        onFocusRequested: root.focusOnWindow()
        onPopRequested: root.popFocus()
        onClearRequested: root.clearFocus()
        onAddPaneRequested: root.paneAddRequested(root._menuPaneIndex)
        onRemovePaneRequested: root.paneRemoveRequested(root._menuPaneIndex)
    }
}
