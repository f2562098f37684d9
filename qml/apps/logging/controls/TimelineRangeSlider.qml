import QtQuick
import QtQuick.Controls.Material
import imports.graphs
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.logging

// The overview strip under the timeline's panes: min/max bands of up to 18 signals over the whole
// navigable range, hatched bands where the data has gaps, the view window framed between two
// handles and everything outside it shaded. Every change the user asks for leaves as
// windowRequested; the new window comes back through the owner's bindings.
Item {
    id: root

    required property real rangeStartUs
    required property real rangeEndUs
    required property real viewStartUs
    required property real viewEndUs
    property real overviewOriginUs: rangeStartUs
    property real overviewUnitUs: 1000000
    property var overviewSeries: []
    property real overviewMin: 0
    property real overviewMax: 1
    property var gaps: []
    property real minGapPx: 3
    property real minWindowUs: 50000
    property int handleWidth: 8
    readonly property int maxSeries: 18

    signal windowRequested(real t0, real t1)

    readonly property real _span: Math.max(1, rangeEndUs - rangeStartUs)
    readonly property real _paX: overview.plotArea.width > 1 ? overview.plotArea.x : 0
    readonly property real _paW: overview.plotArea.width > 1 ? overview.plotArea.width : Math.max(1, width)
    readonly property var _axisSec: ({ min: (rangeStartUs - overviewOriginUs) / overviewUnitUs,
                                       max: (rangeEndUs - overviewOriginUs) / overviewUnitUs })
    readonly property var _overviewYRange: ({ min: overviewMin, max: overviewMax })
    readonly property real _arrowNavigationNudge: (viewEndUs - viewStartUs) / 10
    property int _clickedTrackX: 0

    readonly property var _shownGaps: {
        const shown = []
        const gaps = root.gaps || []
        for (let i = 0; i < gaps.length; ++i) {
            const x0 = Math.max(_paX, timeToX(Number(gaps[i].startUs)))
            const x1 = Math.min(_paX + _paW, timeToX(Number(gaps[i].endUs)))
            if (x1 - x0 >= minGapPx)
                shown.push(gaps[i])
        }
        return shown
    }

    function timeToX(t) {
        return _paX + (t - rangeStartUs) / _span * _paW
    }

    function xToTime(x) {
        return rangeStartUs + (x - _paX) / _paW * _span
    }

    function resetToFull() {
        windowRequested(rangeStartUs, rangeEndUs)
    }

    function _clampWindow(t0, t1) {
        const width = Math.min(_span, Math.max(minWindowUs, t1 - t0))
        const start = Math.max(rangeStartUs, Math.min(t0, rangeEndUs - width))
        return [start, start + width]
    }

    function _setWindow(t0, t1) {
        const w = _clampWindow(t0, t1)
        windowRequested(w[0], w[1])
    }

    function _setStart(t0) {
        const start = Math.max(rangeStartUs, Math.min(t0, viewEndUs - minWindowUs))
        windowRequested(start, viewEndUs)
    }

    function _setEnd(t1) {
        const end = Math.min(rangeEndUs, Math.max(t1, viewStartUs + minWindowUs))
        windowRequested(viewStartUs, end)
    }

    // The outline of a band's fill: over missing buckets the area narrows to the midline of the
    // last bucket with data instead of bridging the gap.
    function _fillOf(lower, upper) {
        const outLower = []
        const outUpper = []
        let last = -1
        let pinched = false
        for (let i = 0; i < lower.length; ++i) {
            const lo = lower[i]
            const hi = upper[i]
            if (isNaN(lo.y) || isNaN(hi.y)) {
                if (last >= 0 && !pinched) {
                    const mid = Qt.point(lower[last].x, (lower[last].y + upper[last].y) / 2)
                    outLower.push(mid)
                    outUpper.push(mid)
                    pinched = true
                }
                continue
            }
            if (pinched) {
                const mid = Qt.point(lo.x, (lo.y + hi.y) / 2)
                outLower.push(mid)
                outUpper.push(mid)
                pinched = false
            }
            outLower.push(lo)
            outUpper.push(hi)
            last = i
        }
        return { lower: outLower, upper: outUpper }
    }

    function _applyOverview() {
        const entries = overviewSeries || []
        for (let i = 0; i < maxSeries; ++i) {
            const band = bands.objectAt(i)
            if (!band)
                continue
            if (i >= entries.length) {
                band.upperEdge.clear()
                band.lowerEdge.clear()
                band.fillUpper.clear()
                band.fillLower.clear()
                continue
            }
            const entry = entries[i]
            const lower = entry.lower || []
            const upper = entry.upper || []
            band.upperEdge.replace(upper)
            band.lowerEdge.replace(lower)
            const outline = _fillOf(lower, upper)
            band.fillUpper.replace(outline.upper)
            band.fillLower.replace(outline.lower)
        }
    }

    onOverviewSeriesChanged: _applyOverview()

    Keys.onPressed: event => {
        const n = _arrowNavigationNudge
        const ctrl = (event.modifiers & Qt.ControlModifier) !== 0
        const shift = (event.modifiers & Qt.ShiftModifier) !== 0
        if (event.key === Qt.Key_Left && ctrl && shift)
            _setWindow(viewStartUs + n, viewEndUs)
        else if (event.key === Qt.Key_Right && ctrl && shift)
            _setWindow(viewStartUs, viewEndUs - n)
        else if (event.key === Qt.Key_Left && ctrl)
            _setWindow(viewStartUs - n, viewEndUs)
        else if (event.key === Qt.Key_Right && ctrl)
            _setWindow(viewStartUs, viewEndUs + n)
        else if (event.key === Qt.Key_Left)
            _setWindow(viewStartUs - n, viewEndUs - n)
        else if (event.key === Qt.Key_Right)
            _setWindow(viewStartUs + n, viewEndUs + n)
        else
            return
        event.accepted = true
    }

    Timer {
        id: clickTrackTimer
        interval: 250
        repeat: false
        onTriggered: {
            const w = root.viewEndUs - root.viewStartUs
            const t = root.xToTime(root._clickedTrackX)
            root._setWindow(t - w / 2, t + w / 2)
        }
    }

    MouseArea {
        id: trackArea

        objectName: "trackArea"
        anchors.fill: parent
        z: -1
        acceptedButtons: Qt.LeftButton
        onPressed: mouse => {
            root.forceActiveFocus()
            if (clickTrackTimer.running) {
                clickTrackTimer.stop()
                root.resetToFull()
                return
            }
            root._clickedTrackX = Math.trunc(mouse.x)
            clickTrackTimer.start()
        }
    }

    WheelHandler {
        objectName: "sliderWheel"
        target: null
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
        onWheel: event => {
            const t = root.xToTime(event.x)
            const f = event.angleDelta.y > 0 ? 0.85 : 1.18
            root._setWindow(t - (t - root.viewStartUs) * f, t + (root.viewEndUs - t) * f)
        }
    }

    GraphsView {
        id: overview

        objectName: "overview"
        anchors.fill: parent
        // Drawn into a texture of its own, again only when the bands change: every frame of the
        // timeline (a zoom, a drag of the window) otherwise draws all their lines anew.
        layer.enabled: true
        marginLeft: 0
        marginRight: 0
        marginTop: 0
        marginBottom: 0
        panStyle: GraphsView.PanStyle.None
        zoomStyle: GraphsView.ZoomStyle.None
        theme: GraphsTheme {
            colorScheme: GraphsTheme.ColorScheme.Dark
            grid.mainColor: "transparent"
            grid.subColor: "transparent"
        }
        axisX: ValueAxis {
            id: overviewXAxis
            visible: false
            lineVisible: false
            gridVisible: false
            subGridVisible: false
            labelsVisible: false
        }
        axisY: ValueAxis {
            id: overviewYAxis
            visible: false
            lineVisible: false
            gridVisible: false
            subGridVisible: false
            labelsVisible: false
        }

        Instantiator {
            id: bands
            model: root.maxSeries
            delegate: QtObject {
                id: band

                required property int index
                readonly property bool used: index < (root.overviewSeries ? root.overviewSeries.length : 0)
                readonly property color seriesColor: used && root.overviewSeries[index].color !== undefined
                                                     ? root.overviewSeries[index].color : "transparent"
                property LineSeries fillUpper: LineSeries {}
                property LineSeries fillLower: LineSeries {}
                property AreaSeries fill: AreaSeries {
                    upperSeries: band.fillUpper
                    lowerSeries: band.fillLower
                    color: Qt.rgba(band.seriesColor.r, band.seriesColor.g, band.seriesColor.b, 0.35)
                    borderColor: "transparent"
                    borderWidth: 0
                    visible: band.used
                }
                property LineSeries upperEdge: LineSeries {
                    color: band.seriesColor
                    width: 1
                    visible: band.used
                }
                property LineSeries lowerEdge: LineSeries {
                    color: band.seriesColor
                    width: 1
                    visible: band.used
                }
            }
            onObjectAdded: (index, band) => {
                overview.addSeries(band.fill)
                overview.addSeries(band.upperEdge)
                overview.addSeries(band.lowerEdge)
                root._applyOverview()
            }
            onObjectRemoved: (index, band) => {
                overview.removeSeries(band.fill)
                overview.removeSeries(band.upperEdge)
                overview.removeSeries(band.lowerEdge)
            }
        }
    }

    TmControls.TmAxisRange {
        axis: overviewXAxis
        min: root._axisSec.min
        max: root._axisSec.max
    }
    TmControls.TmAxisRange {
        axis: overviewYAxis
        min: root._overviewYRange.min
        max: root._overviewYRange.max
    }

    Repeater {
        id: gapBands

        objectName: "gapBands"
        // Only the gaps wide enough to be seen get a band: a folder of many files can bring a
        // thousand, most of them narrower than a pixel at once.
        model: root._shownGaps

        Item {
            id: gapBand

            required property var modelData

            readonly property real startUs: Number(modelData.startUs)
            readonly property real endUs: Number(modelData.endUs)
            readonly property real _x0: Math.max(root._paX, root.timeToX(startUs))
            readonly property real _x1: Math.min(root._paX + root._paW, root.timeToX(endUs))
            readonly property bool hovered: bandContent.item ? bandContent.item.hovered : false
            readonly property string toolTipText: bandContent.item ? bandContent.item.toolTipText : ""

            objectName: "gapBand"
            x: _x0
            width: Math.max(0, _x1 - _x0)
            height: root.height
            visible: _x1 - _x0 >= root.minGapPx
            clip: true

            // Drawn, hovered and tipped only while it is wide enough to be seen.
            Loader {
                id: bandContent

                anchors.fill: parent
                active: gapBand.visible
                sourceComponent: Item {
                    readonly property alias hovered: gapHover.hovered
                    readonly property alias toolTipText: gapTip.text

                    Rectangle {
                        anchors.fill: parent
                        color: Qt.rgba(_tertiary.r, _tertiary.g, _tertiary.b, 0.08)
                        readonly property color _tertiary: TmUtils.Colors.textTertiary
                    }

                    Canvas {
                        id: hatch

                        anchors.fill: parent
                        onWidthChanged: requestPaint()
                        onHeightChanged: requestPaint()
                        onPaint: {
                            const ctx = getContext("2d")
                            ctx.reset()
                            ctx.globalAlpha = 0.25
                            ctx.strokeStyle = TmUtils.Colors.textTertiary
                            ctx.lineWidth = 1
                            ctx.beginPath()
                            for (let x = -height; x < width; x += 6) {
                                ctx.moveTo(x, height)
                                ctx.lineTo(x + height, 0)
                            }
                            ctx.stroke()
                        }
                    }

                    HoverHandler {
                        id: gapHover
                    }

                    TmControls.TmToolTip {
                        id: gapTip

                        objectName: "gapToolTip"
                        visible: gapHover.hovered
                        delay: 400
                        text: qsTr("No data · %1 (%2)").arg(LogTimeFormat.range(gapBand.startUs, gapBand.endUs))
                                                       .arg(LogTimeFormat.durationUs(gapBand.endUs - gapBand.startUs))
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "leftShade"
        x: 0
        width: Math.max(0, root.timeToX(root.viewStartUs))
        height: root.height
        color: "#000"
        opacity: 0.55
    }

    Rectangle {
        objectName: "rightShade"
        x: root.timeToX(root.viewEndUs)
        width: Math.max(0, root.width - x)
        height: root.height
        color: "#000"
        opacity: 0.55
    }

    Rectangle {
        id: windowRect

        objectName: "windowRect"
        x: root.timeToX(root.viewStartUs)
        width: Math.max(root.handleWidth, root.timeToX(root.viewEndUs) - x)
        height: root.height
        color: "transparent"
        border.width: 1
        border.color: TmUtils.Colors.accent

        MouseArea {
            id: windowDrag

            objectName: "windowDrag"
            anchors.fill: parent
            anchors.leftMargin: root.handleWidth / 2
            anchors.rightMargin: root.handleWidth / 2
            cursorShape: Qt.OpenHandCursor
            property real _grabTime: 0
            property real _grabStart: 0
            onPressed: mouse => {
                root.forceActiveFocus()
                _grabTime = root.xToTime(windowRect.x + x + mouse.x)
                _grabStart = root.viewStartUs
            }
            onPositionChanged: mouse => {
                if (!pressed)
                    return
                const d = root.xToTime(windowRect.x + x + mouse.x) - _grabTime
                const w = root.viewEndUs - root.viewStartUs
                root._setWindow(_grabStart + d, _grabStart + d + w)
            }
        }
    }

    Rectangle {
        id: leftHandle

        objectName: "leftHandle"
        x: root.timeToX(root.viewStartUs) - root.handleWidth / 2
        width: root.handleWidth
        height: root.height
        color: TmUtils.Colors.accent

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.SizeHorCursor
            property real _grabOffset: 0
            onPressed: mouse => {
                root.forceActiveFocus()
                const p = mapToItem(root, mouse.x, mouse.y)
                _grabOffset = p.x - root.timeToX(root.viewStartUs)
            }
            onPositionChanged: mouse => {
                if (!pressed)
                    return
                const p = mapToItem(root, mouse.x, mouse.y)
                root._setStart(root.xToTime(p.x - _grabOffset))
            }
        }
    }

    Rectangle {
        id: rightHandle

        objectName: "rightHandle"
        x: root.timeToX(root.viewEndUs) - root.handleWidth / 2
        width: root.handleWidth
        height: root.height
        color: TmUtils.Colors.accent

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.SizeHorCursor
            property real _grabOffset: 0
            onPressed: mouse => {
                root.forceActiveFocus()
                const p = mapToItem(root, mouse.x, mouse.y)
                _grabOffset = p.x - root.timeToX(root.viewEndUs)
            }
            onPositionChanged: mouse => {
                if (!pressed)
                    return
                const p = mapToItem(root, mouse.x, mouse.y)
                root._setEnd(root.xToTime(p.x - _grabOffset))
            }
        }
    }
}
