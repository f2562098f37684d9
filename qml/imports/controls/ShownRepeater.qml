import QtQuick

// A Repeater for rows that stand in a layout inside something that hides: a card, a popup, a pane.
// A closed card takes its items out of the window, and a layout out of the window does not let go of
// a row its Repeater removes: the next resize lays out the row that is gone. So the rows are made
// anew from `rows` only while the Repeater is shown; a change while it is hidden is taken once it
// shows again.
Repeater {
    id: repeater

    // What to repeat (a list or a number of rows); the Repeater's `model` follows it while shown.
    property var rows: []

    property var _taken: undefined

    function _takeRows() {
        if (visible && rows !== _taken) {
            _taken = rows
            model = rows
        }
    }

    onRowsChanged: _takeRows()
    // The layout around shows in the same turn: the rows change once it has.
    onVisibleChanged: {
        if (visible)
            Qt.callLater(_takeRows)
    }
    Component.onCompleted: {
        _taken = rows
        model = rows
    }
}
