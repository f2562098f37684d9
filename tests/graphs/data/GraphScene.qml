import QtQuick
import imports.graphs

// A graph with every kind of series, gaps and labelled axes, drawn for the render test.
Rectangle {
    id: root
    width: 800
    height: 480
    color: "#1e1e1e"

    property alias graph: graph
    readonly property color lineColor: "#ff3030"
    readonly property color pointColor: "#30ff30"
    readonly property color areaColor: "#3060ff"

    GraphsView {
        id: graph
        anchors.fill: parent
        theme: GraphsTheme {
            colorScheme: GraphsTheme.ColorScheme.Dark
            grid.mainColor: "#3f3f3f"
            grid.subColor: "#2a2a2a"
            axisX.mainColor: "#9a9a9a"
            axisY.mainColor: "#9a9a9a"
            axisX.labelTextColor: "#e0e0e0"
            axisY.labelTextColor: "#e0e0e0"
        }
        axisX: ValueAxis {
            min: 0
            max: 10
            tickInterval: 1
            subTickCount: 4
            labelDecimals: 1
            titleText: "Time (s)"
        }
        axisY: ValueAxis {
            min: -3
            max: 3
            tickInterval: 1
            subTickCount: 1
            labelDecimals: 0
            titleText: "Value"
        }

        AreaSeries {
            id: band
            color: Qt.rgba(0.19, 0.38, 1.0, 1.0)
            borderWidth: 0
            upperSeries: upperEdge
            lowerSeries: lowerEdge
        }
        LineSeries {
            id: wave
            color: root.lineColor
            width: 2
        }
        ScatterSeries {
            id: dots
            color: root.pointColor
            markerSize: 8
        }
    }

    // The edges of the band only lend their points to the area; they are not part of the graph.
    LineSeries {
        id: lowerEdge
    }
    LineSeries {
        id: upperEdge
    }

    Component.onCompleted: {
        // The band and the wave both have a gap from 4.5 to 5.5 (NaN) and drop an infinity.
        const upper = [], lower = [], line = [], points = []
        for (let i = 0; i <= 100; ++i) {
            const x = i / 10
            const gap = x > 4.5 && x < 5.5
            upper.push(Qt.point(x, gap ? NaN : -1.0 + 0.3 * Math.sin(x)))
            lower.push(Qt.point(x, gap ? NaN : -2.5))
            line.push(Qt.point(x, gap ? NaN : (i === 20 ? Infinity : 1.5 * Math.sin(x * 1.3))))
        }
        for (let j = 0; j < 10; ++j)
            points.push(Qt.point(j + 0.5, 2.2))
        upperEdge.replace(upper)
        lowerEdge.replace(lower)
        wave.replace(line)
        dots.replace(points)
    }
}
