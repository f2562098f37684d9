import QtQuick
import QtQuick.Controls.Material
import imports.graphs
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.logging

// One graph pane of the timeline: up to six recorded signals over the owner's time window, a legend
// with a remove button per signal, a Y axis that scales itself from each reply's statistics, and the
// pointer gestures of the timeline reported as signals (positions as fractions of the plot width).
// It never asks for data and never moves the window itself.
Item {
    id: root

    required property var signalNames
    required property var seriesPalette
    property int paletteOffset: 0
    property bool active: false
    required property var xRange
    property real windowSpanUs: 0
    property real tickInterval: 0
    property string labelFormat: "%.1f"
    property bool xLabelsVisible: true
    property string xTitle: "Time (s)"
    property string yTitle: ""
    property real extraLeftMargin: 0

    property real widestYLabelPx: 0
    readonly property int maxSeries: 6
    readonly property bool full: signalNames.length >= maxSeries
    readonly property rect plotArea: graph.plotArea

    signal zoomRequested(real fraction, real angleDelta)
    signal panStarted()
    signal panMoved(real dxFraction)
    signal panEnded()
    signal panStepRequested(real dxFraction)
    signal bandZoomRequested(real f0, real f1)
    signal resetRequested()
    signal activateRequested()
    signal contextMenuRequested(real sceneX, real sceneY)
    signal signalDropped(string name)
    signal signalRemoveRequested(string name)

    property real _yLo: -1
    property real _yHi: 1
    readonly property var _yRange: ({ min: _yLo, max: _yHi })
    readonly property int _yTickCount: Math.max(3, Math.min(8, Math.floor(height / 70)))
    readonly property real _yStep: TickStep.niceStep(Math.max(detailYAxis.max - detailYAxis.min, 1e-12), _yTickCount)
    readonly property int _yDecimals: Math.max(0, -Math.floor(Math.log10(_yStep) + 1e-9))
    property var _plottedSignals: []
    // The points of the last result, by signal name: a slot made after the result came (the pool
    // is made asynchronously inside a page that is) takes its points from here.
    property var _plottedSeries: ({})

    function applyResult(series, stats, names) {
        _plottedSeries = series ? series : ({})
        for (let i = 0; i < maxSeries; ++i)
            _fillSlot(i, seriesPool.objectAt(i), names)
        _plottedSignals = names.slice()
        _applyYAxis(_extentOver(stats, names))
    }

    function _fillSlot(i, slot, names) {
        if (!slot)
            return
        const points = i < names.length ? _plottedSeries[names[i]] : undefined
        if (points === undefined || points === null)
            slot.clear()
        else
            slot.replace(points)
    }

    function clearSeries() {
        _plottedSeries = ({})
        for (let i = 0; i < maxSeries; ++i) {
            const slot = seriesPool.objectAt(i)
            if (slot)
                slot.clear()
        }
        _plottedSignals = []
    }

    function _slotColor(i) {
        const palette = seriesPalette
        if (!palette || palette.length === 0)
            return "transparent"
        return palette[(paletteOffset + i) % palette.length]
    }

    function _extentOver(stats, names) {
        if (!stats || !stats.perSignal)
            return null
        let lo = Infinity
        let hi = -Infinity
        for (let i = 0; i < names.length; ++i) {
            const entry = stats.perSignal[names[i]]
            if (!entry || !Number.isFinite(entry.min) || !Number.isFinite(entry.max))
                continue
            lo = Math.min(lo, entry.min)
            hi = Math.max(hi, entry.max)
        }
        return lo <= hi ? { min: lo, max: hi } : null
    }

    function _applyYAxis(extent) {
        if (!extent)
            return
        let lo = extent.min
        let hi = extent.max
        if (!(hi > lo)) {
            lo -= 1
            hi += 1
        }
        const headroom = (hi - lo) * 0.05
        lo -= headroom
        hi += headroom
        if (lo >= _yLo && hi <= _yHi && hi - lo >= 0.7 * (_yHi - _yLo))
            return
        _yLo = lo
        _yHi = hi
        _remeasureYLabels()
    }

    function _remeasureYLabels() {
        labelMetrics.text = _yLo.toFixed(_yDecimals)
        const low = labelMetrics.advanceWidth
        labelMetrics.text = _yHi.toFixed(_yDecimals)
        widestYLabelPx = Math.max(low, labelMetrics.advanceWidth)
    }

    on_YDecimalsChanged: _remeasureYLabels()
    Component.onCompleted: _remeasureYLabels()

    // A slot keeps its points only while it still shows the same signal.
    onSignalNamesChanged: {
        const plotted = _plottedSignals.slice()
        for (let i = 0; i < maxSeries; ++i) {
            if (i >= signalNames.length || signalNames[i] !== plotted[i]) {
                const slot = seriesPool.objectAt(i)
                if (slot)
                    slot.clear()
                if (i < plotted.length)
                    plotted[i] = ""
            }
        }
        _plottedSignals = plotted
    }

    TextMetrics {
        id: labelMetrics
        font: graphTheme.axisYLabelFont
        onFontChanged: root._remeasureYLabels()
    }

    GraphsView {
        id: graph

        objectName: "graph"
        anchors.fill: parent
        marginLeft: root.extraLeftMargin
        panStyle: GraphsView.PanStyle.None
        zoomStyle: GraphsView.ZoomStyle.None
        zoomAreaEnabled: false
        theme: GraphsTheme {
            id: graphTheme
            colorScheme: GraphsTheme.ColorScheme.Dark
            grid.mainColor: Qt.lighter(TmUtils.Colors.surfaceVariant, 1.5)
            grid.subColor: TmUtils.Colors.surfaceVariant
            axisX.mainColor: grid.mainColor
            axisX.subColor: TmUtils.Colors.surfaceVariant
            axisX.labelTextColor: TmUtils.Colors.textSecondary
            axisY.mainColor: grid.mainColor
            axisY.subColor: TmUtils.Colors.surfaceVariant
            axisY.labelTextColor: TmUtils.Colors.textSecondary
        }
        axisX: ValueAxis {
            id: detailXAxis
            tickInterval: root.tickInterval
            tickAnchor: 0
            subTickCount: 0
            labelFormat: root.labelFormat
            labelsVisible: root.xLabelsVisible
            titleText: root.xTitle
        }
        axisY: ValueAxis {
            id: detailYAxis
            subTickCount: 4
            tickInterval: root._yStep
            tickAnchor: Math.floor(min / root._yStep) * root._yStep
            labelDecimals: root._yDecimals
            titleText: root.yTitle
        }

        Instantiator {
            id: seriesPool
            model: root.maxSeries
            delegate: LineSeries {
                required property int index
                name: index < root.signalNames.length ? root.signalNames[index] : ""
                color: root._slotColor(index)
                width: 2
                visible: index < root.signalNames.length
            }
            // The graph draws its series in the order they were added. Made between the window's
            // frames, the slots come last first; each later slot goes behind this one again, so
            // that the graph holds them in slot order, the first signal drawn first.
            onObjectAdded: (index, series) => {
                graph.addSeries(series)
                for (let i = index + 1; i < root.maxSeries; ++i) {
                    const later = seriesPool.objectAt(i)
                    if (later) {
                        graph.removeSeries(later)
                        graph.addSeries(later)
                    }
                }
                root._fillSlot(index, series, root._plottedSignals)
            }
            onObjectRemoved: (index, series) => graph.removeSeries(series)
        }
    }

    TmControls.TmAxisRange {
        axis: detailXAxis
        min: root.xRange ? root.xRange.min : 0
        max: root.xRange ? root.xRange.max : 1
        duration: 0
    }
    TmControls.TmAxisRange {
        axis: detailYAxis
        min: root._yRange.min
        max: root._yRange.max
        duration: 150
        easingType: Easing.OutCubic
    }

    Item {
        id: plotSurface

        objectName: "plotSurface"
        x: graph.x + root.plotArea.x
        y: graph.y + root.plotArea.y
        width: root.plotArea.width
        height: root.plotArea.height

        function _clampX(x) {
            return Math.max(0, Math.min(width, x))
        }

        WheelHandler {
            objectName: "zoomWheel"
            target: null
            orientation: Qt.Vertical
            acceptedModifiers: Qt.KeyboardModifierMask
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => {
                const dx = event.angleDelta.x
                const dy = event.angleDelta.y
                if (plotSurface.width > 0 && dy !== 0 && Math.abs(dy) >= Math.abs(dx))
                    root.zoomRequested(event.x / plotSurface.width, dy)
            }
        }
        WheelHandler {
            objectName: "panWheel"
            target: null
            orientation: Qt.Horizontal
            acceptedModifiers: Qt.KeyboardModifierMask
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: event => {
                const dx = event.angleDelta.x
                const dy = event.angleDelta.y
                if (plotSurface.width <= 0 || Math.abs(dx) <= Math.abs(dy))
                    return
                const step = event.pixelDelta.x !== 0 ? event.pixelDelta.x / plotSurface.width : dx / 1200
                root.panStepRequested(step)
            }
        }

        DragHandler {
            id: panHandler

            objectName: "panHandler"
            target: null
            acceptedButtons: Qt.LeftButton
            acceptedModifiers: Qt.NoModifier
            yAxis.enabled: false
            cursorShape: Qt.ClosedHandCursor
            onActiveChanged: {
                if (active)
                    root.panStarted()
                else
                    root.panEnded()
            }
            onTranslationChanged: {
                if (active && plotSurface.width > 0)
                    root.panMoved(translation.x / plotSurface.width)
            }
        }

        DragHandler {
            id: bandHandler

            objectName: "bandHandler"
            readonly property real minBandPx: 8
            property bool cancelled: false
            property real x0: 0
            property real x1: 0
            readonly property real bandLeft: Math.min(x0, x1)
            readonly property real bandWidth: Math.abs(x1 - x0)

            target: null
            acceptedButtons: Qt.LeftButton
            acceptedModifiers: Qt.ShiftModifier
            yAxis.enabled: false
            cursorShape: Qt.SizeHorCursor
            onActiveChanged: {
                if (active) {
                    cancelled = false
                    x0 = plotSurface._clampX(centroid.pressPosition.x)
                    x1 = plotSurface._clampX(centroid.position.x)
                    return
                }
                if (!cancelled && bandWidth >= minBandPx && plotSurface.width > 0)
                    root.bandZoomRequested(bandLeft / plotSurface.width, (bandLeft + bandWidth) / plotSurface.width)
            }
            onCentroidChanged: {
                if (active)
                    x1 = plotSurface._clampX(centroid.position.x)
            }
        }

        Shortcut {
            sequence: "Escape"
            enabled: bandHandler.active && !bandHandler.cancelled
            onActivated: bandHandler.cancelled = true
        }

        // Qt 6.4's TapHandler never counts a second tap (its tapCount stays 1), so the second tap
        // of a double click is recognised here, by the platform's interval and distance.
        TapHandler {
            objectName: "leftTap"
            property real _lastTapMs: -Infinity
            property point _lastTapPos: Qt.point(0, 0)
            acceptedButtons: Qt.LeftButton
            acceptedModifiers: Qt.KeyboardModifierMask
            onTapped: (eventPoint, button) => {
                const now = Date.now()
                const at = eventPoint.scenePosition
                const near = Math.abs(at.x - _lastTapPos.x) <= Qt.styleHints.startDragDistance
                             && Math.abs(at.y - _lastTapPos.y) <= Qt.styleHints.startDragDistance
                if (near && now - _lastTapMs < Qt.styleHints.mouseDoubleClickInterval) {
                    _lastTapMs = -Infinity
                    root.resetRequested()
                    return
                }
                _lastTapMs = now
                _lastTapPos = at
                root.activateRequested()
            }
        }

        TapHandler {
            objectName: "rightTap"
            acceptedButtons: Qt.RightButton
            acceptedModifiers: Qt.KeyboardModifierMask
            onTapped: (eventPoint, button) => {
                root.activateRequested()
                const scenePoint = plotSurface.mapToItem(null, eventPoint.position.x, eventPoint.position.y)
                root.contextMenuRequested(scenePoint.x, scenePoint.y)
            }
        }

        Rectangle {
            id: rubberBand

            objectName: "rubberBand"
            x: bandHandler.bandLeft
            width: bandHandler.bandWidth
            height: parent.height
            visible: bandHandler.active && !bandHandler.cancelled
            color: Qt.rgba(TmUtils.Colors.accent.r, TmUtils.Colors.accent.g, TmUtils.Colors.accent.b, 0.15)
            border.width: 1
            border.color: TmUtils.Colors.accent

            Text {
                id: bandLabel

                objectName: "bandLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 4
                visible: implicitWidth + 8 <= rubberBand.width
                text: plotSurface.width > 0
                      ? LogTimeFormat.durationUs(root.windowSpanUs * bandHandler.bandWidth / plotSurface.width) : ""
                color: TmUtils.Colors.textPrimary
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
            }
        }
    }

    Rectangle {
        objectName: "activeFrame"
        anchors.fill: parent
        z: 1
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(TmUtils.Colors.accent.r, TmUtils.Colors.accent.g, TmUtils.Colors.accent.b, 0.5)
        visible: root.active && !dropArea.containsDrag
    }

    Rectangle {
        objectName: "dropFrame"
        anchors.fill: parent
        z: 2
        color: "transparent"
        border.width: 2
        border.color: root.full ? TmUtils.Colors.error : TmUtils.Colors.accent
        visible: dropArea.containsDrag
    }

    Row {
        id: legend

        objectName: "legend"
        z: 3
        x: root.plotArea.x + 4
        y: 6
        spacing: 12

        Repeater {
            model: root.signalNames

            Row {
                id: entry

                required property string modelData
                required property int index

                objectName: "legendEntry"
                spacing: 4

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 10
                    height: 10
                    radius: 2
                    color: root._slotColor(entry.index)
                }
                Text {
                    objectName: "legendName"
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData
                    textFormat: Text.PlainText
                    color: TmUtils.Colors.textSecondary
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                }
                TmControls.TmIconButton {
                    objectName: "legendRemove"
                    anchors.verticalCenter: parent.verticalCenter
                    iconSource: TmUtils.Icons.close
                    iconHoverColor: TmUtils.Colors.error
                    variant: TmControls.TmIconButton.Variant.Flat
                    size: TmControls.TmIconButton.Size.Small
                    onClicked: root.signalRemoveRequested(entry.modelData)
                }
            }
        }
    }

    DropArea {
        id: dropArea

        objectName: "dropArea"
        anchors.fill: parent
        keys: ["tandemix/logsignal"]
        onEntered: drag => {
            if (!drag.source || !drag.source.signalName)
                drag.accepted = false
        }
        onDropped: drop => {
            const name = drop.source ? drop.source.signalName : undefined
            if (!name) {
                drop.accepted = false
                return
            }
            drop.accept(Qt.CopyAction)
            root.signalDropped(name)
        }
    }
}
