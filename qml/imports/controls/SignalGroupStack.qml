import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.controls 1.0 as TmControls

// The groups of a signal list one below the other, each at its full height: the list scrolls
// through them as a whole, under the wheel too, wherever the pointer rests on it. Each group is
// told this view as its `scrollView`, so that it makes rows only for the part the view shows.
Flickable {
    id: root

    default property alias groups: groupColumn.data

    clip: true
    contentWidth: width
    contentHeight: groupColumn.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick

    ScrollBar.vertical: TmControls.TmListScrollBar {
        id: scrollBar

        objectName: "groupScrollBar"
    }

    // The groups leave room for the bar, which would stand over the rows' units.
    ColumnLayout {
        id: groupColumn

        width: root.width - scrollBar.room
        spacing: 0
    }
}
