import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils

// One button of the navigation rail: icon, fading text and an accent bar while checked.
// A click is reported only while the button is not checked.
Rectangle {
    id: button

    required property string iconSource
    required property string text
    property bool showText: true
    property int explicitHeight: 0
    property bool checked: false
    property bool hovered: false

    signal clicked()

    height: explicitHeight !== 0 ? explicitHeight : label.height * 3
    color: hovered ? TmUtils.Colors.hover : checked ? TmUtils.Colors.selected : TmUtils.Colors.surface

    Behavior on color {
        ColorAnimation { duration: 300 }
    }

    Rectangle {
        id: checkedRect
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        width: button.checked ? 4 : 0
        visible: button.checked
        color: TmUtils.Colors.accent
    }

    Image {
        id: icon
        objectName: "navIcon"
        z: 100
        anchors.left: checkedRect.left
        anchors.leftMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        height: button.height * 0.85
        // Sized from the height: without a width the picture's natural width (24) would bound it.
        width: implicitHeight > 0 ? height * implicitWidth / implicitHeight : height
        sourceSize.height: Math.ceil(height)
        fillMode: Image.PreserveAspectFit
        source: button.iconSource
    }

    Label {
        id: label
        text: button.text
        font.family: TmUtils.Fonts.regular
        font.pixelSize: 14
        color: TmUtils.Colors.textPrimary
        anchors.left: icon.right
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        opacity: button.showText ? 1 : 0
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation { duration: 600; easing.type: Easing.InOutQuad }
        }
    }

    MouseArea {
        id: buttonArea
        anchors.fill: parent
        hoverEnabled: true
        onContainsMouseChanged: button.hovered = containsMouse
        onClicked: {
            if (button.checked)
                return
            button.clicked()
        }
    }
}
