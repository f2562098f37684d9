import QtQuick
import QtTest
import TestSupport
import imports.controls 1.0 as TmControls

TestCase {
    id: testCase
    name: "EventLogView"
    width: 500
    height: 300
    visible: true
    when: windowShown

    Component {
        id: logModelComponent
        ListModel {}
    }

    Component {
        id: viewComponent
        TmControls.EventLogView {
            width: 500
            height: 300
        }
    }

    function addRows(model, n) {
        for (let i = 0; i < n; ++i)
            model.append({ timeText: "12:00:00", severity: i % 4, source: "Test", message: "Event " + model.count,
                           detail: "", hasDetail: false })
    }

    function test_severityColors_data() {
        return [
            { tag: "info", severity: 0, color: "#e0e0e0" },
            { tag: "success", severity: 1, color: "#4caf50" },
            { tag: "warning", severity: 2, color: "#ff9800" },
            { tag: "error", severity: 3, color: "#f44336" },
            { tag: "out of range", severity: 7, color: "#e0e0e0" }
        ]
    }

    function test_severityColors(data) {
        const view = createTemporaryObject(viewComponent, testCase)
        compare(String(view.severityColor(data.severity)).toLowerCase(), data.color)
    }

    function test_emptyModelDisablesClear() {
        const model = createTemporaryObject(logModelComponent, testCase)
        const view = createTemporaryObject(viewComponent, testCase, { model: model })
        const clear = findChild(view, "clearButton")
        compare(findChild(view, "eventCountText").text, "(0 events)")
        verify(!clear.enabled)
        compare(clear.opacity, 0.4)
        addRows(model, 1)
        tryCompare(findChild(view, "eventCountText"), "text", "(1 event)")
        verify(clear.enabled)
        addRows(model, 1)
        tryCompare(findChild(view, "eventCountText"), "text", "(2 events)")
    }

    // What a device or the user wrote shows as written: its tags are text, and an image tag loads
    // nothing.
    function test_rowsShowMarkupAsText() {
        const model = createTemporaryObject(logModelComponent, testCase)
        model.append({ timeText: "12:00:00", severity: 3, source: "<i>A</i>", message: "<b>port</b>",
                       detail: "<u>gone</u><img src=x>", hasDetail: true })
        const view = createTemporaryObject(viewComponent, testCase, { model: model })
        const list = findChild(view, "eventList")
        tryVerify(() => list.itemAtIndex(0))
        const row = list.itemAtIndex(0)
        const metrics = createTemporaryQmlObject("import QtQuick; TextMetrics {}", testCase)
        for (const name of ["eventSource", "eventMessage", "eventDetail"]) {
            const shown = findChild(row, name)
            metrics.font = shown.font
            metrics.text = shown.text
            fuzzyCompare(shown.contentWidth, metrics.advanceWidth, 1, name)
        }
    }

    function test_compactColumns() {
        const view = createTemporaryObject(viewComponent, testCase, { compact: true })
        compare(view.timeColumnWidth, 58)
        compare(view.sourceColumnWidth, 80)
        compare(view.rowFontSize, 10)
    }

    function test_clearButtonOnlyRequests() {
        const model = createTemporaryObject(logModelComponent, testCase)
        addRows(model, 3)
        const view = createTemporaryObject(viewComponent, testCase, { model: model })
        let requests = 0
        view.clearRequested.connect(() => ++requests)
        mouseClick(findChild(view, "clearButton"))
        compare(requests, 1)
        compare(model.count, 3)
    }

    function test_followsNewestRow() {
        const model = createTemporaryObject(logModelComponent, testCase)
        addRows(model, 40)
        const view = createTemporaryObject(viewComponent, testCase, { model: model })
        const list = findChild(view, "eventList")
        tryVerify(() => list.atYEnd)
        verify(list.contentHeight > list.height)

        // A burst of rows: the view stays at the end.
        addRows(model, 5)
        tryVerify(() => list.atYEnd)
        verify(list.following)
    }

    function test_stopsFollowingAfterUserScrollsUp() {
        const model = createTemporaryObject(logModelComponent, testCase)
        addRows(model, 40)
        const view = createTemporaryObject(viewComponent, testCase, { model: model })
        const list = findChild(view, "eventList")
        tryVerify(() => list.atYEnd)

        // The user drags the list down by half its height and lets it rest above the end.
        mouseDrag(list, list.width / 2, 20, 0, list.height / 2, Qt.LeftButton, Qt.NoModifier, 30)
        tryVerify(() => !list.moving)
        verify(!list.atYEnd)
        verify(!list.following)
        const restingY = list.contentY
        addRows(model, 3)
        // The list lays the new rows out at its polish and would follow them in a queued call.
        verify(Waits.windowPolished(list), "the new rows laid out")
        verify(Waits.periodsPassed(0, 2))
        compare(list.contentY, restingY)

        // Back at the very end, the next row is followed again.
        list.positionViewAtEnd()
        list.movementEnded()
        verify(list.following)
        addRows(model, 2)
        tryVerify(() => list.atYEnd)
    }

    // The log cleared in the same pass as a scroll by one row: a list that makes rows ahead of its
    // view is waiting for the next of them then, and must not warn about that row, gone with the
    // others, when it gives it up (here as the view goes).
    function test_clearedWhileScrolling() {
        const model = createTemporaryObject(logModelComponent, testCase)
        addRows(model, 40)
        const view = createTemporaryObject(viewComponent, testCase, { model: model })
        const list = findChild(view, "eventList")
        tryVerify(() => list.atYEnd)
        // The calls the rows queued to follow them have run.
        verify(Waits.periodsPassed(0, 2))
        list.positionViewAtBeginning()
        list.movementEnded()
        verify(Waits.framesShown(list, 2), "the rows at the top drawn")
        list.contentY += list.itemAtIndex(0).height
        model.clear()
        compare(list.count, 0)
        addRows(model, 3)
        tryVerify(() => list.itemAtIndex(2), 5000, "the new rows shown")
        view.destroy()
        verify(Waits.periodsPassed(0, 2))
    }

    function test_clearingWhileNotFollowingKeepsItOff() {
        const model = createTemporaryObject(logModelComponent, testCase)
        addRows(model, 40)
        const view = createTemporaryObject(viewComponent, testCase, { model: model })
        const list = findChild(view, "eventList")
        tryVerify(() => list.atYEnd)
        list.contentY = 0
        list.movementEnded()
        verify(!list.following)
        // The calls the rows queued to follow them have run.
        verify(Waits.periodsPassed(0, 2))
        model.clear()
        compare(list.count, 0)
        verify(!list.following)
    }
}
