import QtQuick
import imports.utils 1.0 as TmUtils

// A translucent rectangle on the cells where a dropped or moved widget will land, or, marked as
// refused, on the cells it was aimed at when it has no room anywhere.
Item {
    id: root

    property int col: 0
    property int row: 0
    property int colSpan: 1
    property int rowSpan: 1
    property real cellWidth: 100
    property real cellHeight: 100
    property int gutter: 8
    property bool refused: false

    x: col * cellWidth
    y: row * cellHeight
    width: colSpan * cellWidth - gutter
    height: rowSpan * cellHeight - gutter

    Rectangle {
        anchors.fill: parent
        color: root.refused ? TmUtils.Colors.error : TmUtils.Colors.accent
        opacity: 0.25
        radius: 6
        border.width: 2
        border.color: color
    }
}
