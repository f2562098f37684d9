import QtQuick
import QtQuick.Controls.Material
import imports.graphs
import imports.utils 1.0 as TmUtils
import apps.logging

// The timeline of one opened recording: one to three graph panes over one shared view window,
// above the overview strip of the navigable range. Its store (TimelineStore) holds the view window,
// the focus stack, the time unit and the two request streams; the panel lays out the panes and the
// strip, keeps the common left gutter of the panes, turns their gestures into store calls and shows
// the store's replies. It never edits the panes: pane and signal edits leave as signals.
Item {
    id: root

    required property var source
    property var panes: [[]]
    property int activePaneIndex: 0
    property int maxPanes: 3
    property var seriesPalette: []
    property real minWindowUs: 50000
    property int sliderHeight: 72
    property int overviewCoalesceMs: 120

    /// The viewport and the requests of this timeline.
    readonly property TimelineStore store: TimelineStore {
        source: root.source
        panes: root.panes
        minWindowUs: root.minWindowUs
        overviewCoalesceMs: root.overviewCoalesceMs
        plotWidth: root._plotArea.width
        overviewWidth: slider.width

        onDetailReady: (series, stats, paneNames) => root._applyDetail(series, stats, paneNames)
        onOverviewReady: (series, stats, names) => root._applyOverview(series, stats, names)
        onDetailCleared: root._eachPane(pane => pane.clearSeries())
        onOverviewCleared: slider.overviewSeries = []
    }

    readonly property real viewStartUs: store.viewStartUs
    readonly property real viewEndUs: store.viewEndUs
    readonly property real sessionStartUs: store.sessionStartUs
    readonly property real sessionEndUs: store.sessionEndUs
    readonly property int focusDepth: store.focusDepth
    readonly property real rangeStartUs: store.rangeStartUs
    readonly property real rangeEndUs: store.rangeEndUs
    readonly property bool canFocusWindow: store.canFocusWindow
    readonly property real axisMin: 0
    readonly property real axisMax: store.xRange.max
    readonly property real axisSpan: Math.max(1e-9, axisMax - axisMin)

    signal paneActivated(int index)
    signal paneAddRequested(int belowIndex)
    signal paneRemoveRequested(int index)
    signal signalDroppedOnPane(int index, string name)
    signal signalRemoveRequested(string name)

    readonly property var _paletteOffsets: {
        const offsets = []
        let before = 0
        for (let i = 0; i < panes.length; ++i) {
            offsets.push(before)
            before += panes[i].length
        }
        return offsets
    }
    readonly property real _tickInterval: tickIntervalFor(axisSpan)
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

    // --- the window and the focus stack (the store's) --------------------------------------------

    function resetToFull() {
        store.resetToFull()
    }

    function resetToSession() {
        store.resetToSession()
    }

    function pushFocus(t0, t1) {
        store.pushFocus(t0, t1)
    }

    function focusOnWindow() {
        store.focusOnWindow()
    }

    function popFocus() {
        store.popFocus()
    }

    function clearFocus() {
        store.clearFocus()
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

    // --- replies ---------------------------------------------------------------------------------

    // Each pane draws exactly the signals that it held when the request went out.
    function _applyDetail(series, stats, paneNames) {
        _eachPane((pane, i) => pane.applyResult(series, stats, i < paneNames.length ? paneNames[i] : []))
    }

    function _applyOverview(series, stats, names) {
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
                xRange: root.store.xRange
                windowSpanUs: root.viewEndUs - root.viewStartUs
                tickInterval: root._tickInterval
                labelFormat: root.labelFormatFor(root._tickInterval)
                extraLeftMargin: root._gutter
                xLabelsVisible: index === paneRepeater.count - 1
                xTitle: index === paneRepeater.count - 1 ? root.store.unit.title : ""

                Component.onCompleted: root._recordLabelWidth(index, widestYLabelPx)
                onWidestYLabelPxChanged: root._recordLabelWidth(index, widestYLabelPx)
                onPlotAreaChanged: {
                    root._captureIntrinsicGutter(pane)
                    root.store.scheduleDetail()
                    root.store.scheduleOverview()
                }
                onZoomRequested: (fraction, angleDelta) => root.store.zoomAt(fraction, angleDelta)
                onPanStarted: root.store.beginPan()
                onPanMoved: dxFraction => root.store.panTo(dxFraction)
                onPanStepRequested: dxFraction => root.store.panStep(dxFraction)
                onBandZoomRequested: (f0, f1) => root.store.bandZoom(f0, f1)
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
        objectName: "detailFailureText"
        anchors.centerIn: paneStack
        width: paneStack.width * 0.7
        visible: root.store.detailFailure !== ""
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 14
        color: TmUtils.Colors.textSecondary
        text: qsTr("The data of this window cannot be read.\n%1").arg(root.store.detailFailure)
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
            overviewUnitUs: root.store.overviewUnit.unitUs
            gaps: root.source ? root.source.gaps : []
            onWindowRequested: (t0, t1) => root.store.setWindow(t0, t1)
            onWidthChanged: root.store.scheduleOverview()

            Text {
                objectName: "overviewFailureText"
                anchors.centerIn: parent
                width: parent.width * 0.9
                visible: root.store.overviewFailure !== ""
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                color: TmUtils.Colors.textSecondary
                text: qsTr("The overview cannot be read: %1").arg(root.store.overviewFailure)
            }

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
