import QtQuick
import QtTest
import TestSupport
import imports.graphs

TestCase {
    id: testCase
    name: "GraphsView"
    width: 640
    height: 400
    visible: true
    when: windowShown

    Component {
        id: graphComponent

        GraphsView {
            id: graph
            width: 600
            height: 360
            theme: GraphsTheme {
                colorScheme: GraphsTheme.ColorScheme.Dark
                grid.mainColor: "#3f3f3f"
                grid.subColor: "transparent"
                axisX.mainColor: "#3f3f3f"
                axisX.subColor: "#2a2a2a"
                axisX.labelTextColor: "#e0e0e0"
                axisY.labelTextColor: "#e0e0e0"
            }
            panStyle: GraphsView.PanStyle.None
            zoomStyle: GraphsView.ZoomStyle.None
            axisX: ValueAxis {
                min: 0
                max: 30
                tickInterval: (max - min) / 20
                subTickCount: 4
                labelDecimals: 1
                titleText: "Time (s)"
            }
            axisY: ValueAxis {
                min: -15
                max: 20
                tickInterval: 5
                subTickCount: 4
                labelDecimals: 1
            }
            property alias line: line
            property alias scatter: scatter
            property alias area: area
            property alias upper: upper
            property alias lower: lower

            LineSeries {
                id: line
                name: "line"
                color: "red"
                width: 2
            }
            ScatterSeries {
                id: scatter
                name: "points"
                color: "lime"
                markerSize: 6
            }
            AreaSeries {
                id: area
                color: Qt.rgba(0, 0, 1, 0.35)
                borderColor: "transparent"
                borderWidth: 0
                upperSeries: LineSeries { id: upper }
                lowerSeries: LineSeries { id: lower }
            }
            property alias taps: tapHandler.tapCount
            TapHandler {
                id: tapHandler
                objectName: "tapInsideGraph"
                property int tapCount: 0
                onTapped: ++tapCount
            }
        }
    }

    Component {
        id: pooledComponent

        GraphsView {
            id: graph
            width: 400
            height: 300
            property int poolSize: 6
            property alias pool: pool

            Instantiator {
                id: pool
                model: graph.poolSize
                delegate: LineSeries {
                    required property int index
                    name: "series " + index
                }
                onObjectAdded: (index, object) => graph.addSeries(object)
                onObjectRemoved: (index, object) => graph.removeSeries(object)
            }
        }
    }

    Component {
        id: underlayComponent

        Item {
            width: 300
            height: 200
            property alias graph: overlay
            property int presses: 0

            MouseArea {
                anchors.fill: parent
                onPressed: ++parent.presses
            }
            GraphsView {
                id: overlay
                anchors.fill: parent
                marginLeft: 0
                marginRight: 0
                marginTop: 0
                marginBottom: 0
                axisX: ValueAxis { visible: false; gridVisible: false; subGridVisible: false }
                axisY: ValueAxis { visible: false; gridVisible: false; subGridVisible: false }
            }
        }
    }

    function visibleTexts(graph) {
        const texts = []
        for (let i = 0; i < graph.children.length; ++i) {
            const child = graph.children[i]
            if (child.visible && child.text !== undefined)
                texts.push(child.text)
        }
        return texts
    }

    // The view places its labels at its polish; a frame that was already on its way when the view
    // changed shows neither them nor the new data.
    function laidOutAndDrawn(graph) {
        verify(waitForItemPolished(graph, 30000), "the view laid out its axes")
        verify(Waits.framesShown(graph, 2), "no frame was shown")
    }

    function sine(count, gapEvery) {
        const points = []
        for (let i = 0; i < count; ++i)
            points.push(Qt.point(i * 30 / count, gapEvery > 0 && i % gapEvery === 0 ? NaN : 10 * Math.sin(i / 20)))
        return points
    }

    function test_eachSeriesType() {
        const graph = createTemporaryObject(graphComponent, testCase)
        verify(graph)
        compare(graph.seriesList.length, 3)
        graph.line.replace(sine(500, 50))
        graph.scatter.replace(sine(60, 0))
        graph.upper.replace(sine(200, 25))
        graph.lower.replace(sine(200, 25).map(p => Qt.point(p.x, p.y - 3)))
        compare(graph.line.count, 500)
        compare(graph.scatter.count, 60)
        compare(graph.area.upperSeries, graph.upper)
        compare(graph.area.lowerSeries, graph.lower)
        verify(waitForItemPolished(graph, 30000), "the view laid out its axes")
        const texts = visibleTexts(graph)
        verify(texts.indexOf("0.0") >= 0, texts)
        verify(texts.indexOf("30.0") >= 0, texts)
        verify(texts.indexOf("-15.0") >= 0, texts)
        verify(texts.indexOf("Time (s)") >= 0, texts)
        // The handler declared inside the view is an ordinary child, not a series.
        let handlerFound = false
        for (let i = 0; i < graph.data.length; ++i)
            handlerFound = handlerFound || graph.data[i].objectName === "tapInsideGraph"
        verify(handlerFound)
    }

    function test_gapsAndInfinities_data() {
        return [
            { tag: "NaN in the middle", points: [Qt.point(0, 0), Qt.point(1, NaN), Qt.point(2, 2)] },
            { tag: "only NaN", points: [Qt.point(NaN, NaN), Qt.point(NaN, 1)] },
            { tag: "infinities", points: [Qt.point(0, Infinity), Qt.point(1, -Infinity), Qt.point(Infinity, 1), Qt.point(2, 2)] },
            { tag: "far values", points: [Qt.point(0, 1e300), Qt.point(1, -1e300), Qt.point(-1e308, 0)] },
            { tag: "plain objects", points: [{ x: 0, y: 1 }, { x: 1, y: 2 }] },
            { tag: "empty", points: [] }
        ]
    }

    function test_gapsAndInfinities(data) {
        const graph = createTemporaryObject(graphComponent, testCase)
        graph.line.replace(data.points)
        graph.scatter.replace(data.points)
        graph.upper.replace(data.points)
        graph.lower.replace(data.points)
        compare(graph.line.count, data.points.length)
        laidOutAndDrawn(graph)
    }

    function test_hostileAxis_data() {
        return [
            { tag: "zero interval", min: 0, max: 10, interval: 0, anchor: 0, sub: 4 },
            { tag: "negative interval", min: 0, max: 10, interval: -2, anchor: 0, sub: 4 },
            { tag: "NaN interval", min: 0, max: 10, interval: NaN, anchor: 0, sub: 4 },
            { tag: "infinite interval", min: 0, max: 10, interval: Infinity, anchor: 0, sub: 4 },
            { tag: "tiny interval", min: 0, max: 10, interval: 1e-12, anchor: 0, sub: 4 },
            { tag: "denormal interval", min: -1e300, max: 1e300, interval: 5e-324, anchor: 0, sub: 4 },
            { tag: "empty range", min: 5, max: 5, interval: 1, anchor: 0, sub: 4 },
            { tag: "inverted range", min: 10, max: -10, interval: 1, anchor: 0, sub: 4 },
            { tag: "NaN range", min: NaN, max: NaN, interval: 1, anchor: 0, sub: 4 },
            { tag: "infinite range", min: -Infinity, max: Infinity, interval: 1, anchor: 0, sub: 4 },
            { tag: "tiny range", min: 1, max: 1 + 1e-15, interval: 0, anchor: 0, sub: 4 },
            { tag: "anchor far away", min: 0, max: 1, interval: 0.1, anchor: 1e18, sub: 4 },
            { tag: "NaN anchor", min: 0, max: 1, interval: 0.1, anchor: NaN, sub: 4 },
            { tag: "huge sub-tick count", min: 0, max: 100, interval: 1, anchor: 0, sub: 2000000000 },
            { tag: "negative sub-tick count", min: 0, max: 10, interval: 1, anchor: 0, sub: -3 }
        ]
    }

    function test_hostileAxis(data) {
        const graph = createTemporaryObject(graphComponent, testCase)
        graph.line.replace(sine(500, 50))
        graph.scatter.replace(sine(50, 0))
        for (const axis of [graph.axisX, graph.axisY]) {
            axis.tickInterval = data.interval
            axis.tickAnchor = data.anchor
            axis.subTickCount = data.sub
            axis.min = data.min
            axis.max = data.max
            axis.labelFormat = "%.3f"
        }
        verify(waitForItemPolished(graph, 30000), "the view laid out its axes")
        const texts = visibleTexts(graph)
        // At most 101 labels per axis and the two titles; crowded labels are thinned, never stacked.
        verify(texts.length <= 2 * 101 + 2, texts.length)
        const area = graph.plotArea
        verify(isFinite(area.x) && isFinite(area.y) && area.width > 0 && area.height > 0)
        for (const text of texts)
            verify(text.indexOf("nan") < 0 && text.indexOf("inf") < 0, text)
    }

    function test_appendReplaceClearCount() {
        const graph = createTemporaryObject(graphComponent, testCase)
        const line = graph.line
        const countSpy = createTemporaryObject(signalSpyComponent, testCase, { target: line, signalName: "countChanged" })
        line.append(1, 2)
        line.append(Qt.point(2, 3))
        compare(line.count, 2)
        line.replace([Qt.point(0, 0), Qt.point(1, 1), Qt.point(2, NaN)])
        compare(line.count, 3)
        line.clear()
        compare(line.count, 0)
        compare(countSpy.count, 4)
        laidOutAndDrawn(graph)
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }

    function test_seriesPool() {
        const graph = createTemporaryObject(pooledComponent, testCase)
        compare(graph.seriesList.length, 6)
        graph.pool.objectAt(2).replace(sine(100, 10))
        laidOutAndDrawn(graph)
        graph.poolSize = 3
        compare(graph.seriesList.length, 3)
        graph.poolSize = 6
        compare(graph.seriesList.length, 6)
        // Adding a series twice keeps one entry; removing one that is not there does nothing.
        graph.addSeries(graph.pool.objectAt(0))
        compare(graph.seriesList.length, 6)
        const stray = createTemporaryObject(graphComponent, testCase).line
        graph.removeSeries(stray)
        compare(graph.seriesList.length, 6)
        verify(Waits.framesShown(graph, 2), "no frame was shown")
    }

    function test_pointerInput() {
        // A handler declared inside the view gets the taps on it.
        const graph = createTemporaryObject(graphComponent, testCase)
        verify(Waits.framesShown(graph, 2), "no frame was shown")
        mouseClick(graph, graph.width / 2, graph.height / 2)
        compare(graph.taps, 1)

        // The view itself takes no presses: they reach what lies beneath it.
        const holder = createTemporaryObject(underlayComponent, testCase)
        verify(Waits.framesShown(holder, 2), "no frame was shown")
        mousePress(holder.graph, 100, 100)
        mouseRelease(holder.graph, 100, 100)
        compare(holder.presses, 1)
        compare(holder.graph.plotArea, Qt.rect(0, 0, holder.width, holder.height))
    }

    function test_plotArea() {
        const graph = createTemporaryObject(graphComponent, testCase)
        const area = graph.plotArea
        const before = Qt.rect(area.x, area.y, area.width, area.height) // a copy, not a live reference
        verify(before.x > 0 && before.width > 0)
        graph.marginLeft = graph.marginLeft + 30
        compare(graph.plotArea.x, before.x + 30)
        compare(graph.plotArea.width, before.width - 30)

        // Hidden axes and no margins: the plot is the whole view.
        graph.axisX.visible = false
        graph.axisY.visible = false
        graph.marginLeft = 0
        graph.marginRight = 0
        graph.marginTop = 0
        graph.marginBottom = 0
        compare(graph.plotArea, Qt.rect(0, 0, graph.width, graph.height))
        verify(waitForItemPolished(graph, 30000), "the view laid out its axes")
        compare(visibleTexts(graph).length, 0)

        // A view too small for its margins has an empty plot and draws nothing, without complaint.
        graph.marginLeft = 1000
        compare(graph.plotArea.width, 0)
        laidOutAndDrawn(graph)
    }

    Component {
        id: wideLabelComponent

        GraphsView {
            width: 500
            height: 300
            marginLeft: 0
            theme: GraphsTheme { id: wideTheme }
            property alias labelMetrics: labelMetrics
            axisY: ValueAxis {
                min: -12345.678
                max: 12345.678
                tickInterval: 5000
                labelDecimals: 3
            }
            TextMetrics {
                id: labelMetrics
                font: wideTheme.axisYLabelFont
                text: "-12345.678"
            }
        }
    }

    function yLabelLefts(graph) {
        const lefts = []
        for (let i = 0; i < graph.children.length; ++i) {
            const child = graph.children[i]
            if (child.visible && child.text !== undefined && child.x < graph.plotArea.x && child.text.indexOf(".") > 0)
                lefts.push(child.x)
        }
        return lefts
    }

    // The view reserves room for labels of a fixed width only; a stacked owner that measures its
    // widest label and adds the difference as left margin keeps wider labels inside the view.
    function test_wideYLabelsFitWithGutter() {
        const graph = createTemporaryObject(wideLabelComponent, testCase)
        verify(waitForItemPolished(graph, 30000), "the view laid out its axes")
        const intrinsic = graph.plotArea.x
        verify(intrinsic > 0)
        verify(Math.min.apply(null, yLabelLefts(graph)) < 0, "the wide labels overflow without a gutter")

        const gutter = Math.max(0, graph.labelMetrics.advanceWidth + 20 - intrinsic)
        verify(gutter > 0)
        graph.marginLeft = gutter
        compare(graph.plotArea.x, intrinsic + gutter)
        verify(waitForItemPolished(graph, 30000), "the view laid out its axes")
        const lefts = yLabelLefts(graph)
        verify(lefts.length >= 3)
        verify(Math.min.apply(null, lefts) >= 0, "labels start at " + lefts)
    }

    Component {
        id: bandsComponent

        GraphsView {
            id: bandGraph
            width: 600
            height: 80
            property alias bands: bandPool
            Instantiator {
                id: bandPool
                model: 18
                delegate: QtObject {
                    required property int index
                    property LineSeries fillUpper: LineSeries {}
                    property LineSeries fillLower: LineSeries {}
                    property AreaSeries fill: AreaSeries {
                        upperSeries: fillUpper
                        lowerSeries: fillLower
                        color: Qt.rgba(0.2, 0.5, 1, 0.35)
                        borderWidth: 0
                    }
                    property LineSeries upperEdge: LineSeries { width: 1 }
                    property LineSeries lowerEdge: LineSeries { width: 1 }
                }
                onObjectAdded: (index, band) => {
                    bandGraph.addSeries(band.fill)
                    bandGraph.addSeries(band.upperEdge)
                    bandGraph.addSeries(band.lowerEdge)
                }
                onObjectRemoved: (index, band) => {
                    bandGraph.removeSeries(band.fill)
                    bandGraph.removeSeries(band.upperEdge)
                    bandGraph.removeSeries(band.lowerEdge)
                }
            }
        }
    }

    // The overview strip of the timeline: 18 min/max bands of three series each in one view.
    function test_eighteenBandsOfThreeSeries() {
        const graph = createTemporaryObject(bandsComponent, testCase)
        compare(graph.seriesList.length, 54)
        const lower = []
        const upper = []
        for (let i = 0; i < 600; ++i) {
            lower.push(Qt.point(i / 60, i % 50 === 0 ? NaN : Math.sin(i / 30) - 0.5))
            upper.push(Qt.point(i / 60, i % 50 === 0 ? NaN : Math.sin(i / 30) + 0.5))
        }
        for (let b = 0; b < 18; ++b) {
            const band = graph.bands.objectAt(b)
            band.fillLower.replace(lower)
            band.fillUpper.replace(upper)
            band.lowerEdge.replace(lower)
            band.upperEdge.replace(upper)
        }
        laidOutAndDrawn(graph)
        compare(graph.bands.objectAt(17).fill.upperSeries.count, 600)
    }
}
