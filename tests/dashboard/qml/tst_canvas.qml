import QtQuick
import QtTest
import Tandemix
import apps.dashboard
import DashboardTest

TestCase {
    id: testCase
    name: "DashboardCanvas"
    width: 1100
    height: 800
    visible: true
    when: windowShown

    // The state lives with the canvas, as on the page, so neither outlives the other.
    Component {
        id: hostComponent
        Item {
            property alias state: hostState
            property alias canvas: hostCanvas

            DashboardLayoutState {
                id: hostState
                columns: 24
                gutter: 4
                currentDashboardId: 1
                layoutModel: ListModel {}
            }

            DashboardCanvasPanel {
                id: hostCanvas
                layoutState: hostState
            }
        }
    }

    // The canvas on the real layout store and dashboard store, bound as the page root binds them.
    Component {
        id: pageComponent
        Item {
            property alias store: pageStore
            property alias canvas: pageCanvas

            DashboardLayoutStore {
                id: pageStore
            }

            DashboardCanvasPanel {
                id: pageCanvas
                width: 1008
                height: 768
                layoutState: DashboardLayoutState {
                    layoutModel: pageStore.layoutModel
                    dashboardsModel: pageStore.dashboardsModel
                    currentDashboardId: pageStore.currentDashboardId
                    editMode: pageStore.editMode
                    columns: pageStore.columns
                    gutter: pageStore.gutter
                }
            }
        }
    }

    // Stands in for the view's widget drag proxy.
    Component {
        id: widgetDragSourceComponent
        Item {
            property string widgetType: "gauge"
            property int colSpan: 4
            property int rowSpan: 3
            width: 2
            height: 2
            Drag.keys: ["tandemix/widget"]
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function initTestCase() {
        verify(DashboardFixture.initializeBackend())
    }

    function makeCanvas(width, height, rows) {
        const host = createTemporaryObject(hostComponent, testCase)
        host.canvas.width = width
        host.canvas.height = height
        for (const row of rows || [])
            host.state.layoutModel.append(row)
        // The canvas makes its frames between the window's frames.
        tryVerify(() => (rows || []).every(row => findChild(host.canvas, "widgetFrame_" + row.widgetId) !== null))
        return { state: host.state, canvas: host.canvas, item: findChild(host.canvas, "canvasItem"),
                 flick: findChild(host.canvas, "canvasFlick") }
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function test_gridFollowsThePanelSize_data() {
        return [
            { tag: "1000 x 700", w: 1000, h: 700, cellWidth: 952 / 24, cellHeight: 652 / 24, x: 24, contentWidth: 1000 },
            { tag: "600 wide", w: 600, h: 700, cellWidth: 28, cellHeight: 652 / 24, x: 24, contentWidth: 720 },
            { tag: "4000 wide", w: 4000, h: 700, cellWidth: 150, cellHeight: 652 / 24, x: 200, contentWidth: 4000 },
            { tag: "too low", w: 1000, h: 60, cellWidth: 952 / 24, cellHeight: 1, x: 24, contentWidth: 1000 }
        ]
    }

    function test_gridFollowsThePanelSize(data) {
        const t = makeCanvas(data.w, data.h)
        fuzzyCompare(t.canvas.cellWidth, data.cellWidth, 1e-9)
        fuzzyCompare(t.canvas.cellHeight, data.cellHeight, 1e-9)
        fuzzyCompare(t.item.x, data.x, 1e-9)
        compare(t.item.y, 24)
        fuzzyCompare(t.flick.contentWidth, data.contentWidth, 1e-9)
        compare(t.flick.contentHeight, data.h)
        if (data.w === 600) {
            t.flick.contentX = 500
            t.flick.returnToBounds()
            compare(t.flick.contentWidth - t.flick.width, 120)
        }
    }

    function test_messagesAndGridLines() {
        const t = makeCanvas(1000, 700)
        const noDashboard = findChild(t.canvas, "noDashboardMessage")
        const empty = findChild(t.canvas, "emptyDashboardMessage")
        const lines = findChild(t.canvas, "verticalGridLines")
        verify(!noDashboard.visible)
        verify(empty.visible)
        compare(lines.count, 0)
        t.state.editMode = true
        compare(lines.count, 25)
        compare(findChild(t.canvas, "horizontalGridLines").count, 25)

        t.state.layoutModel.append({ widgetId: 1, col: 0, row: 0, colSpan: 2, rowSpan: 2, widgetType: "x", label: "" })
        verify(!empty.visible)
        t.state.currentDashboardId = -1
        verify(noDashboard.visible)
        verify(!t.flick.visible)
    }

    function test_backgroundColour() {
        const t = makeCanvas(1000, 700)
        const background = findChild(t.canvas, "canvasBackground")
        const theme = background.color
        t.state.backgroundColor = "#ff0000"
        compare(background.color, Qt.color("#ff0000"))
        t.state.backgroundMode = "image"
        compare(background.color, theme)
        verify(findChild(t.canvas, "backgroundImage").visible)
    }

    function test_frameStandsOnItsCells() {
        const t = makeCanvas(1008, 768, [{ widgetId: 5, col: 2, row: 1, colSpan: 4, rowSpan: 3, widgetType: "panel", label: "" }])
        compare(t.canvas.cellWidth, 40)
        compare(t.canvas.cellHeight, 30)
        const frame = findChild(t.canvas, "widgetFrame_5")
        compare([frame.x, frame.y, frame.width, frame.height], [80, 30, 156, 86])
        compare([frame.widgetId, frame.colSpan, frame.rowSpan, frame.widgetType], [5, 4, 3, "panel"])
        t.state.layoutModel.setProperty(0, "col", 23)
        t.state.layoutModel.setProperty(0, "colSpan", 6)
        compare(frame.x, 920)
        compare(frame.width, 236)
    }

    function test_widgetDropSnapsToTheCentreCell() {
        const t = makeCanvas(1008, 768)
        const dropped = spy(t.canvas, "widgetDropped")
        const entered = spy(t.canvas, "dragEntered")
        const source = createTemporaryObject(widgetDragSourceComponent, t.item, { x: 204, y: 100 })
        source.Drag.active = true
        compare(entered.count, 1)
        source.x = 205
        const preview = findChild(t.canvas, "dropPreview")
        verify(preview.visible)
        tryCompare(preview, "x", 120)
        compare([preview.x, preview.y, preview.width, preview.height], [120, 60, 156, 86])
        source.Drag.drop()
        compare(dropped.count, 1)
        compare(Array.from(dropped.signalArguments[0]), ["gauge", 3, 2, 4, 3])
        verify(!preview.visible)
    }

    function test_moveByTheTitleBar() {
        const t = makeCanvas(1008, 768, [{ widgetId: 9, col: 2, row: 1, colSpan: 4, rowSpan: 3, widgetType: "panel", label: "" }])
        t.state.editMode = true
        const moved = spy(t.canvas, "widgetMoveRequested")
        const frame = findChild(t.canvas, "widgetFrame_9")
        const ghost = findChild(t.canvas, "reposGhost")
        mousePress(t.item, 95, 40)
        compare(t.item.reposDraggingId, 9)
        verify(ghost.visible)
        compare([ghost.x, ghost.y], [80, 30])
        tryCompare(frame, "opacity", 0.3)
        mouseMove(t.item, 150, 70)
        mouseMove(t.item, 217, 101)
        compare([ghost.x, ghost.y], [200, 90])
        mouseRelease(t.item, 300, 300)
        compare(moved.count, 1)
        compare(Array.from(moved.signalArguments[0]), [9, 5, 3])
        compare(t.item.reposDraggingId, -1)
        verify(!ghost.visible)
        tryCompare(frame, "opacity", 1)
    }

    // A frame moved onto another lands on the free cell nearest to where it was aimed.
    function test_moveNeverLandsOnAnotherFrame() {
        const t = makeCanvas(1008, 768, [
            { widgetId: 9, col: 2, row: 1, colSpan: 4, rowSpan: 3, widgetType: "panel", label: "" },
            { widgetId: 10, col: 10, row: 1, colSpan: 4, rowSpan: 3, widgetType: "panel", label: "" }
        ])
        t.state.editMode = true
        const moved = spy(t.canvas, "widgetMoveRequested")
        // Aimed one cell right of the other frame's own cell, which it would cover.
        mousePress(t.item, 95, 40)
        mouseMove(t.item, 250, 40)
        mouseMove(t.item, 95 + 9 * 40, 40)
        mouseRelease(t.item, 95 + 9 * 40, 40)
        compare(moved.count, 1)
        const [id, col, row] = Array.from(moved.signalArguments[0])
        compare(id, 9)
        verify(col + 4 <= 10 || col >= 14 || row + 3 <= 1 || row >= 4, "moved onto the other frame: " + col + "," + row)
        // Three rows down is nearer on the screen than four columns across.
        compare([col, row], [11, 4])
    }

    // A move whose press never gets its release ends without a request.
    function test_cancelledMoveRequestsNothing() {
        const t = makeCanvas(1008, 768, [{ widgetId: 3, col: 2, row: 1, colSpan: 4, rowSpan: 3, widgetType: "panel", label: "" }])
        t.state.editMode = true
        const moved = spy(t.canvas, "widgetMoveRequested")
        mousePress(t.item, 95, 40)
        mouseMove(t.item, 217, 101)
        compare(t.item.reposDraggingId, 3)
        t.state.editMode = false
        compare(t.item.reposDraggingId, -1)
        verify(!findChild(t.canvas, "reposGhost").visible)
        tryCompare(findChild(t.canvas, "widgetFrame_3"), "opacity", 1)
        mouseRelease(t.item, 217, 101)
        compare(moved.count, 0)
    }

    // Each resize step stays inside the grid; frames stored beyond it are still drawn.
    function test_resizeStopsAtTheGridEdge_data() {
        return [
            { tag: "inside", col: 2, row: 1, dx: 80, dy: 60, spans: [4, 5] },
            { tag: "past the right edge", col: 20, row: 1, dx: 400, dy: 0, spans: [4, 3] },
            { tag: "past the bottom edge", col: 2, row: 20, dx: 0, dy: 600, spans: [2, 4] },
            { tag: "shrunk below one", col: 2, row: 1, dx: -400, dy: -400, spans: [1, 1] }
        ]
    }

    function test_resizeStopsAtTheGridEdge(data) {
        const t = makeCanvas(1008, 768, [{ widgetId: 4, col: data.col, row: data.row, colSpan: 2, rowSpan: 3, widgetType: "panel", label: "" }])
        t.state.editMode = true
        const resized = spy(t.canvas, "widgetResizeRequested")
        const handle = findChild(findChild(t.canvas, "widgetFrame_4"), "cornerDragArea")
        mousePress(handle, 8, 8)
        mouseMove(handle, 8 + data.dx, 8 + data.dy)
        mouseRelease(handle, 8 + data.dx, 8 + data.dy)
        compare(resized.count, 1)
        compare(Array.from(resized.signalArguments[0]), [4].concat(data.spans))
    }

    function frameIds(canvas) {
        const ids = []
        const walk = item => {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (String(child.objectName).startsWith("widgetFrame_"))
                    ids.push(child.widgetId)
                else
                    walk(child)
            }
        }
        walk(canvas)
        return ids.sort((a, b) => a - b)
    }

    function panelRows(firstId, count) {
        const rows = []
        for (let i = 0; i < count; ++i)
            rows.push({ widgetId: firstId + i, col: i % 24, row: Math.floor(i / 24), colSpan: 1, rowSpan: 1,
                        widgetType: "panel", label: "" })
        return rows
    }

    // Rows arrive in a burst: the call that adds them returns before their frames are made, and
    // rows removed or replaced while frames are still being made leave exactly the frames of the
    // rows that stay.
    function test_framesAreMadeAfterTheBurstAndFollowRemovals() {
        const t = makeCanvas(1008, 768)
        t.state.layoutModel.append(panelRows(1, 40))
        verify(frameIds(t.canvas).length < 40, "the frames are made between the window's frames")
        t.state.layoutModel.remove(0, 10)
        t.state.layoutModel.setProperty(5, "col", 20)
        const kept = panelRows(11, 30).map(row => row.widgetId)
        tryVerify(() => frameIds(t.canvas).length === kept.length)
        compare(frameIds(t.canvas), kept)
        compare(findChild(t.canvas, "widgetFrame_16").x, 20 * t.canvas.cellWidth)

        t.state.layoutModel.append(panelRows(100, 40))
        t.state.layoutModel.clear()
        t.state.layoutModel.append(panelRows(200, 3))
        // The frames of the cleared rows were queued first: none of them comes after these.
        tryVerify(() => frameIds(t.canvas).length === 3)
        compare(frameIds(t.canvas), [200, 201, 202])
    }

    // Frames made between the window's frames leave the canvas with their rows once they are
    // complete too: a dashboard opened again, or another one, leaves none of its frames behind.
    function test_completeFramesLeaveWithTheirRows() {
        const page = createTemporaryObject(pageComponent, testCase)
        const sessionId = DashboardFixture.createSession("Reopened")
        verify(sessionId > 0)
        const board = DashboardManager.createDashboard(sessionId, "Board")
        const other = DashboardManager.createDashboard(sessionId, "Other")
        const ids = []
        for (let i = 0; i < 8; ++i) {
            const id = DashboardManager.addWidget(board, "textDisplay", i * 2, 0, 2, 2, "")
            verify(id > 0)
            DashboardManager.bindSignal(id, "Rig", "Signal" + i, true)
            ids.push(id)
        }
        const otherWidget = DashboardManager.addWidget(other, "gauge", 0, 0, 2, 3, "")
        DashboardManager.setActiveDashboard(sessionId, board)
        const madeWithContent = () => ids.every(id => {
            const frame = findChild(page.canvas, "widgetFrame_" + id)
            const loader = frame ? findChild(frame, "contentLoader") : null
            return loader !== null && loader.item !== null
        })

        page.store.loadForSession(sessionId)
        tryVerify(madeWithContent, 20000)
        page.store.loadForSession(sessionId)
        tryVerify(() => frameIds(page.canvas).length === ids.length && madeWithContent(), 20000,
                  "frames on the canvas: " + frameIds(page.canvas))
        compare(frameIds(page.canvas), ids)

        page.store.switchDashboard(other)
        tryVerify(() => frameIds(page.canvas).length === 1, 20000, "frames on the canvas: " + frameIds(page.canvas))
        compare(frameIds(page.canvas), [otherWidget])
    }

    // A stored dashboard opens with every frame showing its bindings, also when the user switches
    // to it, away and back while its frames are still being made.
    function test_switchingWhileFramesAreMadeShowsEveryBinding() {
        const page = createTemporaryObject(pageComponent, testCase)
        const sessionId = DashboardFixture.createSession("Switching")
        verify(sessionId > 0)
        const big = DashboardManager.createDashboard(sessionId, "Big")
        const small = DashboardManager.createDashboard(sessionId, "Small")
        const bound = {}
        for (let i = 0; i < 30; ++i) {
            const id = DashboardManager.addWidget(big, "textDisplay", (i % 12) * 2, Math.floor(i / 12) * 2, 2, 2, "")
            verify(id > 0)
            DashboardManager.bindSignal(id, "Rig", "Signal" + i, true)
            bound[id] = "Signal" + i
        }
        const smallWidget = DashboardManager.addWidget(small, "gauge", 0, 0, 2, 3, "")
        DashboardManager.setActiveDashboard(sessionId, big)

        page.store.loadForSession(sessionId)
        page.store.switchDashboard(small)
        page.store.switchDashboard(big)
        page.store.switchDashboard(small)
        page.store.switchDashboard(big)
        const ids = Object.keys(bound).map(Number).sort((a, b) => a - b)
        tryVerify(() => frameIds(page.canvas).length === ids.length, 20000)
        compare(frameIds(page.canvas), ids)
        for (const id of ids) {
            const loader = findChild(findChild(page.canvas, "widgetFrame_" + id), "contentLoader")
            tryVerify(() => loader.item !== null)
            compare(loader.item.signalName, bound[id])
            compare(loader.item.interfaceName, "Rig")
        }
        verify(findChild(page.canvas, "widgetFrame_" + smallWidget) === null)
        compare(page.store.layoutModel.count, ids.length)
    }
}
