import QtQuick
import imports.utils 1.0 as TmUtils

// A thin horizontal line across its parent's width, or a vertical one along its parent's height.
Item {
    id: root

    property bool vertical: false
    property int widthPixels: 1
    property color color: TmUtils.Colors.divider

    width: vertical ? widthPixels : (parent ? parent.width : 0)
    height: vertical ? (parent ? parent.height : 0) : widthPixels

    Rectangle {
        anchors.fill: parent
        color: root.color
    }
}
