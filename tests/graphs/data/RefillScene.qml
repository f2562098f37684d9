import QtQuick
import imports.graphs

// One series of each kind on a dark plot whose axis labels change with the window, for the test of
// a series that is emptied and filled again while the view is on screen.
Rectangle {
    width: 640
    height: 400
    color: "#1e1e1e"

    property alias graph: graph
    property alias line: line
    property alias points: points
    property alias upperEdge: upperEdge

    GraphsView {
        id: graph
        anchors.fill: parent
        theme: GraphsTheme {
            colorScheme: GraphsTheme.ColorScheme.Dark
            grid.mainColor: "#3f3f3f"
            grid.subColor: "transparent"
            axisX.labelTextColor: "#e0e0e0"
            axisY.labelTextColor: "#e0e0e0"
        }
        axisX: ValueAxis {
            min: 0
            max: 10
            tickInterval: 1
            subTickCount: 0
            labelDecimals: 1
        }
        axisY: ValueAxis {
            min: -3
            max: 3
            tickInterval: 1
            subTickCount: 0
            labelDecimals: 0
        }

        LineSeries {
            id: line
            color: "#ff3030"
            width: 2
        }
        ScatterSeries {
            id: points
            color: "#30ff30"
            markerSize: 8
        }
        AreaSeries {
            id: area
            color: "#3060ff"
            borderWidth: 0
            upperSeries: upperEdge
        }
    }

    // Lends its points to the area only.
    LineSeries {
        id: upperEdge
    }
}
