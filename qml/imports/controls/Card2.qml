import QtQuick
import Qt5Compat.GraphicalEffects

// A fixed-size sample card: an orange rounded rectangle with a soft drop shadow.
Item {
    id: root

    readonly property real shadowMargin: 10

    width: 320
    height: 240

    Item {
        id: container

        anchors.centerIn: parent
        width: rect.width + 2 * root.shadowMargin
        height: rect.height + 2 * root.shadowMargin
        visible: false

        Rectangle {
            id: rect
            anchors.centerIn: parent
            width: 100
            height: 50
            color: "orange"
            radius: 7
            antialiasing: true
            border.width: 2
            border.color: "red"
        }
    }

    DropShadow {
        id: rectShadow
        anchors.fill: container
        source: container
        horizontalOffset: 5
        verticalOffset: 5
        radius: 12
        samples: 25
        color: "#80000000"
    }
}
