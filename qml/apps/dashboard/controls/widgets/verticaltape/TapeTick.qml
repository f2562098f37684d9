import QtQuick
import imports.utils 1.0 as TmUtils

// One tick of the tape's scale: a bar to the right edge and, for labelled ticks, a number before it.
Item {
    id: root

    property string label: ""
    property color tickLabelColor: TmUtils.Colors.textSecondary
    property color tickBarColor: TmUtils.Colors.lightGray
    property int tier: 0
    property real leftMargin: 4
    property real labelWidth: 16
    readonly property real _labelRight: leftMargin + labelWidth
    readonly property real _barX: _labelRight + (tier === 0 ? 4 : tier === 1 ? 14 : 22)
    readonly property real _barHeight: tier === 0 ? 2 : 1

    implicitWidth: 72
    implicitHeight: 2

    Text {
        objectName: "tickLabel"
        visible: root.label.length > 0
        text: root.label
        color: root.tickLabelColor
        font.pixelSize: root.tier === 0 ? 12 : 10
        x: root.leftMargin
        width: root.labelWidth
        horizontalAlignment: Text.AlignRight
        anchors.verticalCenter: tickBar.verticalCenter
    }

    Rectangle {
        id: tickBar

        objectName: "tickBar"
        x: root._barX
        width: Math.max(0, root.width - root._barX)
        height: root._barHeight
        color: root.tier === 0 ? root.tickBarColor : Qt.darker(root.tickBarColor)
        anchors.verticalCenter: parent.verticalCenter
    }
}
