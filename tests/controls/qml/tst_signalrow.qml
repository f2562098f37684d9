import QtQuick
import QtTest
import imports.controls 1.0 as TmControls

TestCase {
    id: testCase
    name: "SignalRow"
    width: 300
    height: 200
    visible: true
    when: windowShown

    Component {
        id: rowComponent
        TmControls.SignalRow {
            x: 40
            y: 50
            width: 200
            height: 30
            label: "Speed"
        }
    }

    // Movement from the press point decides: up to the threshold a click, beyond it a drag.
    function test_gesture_data() {
        return [
            { tag: "no movement", dx: 0, dy: 0, drag: false },
            { tag: "exactly the threshold", dx: 6, dy: 8, drag: false },
            { tag: "just past the threshold", dx: 8, dy: 7, drag: true }
        ]
    }

    function test_gesture(data) {
        const row = createTemporaryObject(rowComponent, testCase)
        const events = []
        row.clicked.connect(() => events.push("clicked"))
        row.dragStarted.connect((x, y) => events.push("started " + x + "," + y))
        row.dragMoved.connect(() => events.push("moved"))
        row.dragEnded.connect(() => events.push("ended"))
        mousePress(row, 20, 10)
        mouseMove(row, 20 + data.dx, 10 + data.dy)
        if (data.drag)
            mouseMove(row, 20 + data.dx + 5, 10 + data.dy)
        mouseRelease(row, 20 + data.dx, 10 + data.dy)
        if (data.drag)
            compare(events, ["started " + (60 + data.dx) + "," + (60 + data.dy), "moved", "ended"])
        else
            compare(events, ["clicked"])
    }
}
