import QtQuick
import imports.utils 1.0 as TmUtils

// A translucent rectangle on the cells where a dropped or moved widget will land.
Item {
    id: root

    property int col: 0
    property int row: 0
    property int colSpan: 1
    property int rowSpan: 1
    property real cellWidth: 100
    property real cellHeight: 100
    property int gutter: 8

    x: col * cellWidth
    y: row * cellHeight
    width: colSpan * cellWidth - gutter
    height: rowSpan * cellHeight - gutter

    Rectangle {
        anchors.fill: parent
        color: TmUtils.Colors.accent
        opacity: 0.25
        radius: 6
        border.width: 2
        border.color: TmUtils.Colors.accent
    }
}
