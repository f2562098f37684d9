import QtQuick
import imports.utils 1.0 as TmUtils

// Draws the eye to one control for a little over two seconds: everything else dims and a ring in
// the accent colour pulses around it. It only draws; input passes through to the items below.
Item {
    id: root

    property int duration: 2600
    property int padding: 6
    property real dimOpacity: 0.55

    property Item _target: null
    property rect _hole: Qt.rect(0, 0, 0, 0)

    function show(target) {
        if (!target)
            return
        _target = target
        _updateHole()
        sequence.restart()
    }

    function _updateHole() {
        if (!_target)
            return
        const r = _target.mapToItem(root, 0, 0, _target.width, _target.height)
        _hole = Qt.rect(r.x - padding, r.y - padding, r.width + 2 * padding, r.height + 2 * padding)
    }

    opacity: 0
    visible: opacity > 0
    onWidthChanged: _updateHole()
    onHeightChanged: _updateHole()

    Connections {
        target: root._target
        enabled: root.visible
        function onXChanged() { root._updateHole() }
        function onYChanged() { root._updateHole() }
        function onWidthChanged() { root._updateHole() }
        function onHeightChanged() { root._updateHole() }
    }

    component Dim: Rectangle {
        color: "black"
    }

    Item {
        objectName: "dimming"
        anchors.fill: parent
        opacity: root.dimOpacity

        Dim {
            objectName: "dimAbove"
            x: 0
            y: 0
            width: root.width
            height: Math.max(0, root._hole.y)
        }
        Dim {
            objectName: "dimBelow"
            x: 0
            y: root._hole.y + root._hole.height
            width: root.width
            height: Math.max(0, root.height - y)
        }
        Dim {
            objectName: "dimLeft"
            x: 0
            y: root._hole.y
            width: Math.max(0, root._hole.x)
            height: root._hole.height
        }
        Dim {
            objectName: "dimRight"
            x: root._hole.x + root._hole.width
            y: root._hole.y
            width: Math.max(0, root.width - x)
            height: root._hole.height
        }
    }

    Rectangle {
        id: ring
        objectName: "ring"
        x: root._hole.x
        y: root._hole.y
        width: root._hole.width
        height: root._hole.height
        radius: 8
        color: "transparent"
        border.width: 3
        border.color: TmUtils.Colors.accent
        transformOrigin: Item.Center
    }

    SequentialAnimation {
        id: sequence
        objectName: "sequence"

        NumberAnimation { target: root; property: "opacity"; to: 1; duration: 250 }
        SequentialAnimation {
            loops: 2
            NumberAnimation { target: ring; property: "scale"; from: 1; to: 1.15; duration: 450; easing.type: Easing.OutQuad }
            NumberAnimation { target: ring; property: "scale"; to: 1; duration: 450; easing.type: Easing.InQuad }
        }
        PauseAnimation {
            objectName: "hold"
            duration: Math.max(0, Math.floor(root.duration - 250 - 4 * 450 - 400))
        }
        NumberAnimation { target: root; property: "opacity"; to: 0; duration: 400 }
        ScriptAction { script: root._target = null }
    }
}
