import QtQuick
import QtQuick.Controls

// The vertical scroll bar of a list or a flickable column, attached as its `ScrollBar.vertical`. It
// stands on show for as long as the list holds more than it shows, not only while the list moves:
// the rows below the fold must be seen to be there, and the bar is there to drag. The rows leave
// `room` at their right for it, which it would otherwise stand over.
ScrollBar {
    id: bar

    // The list the bar scrolls: the one it is attached to, which makes it the bar's parent.
    property Item view: parent
    // Whether the list holds more than it shows. A list that never scrolls itself (one at its full
    // height in a scrolling column) says no, or the bar would stand over its rows while it lays out.
    property bool needed: view !== null && view.contentHeight > view.height
    // The width the rows leave free at their right while the bar is on show.
    readonly property real room: needed ? width : 0

    orientation: Qt.Vertical
    // Off, not merely faded, while the list shows all it holds: a bar left in place unseen still
    // takes the presses meant for the right edge of the rows below it.
    policy: needed ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
}
