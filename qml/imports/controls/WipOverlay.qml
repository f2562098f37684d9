import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils

// A veil over an unfinished area that fades in a short while after the area is shown. A release
// on the shown veil fades it out; the area below still gets no left-button press.
Item {
    id: root

    property string message: qsTr("This feature is work in progress.\nComing soon…")
    property string subMessage: qsTr("The data on this content is currently fake placeholder data.")
    property int delayMs: 400
    property int fadeDurationMs: 2600
    property color overlayColor: TmUtils.Colors.surface
    property real overlayOpacity: 0.9

    function _arm() {
        veil.opacity = 0
        delayTimer.restart()
    }

    Component.onCompleted: {
        if (visible)
            _arm()
    }
    onVisibleChanged: {
        if (visible) {
            _arm()
        } else {
            delayTimer.stop()
            veil.opacity = 0
        }
    }

    MouseArea {
        anchors.fill: parent
        z: 10
        onReleased: {
            if (veil.opacity > 0.8) {
                delayTimer.stop()
                veil.opacity = 0
            }
        }
    }

    Rectangle {
        id: veil

        objectName: "veil"
        anchors.fill: parent
        color: root.overlayColor
        opacity: 0

        Behavior on opacity {
            NumberAnimation { duration: root.fadeDurationMs; easing.type: Easing.InOutQuad }
        }

        Label {
            id: heading
            anchors.centerIn: parent
            width: Math.min(veil.width * 0.8, 600)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            color: TmUtils.Colors.textTertiary
            text: root.message
            font.family: TmUtils.Fonts.jetBrainsMono
            font.weight: Font.Bold
            font.pixelSize: 36
        }

        Label {
            anchors.left: heading.left
            anchors.top: heading.bottom
            anchors.topMargin: 2 * TmUtils.Sizing.spacingLarge
            width: Math.min(veil.width * 0.8, 600)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            elide: Text.ElideNone
            color: TmUtils.Colors.textTertiary
            text: root.subMessage
            font.family: TmUtils.Fonts.regular
            font.pixelSize: 18
        }
    }

    Timer {
        id: delayTimer
        interval: root.delayMs
        repeat: false
        onTriggered: veil.opacity = root.overlayOpacity
    }
}
