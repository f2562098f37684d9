import QtQuick
import imports.graphs
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.dashboard

// One chart pane of the multi-graph widget: the live histories of up to six signals of one pane
// of the shared manager, a legend over the plot, and a drop target for live signals. It redraws
// only when its host calls updateSeries.
Item {
    id: pane

    required property GraphSignalManager manager
    required property int paneIndex
    required property var xRange
    property bool showAsLines: true
    property bool gridVisible: true
    property bool autoY: true
    property real manualYMin: -15
    property real manualYMax: 20
    property bool active: false
    property bool xLabelsVisible: true
    property string xTitle: ""
    property real extraLeftMargin: 0
    readonly property rect plotArea: graph.plotArea
    // The plot's width in whole pixels, at least 1: a refresh reduces the series to as many buckets.
    readonly property real plotWidth: Math.max(1, plotArea.width)
    property real widestYLabelPx: 0
    // The pools' series by index, handed to the manager in one call per refresh.
    property var _lineSeriesList: []
    property var _scatterSeriesList: []
    // The Y bounds the label width was last measured for.
    property real _measuredYMin: NaN
    property real _measuredYMax: NaN

    readonly property var legendItems: manager ? manager.paneLegends[paneIndex] || [] : []
    readonly property int maxSeries: manager ? manager.maxSignalsPerPane : 6
    readonly property bool full: legendItems.length >= maxSeries

    signal activateRequested()
    signal contextMenuRequested(real sceneX, real sceneY)
    signal signalDropped(string interfaceName, var dataSignal)
    signal signalRemoveRequested(string signalKey)

    function _slotFor(seriesIndex) {
        return paneIndex * maxSeries + seriesIndex
    }

    // One call into the manager refreshes the series and the vertical axis.
    function updateSeries(timeRangeSeconds, plotWidth) {
        if (!manager)
            return
        manager.refreshPane(showAsLines ? _lineSeriesList : _scatterSeriesList, paneIndex, timeRangeSeconds, plotWidth,
                            showAsLines ? 2 : 1, yAxis, autoY, manualYMin, manualYMax)
        _followYAxis()
    }

    // A typed range shows at once, also on a graph that is paused or has nothing to draw, which no
    // refresh reaches; the automatic range follows the data at the next refresh.
    function _showManualYRange() {
        if (autoY || !manager)
            return
        manager.showYRange(yAxis, manualYMin, manualYMax)
        _followYAxis()
    }

    // The label room follows the axis's bounds.
    function _followYAxis() {
        if (yAxis.min !== _measuredYMin || yAxis.max !== _measuredYMax)
            _remeasureYLabels(yAxis.min, yAxis.max)
    }

    onAutoYChanged: _showManualYRange()
    onManualYMinChanged: _showManualYRange()
    onManualYMaxChanged: _showManualYRange()

    function _remeasureYLabels(lo, hi) {
        let widest = 0
        for (const value of [lo, hi]) {
            labelMetrics.text = Number(value).toFixed(1)
            widest = Math.max(widest, labelMetrics.advanceWidth)
        }
        _measuredYMin = lo
        _measuredYMax = hi
        widestYLabelPx = widest
    }

    Component.onCompleted: {
        _remeasureYLabels(yAxis.min, yAxis.max)
        _showManualYRange()
    }

    TextMetrics {
        id: labelMetrics

        font: graphTheme.axisYLabelFont
        onFontChanged: pane._remeasureYLabels(yAxis.min, yAxis.max)
    }

    GraphsView {
        id: graph

        objectName: "graph"
        anchors.fill: parent
        marginLeft: pane.extraLeftMargin
        // A short pane gives its height to the plot rather than to empty margins.
        marginTop: pane.height < 150 ? 6 : 20
        marginBottom: pane.height < 150 ? 4 : 20

        theme: GraphsTheme {
            id: graphTheme

            readonly property color _text: TmUtils.Colors.textSecondary
            readonly property color _surf: TmUtils.Colors.surfaceVariant
            readonly property color _light: Qt.lighter(_surf, 1.5)

            colorScheme: GraphsTheme.ColorScheme.Dark
            grid.mainColor: pane.gridVisible ? _light : "transparent"
            grid.subColor: pane.gridVisible ? _surf : "transparent"
            axisX.mainColor: _light
            axisY.mainColor: _light
            axisX.subColor: _surf
            axisY.subColor: _surf
            axisX.labelTextColor: _text
            axisY.labelTextColor: _text
        }

        axisX: ValueAxis {
            id: axisX

            objectName: "axisX"
            min: pane.xRange.min
            max: pane.xRange.max
            tickInterval: (max - min) / 20
            subTickCount: 4
            labelDecimals: 1
            labelsVisible: pane.xLabelsVisible
            titleText: pane.xTitle
        }

        axisY: ValueAxis {
            id: yAxis

            objectName: "axisY"
            min: -15
            max: 20
            tickInterval: 5
            subTickCount: 4
            labelDecimals: 1
        }

        TapHandler {
            acceptedButtons: Qt.LeftButton
            onSingleTapped: pane.activateRequested()
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: eventPoint => {
                pane.activateRequested()
                const p = graph.mapToItem(null, eventPoint.position.x, eventPoint.position.y)
                pane.contextMenuRequested(p.x, p.y)
            }
        }
    }

    Instantiator {
        id: lineSeriesPool

        model: pane.maxSeries

        LineSeries {
            required property int index
            readonly property int slot: pane._slotFor(index)

            objectName: "lineSeries_" + index
            name: pane.manager ? pane.manager.slotNames[slot] : ""
            color: pane.manager ? pane.manager.slotColors[slot] : "white"
            width: 2
            visible: pane.showAsLines && pane.manager !== null && pane.manager.activeSlots[slot] === true
                     && pane.manager.visibleCurves[slot] === true
        }

        onObjectAdded: (index, object) => {
            pane._lineSeriesList[index] = object
            graph.addSeries(object)
        }
        onObjectRemoved: (index, object) => {
            pane._lineSeriesList[index] = null
            graph.removeSeries(object)
        }
    }

    Instantiator {
        id: scatterSeriesPool

        model: pane.maxSeries

        ScatterSeries {
            id: scatterSeries

            required property int index
            readonly property int slot: pane._slotFor(index)

            objectName: "scatterSeries_" + index
            name: pane.manager ? pane.manager.slotNames[slot] : ""
            color: pane.manager ? pane.manager.slotColors[slot] : "white"
            markerSize: 6
            visible: !pane.showAsLines && pane.manager !== null && pane.manager.activeSlots[slot] === true
                     && pane.manager.visibleCurves[slot] === true
        }

        onObjectAdded: (index, object) => {
            pane._scatterSeriesList[index] = object
            graph.addSeries(object)
        }
        onObjectRemoved: (index, object) => {
            pane._scatterSeriesList[index] = null
            graph.removeSeries(object)
        }
    }

    function _acceptsDrag(dragEvent) {
        const source = dragEvent.source
        if (!source || !source.signal)
            return false
        if (legendItems.indexOf(source.interfaceName + "." + source.signal.name) >= 0)
            return false
        return !full
    }

    DropArea {
        id: dropArea

        objectName: "paneDropArea"
        anchors.fill: parent
        keys: ["tandemix/signal"]

        onEntered: drag => {
            if (!pane._acceptsDrag(drag))
                drag.accepted = false
        }
        onDropped: drop => {
            if (!pane._acceptsDrag(drop)) {
                drop.accepted = false
                return
            }
            drop.accept(Qt.CopyAction)
            pane.activateRequested()
            pane.signalDropped(drop.source.interfaceName, drop.source.signal)
        }
    }

    Rectangle {
        objectName: "dropHighlight"
        anchors.fill: parent
        z: 2
        color: "transparent"
        border.width: 2
        border.color: pane.full ? TmUtils.Colors.error : TmUtils.Colors.accent
        visible: dropArea.containsDrag
    }

    Rectangle {
        objectName: "activeOutline"
        anchors.fill: parent
        z: 1
        color: "transparent"
        border.width: 1
        border.color: TmUtils.Colors.accent
        opacity: 0.5
        visible: pane.active && !dropArea.containsDrag
    }

    Flow {
        objectName: "legend"
        x: pane.plotArea.x + 4
        y: 4
        width: Math.max(1, pane.plotArea.width - 8)
        spacing: 12
        z: 3

        Repeater {
            model: pane.legendItems

            Row {
                id: legendRow

                required property string modelData
                // The signal behind the key, to tell whether its interface still lists it.
                readonly property int _dot: modelData.indexOf(".")
                readonly property var _source: _dot > 0 ? SingleSignalManagerRegistry.manager(modelData.substring(0, _dot),
                                                                                               modelData.substring(_dot + 1), 1)
                                                        : null
                readonly property bool _available: _source === null || _source.isLive

                objectName: "legend_" + modelData
                spacing: 4

                Rectangle {
                    width: 10
                    height: 10
                    radius: 2
                    anchors.verticalCenter: parent.verticalCenter
                    color: pane.manager ? pane.manager.getSignalColorByName(legendRow.modelData) : "transparent"
                }

                Text {
                    objectName: "legendText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: legendRow._available ? legendRow.modelData
                                               : legendRow.modelData + "  " + LiveValue.unavailableText
                    textFormat: Text.PlainText
                    color: legendRow._available ? TmUtils.Colors.textSecondary : TmUtils.Colors.textTertiary
                    font.pixelSize: 11
                    font.family: TmUtils.Fonts.primary
                }

                TmControls.TmIconButton {
                    objectName: "legendRemove"
                    anchors.verticalCenter: parent.verticalCenter
                    // Narrower in a short pane, where the legend lies over a low plot.
                    width: pane.height < 150 ? 20 : implicitWidth
                    height: width
                    iconSource: TmUtils.Icons.close
                    iconHoverColor: TmUtils.Colors.error
                    variant: TmControls.TmIconButton.Variant.Flat
                    size: TmControls.TmIconButton.Size.Small
                    onClicked: pane.signalRemoveRequested(legendRow.modelData)
                }
            }
        }
    }
}
