import QtQuick
import imports.controls 1.0 as TmControls
import imports.utils 1.0 as TmUtils

// The themed on/off switch: a pill track with a sliding knob and an optional label.
TmControls.MMCheckable {
    id: _root

    property bool dense: true
    property color accentColor: TmUtils.Colors.accent
    signal toggled()
    property alias text: _label.text
    property alias label: _label
    property color _bgColor: checked ? _root.accentColor : TmUtils.Colors.surfaceContainer

    implicitWidth: _switch.width + _label.anchors.leftMargin + _label.implicitWidth
    implicitHeight: dense ? 24 : 32

    onCheckedChanged: toggled()

    Rectangle {
        id: _switch

        height: _root.height
        width: height * 1.6
        radius: 100
        color: _root._bgColor
        border.color: "#CCCCCC"
        border.width: _root.checked ? 0 : 2

        Item {
            id: _container

            anchors.fill: _switch
            anchors.margins: _switch.height * 0.2

            Rectangle {
                id: _innerCircle

                anchors.top: _container.top
                anchors.bottom: _container.bottom
                width: height
                radius: _switch.radius
                color: _root.checked ? "#222222" : "#CCCCCC"

                Rectangle {
                    id: _highlight

                    anchors.centerIn: _innerCircle
                    height: _root.mouseArea.containsMouse ? _innerCircle.height * 2.7 : 0
                    width: height
                    radius: height
                    visible: height > 0
                    opacity: _root.mouseArea.pressed ? 0.7 : 1
                    color: Qt.rgba(_root._bgColor.r, _root._bgColor.g, _root._bgColor.b, 0.4)

                    Behavior on height {
                        SmoothedAnimation { duration: 150; easing.type: Easing.InOutQuad }
                    }
                }
            }
        }

        states: [
            State {
                name: "disabled"
                when: !_root.enabled
                PropertyChanges { target: _root; opacity: 0.48 }
                PropertyChanges { target: _switch; color: "yellow" }
                PropertyChanges {
                    target: _innerCircle
                    x: _root.checked ? (_innerCircle.parent.width - _innerCircle.width) : 0
                }
            },
            State {
                name: "checked"
                when: _root.checked
                PropertyChanges { target: _root; opacity: 1 }
                PropertyChanges { target: _innerCircle; x: _innerCircle.parent.width - _innerCircle.width }
            },
            State {
                name: "unchecked"
                when: true
                PropertyChanges { target: _root; opacity: 1 }
                PropertyChanges { target: _innerCircle; x: 0 }
            }
        ]

        transitions: [
            Transition {
                from: "unchecked"
                to: "*"
                ParallelAnimation {
                    NumberAnimation { target: _innerCircle; property: "x"; duration: 250; easing.type: Easing.OutQuad }
                    ColorAnimation { target: _switch; duration: 250; easing.type: Easing.InOutQuad }
                }
            },
            Transition {
                from: "checked"
                to: "*"
                ParallelAnimation {
                    NumberAnimation { target: _innerCircle; property: "x"; duration: 250; easing.type: Easing.OutQuad }
                    ColorAnimation { target: _switch; duration: 250; easing.type: Easing.InOutQuad }
                }
            }
        ]
    }

    TmControls.TmB2 {
        id: _label

        anchors.left: _switch.right
        anchors.leftMargin: 12
        anchors.right: _root.right
        height: _root.height
        visible: text.length > 0
        verticalAlignment: Qt.AlignVCenter
        maximumLineCount: 1
        elide: Text.ElideRight
        wrapMode: Text.NoWrap
    }
}
