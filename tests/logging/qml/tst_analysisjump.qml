import QtQuick
import QtTest
import TestSupport
import LogAnalysis
import LoggingFixture
import apps.logging

// The analysis view over real Parquet files draws the curves a jump to a found event brings, with
// nothing on the window moving after the reply.
TestCase {
    id: testCase
    name: "LogAnalysisJump"
    width: 1000
    height: 700
    visible: true
    when: windowShown

    Component {
        id: hostComponent
        Item {
            width: 900
            height: 600
            property alias panel: panel
            property alias runState: runState
            property alias signalState: signalState

            LogRunState { id: runState }
            LogSignalSelectionState { id: signalState }
            LogRunAnalysisPanel {
                id: panel
                anchors.fill: parent
                logRunState: runState
                signalState: signalState
            }
        }
    }
    SignalSpy {
        id: openedSpy
        target: LogAnalysisManager
        signalName: "opened"
    }

    property string folder: ""

    function initTestCase() {
        verify(LoggingFixture.initialize())
        folder = LoggingFixture.buildExternalFolder("jump")
        verify(folder !== "")
    }

    function cleanup() {
        LogAnalysisManager.close()
    }

    // Pixels of the colour inside the plot of the graph below its legend, looked at on every other
    // row and column.
    function pixelsOf(graph, color) {
        const image = grabImage(graph)
        const plot = graph.plotArea
        let count = 0
        for (let y = Math.ceil(plot.y + plot.height / 5); y < plot.y + plot.height; y += 2) {
            for (let x = Math.ceil(plot.x); x < plot.x + plot.width; x += 2) {
                const pixel = image.pixel(x, y)
                if (Math.abs(pixel.r - color.r) < 0.1 && Math.abs(pixel.g - color.g) < 0.1
                        && Math.abs(pixel.b - color.b) < 0.1)
                    ++count
            }
        }
        return count
    }

    function replyShown(store, graph) {
        tryVerify(() => store.detailInFlight === 0 && !store.detailDirty && !store.detailPump.running
                  && graph.seriesList[0].count > 0 && graph.seriesList[1].count > 0, 20000, "the reply arrived")
        verify(Waits.framesShown(graph, 2), "no frame was shown")
    }

    function test_curvesAfterEventJump() {
        const host = createTemporaryObject(hostComponent, testCase)
        verify(Waits.windowPolished(host), "the panel laid out")
        openedSpy.clear()
        host.runState.externalUrl = folder
        host.runState.runId = "external"
        host.panel.runSelected()
        openedSpy.wait(10000)
        const source = LogAnalysisManager.activeLogDataSource
        host.signalState.signalNames = source.signalNames
        host.signalState.panes = [["Ext::a", "Ext::b"]]
        host.signalState.selectedSignals = ["Ext::a", "Ext::b"]
        const timeline = findChild(host.panel, "timeline")
        const store = timeline.store
        const graph = findChild(findChild(timeline, "paneRepeater").itemAt(0), "graph")
        // The second curve lies on top of the first (they differ by a tenth of a unit).
        const color = graph.seriesList[1].color
        replyShown(store, graph)
        verify(pixelsOf(graph, color) > 50, "the curves of the whole recording are drawn")

        // The click on an event of the first file: the curves are emptied and the window moves at
        // once, a frame shows that, and the reply comes after it (its request is held back until then).
        host.panel.focusOnRange(source.rangeStartUs, source.rangeStartUs + 2000000)
        store.detailPump.stop()
        compare(graph.seriesList[0].count, 0)
        verify(Waits.framesShown(graph, 2), "no frame was shown")
        store.pumpDetail()
        replyShown(store, graph)
        const drawn = pixelsOf(graph, color)
        if (drawn <= 50)
            LoggingFixture.saveArtefact(host, "logging-jump-empty.png")
        verify(drawn > 50, drawn + " pixels of the curves drawn after the jump")
    }
}
