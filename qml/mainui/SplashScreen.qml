import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The start-up view: the wordmark fading in with the progress, a progress bar and a stage text.
Rectangle {
    id: root

    property real progress: 0
    property bool showDataProgressText: true
    property alias stage: loadCounter.text

    anchors.fill: parent
    color: TmUtils.Colors.background

    TmControls.ColoredImage {
        id: logo

        readonly property color startColor: "#000000"
        readonly property color endColor: TmUtils.Colors.accent

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.bottom: parent.verticalCenter
        anchors.bottomMargin: TmUtils.ScreenUtils.dp(-45)
        width: Math.min(root.width, root.height)
        source: TmUtils.Images.brandLogoSource
        fillMode: Image.PreserveAspectFit
        verticalAlignment: Image.AlignBottom
        opacity: Math.min(1, root.progress + 0.2)
        color: Qt.rgba(startColor.r + (endColor.r - startColor.r) * logo.progress,
                       startColor.g + (endColor.g - startColor.g) * logo.progress,
                       startColor.b + (endColor.b - startColor.b) * logo.progress,
                       startColor.a + (endColor.a - startColor.a) * logo.progress)
    }

    ProgressBar {
        id: progressBar

        objectName: "progressBar"
        from: 0
        to: 1
        value: root.progress
        width: logo.width * 0.94
        height: TmUtils.ScreenUtils.dp(30)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: logo.bottom
        anchors.topMargin: height * 2

        background: Rectangle {
            anchors.fill: parent
            color: "black"
            radius: TmUtils.ScreenUtils.dp(10)
            border.width: 1
            border.color: TmUtils.Colors.accent
        }

        contentItem: Item {
            Rectangle {
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                height: progressBar.height
                width: progressBar.width * progressBar.visualPosition
                radius: 8
                color: progressBar.value === 0 ? "black" : "#666666"
            }
        }
    }

    // The stage may name a file (the database a start waits for): plain text, wrapped under the bar.
    Text {
        id: loadCounter

        objectName: "stageText"
        visible: root.showDataProgressText
        width: progressBar.width - TmUtils.ScreenUtils.dp(5)
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        color: "#999999"
        font.family: TmUtils.Fonts.regular
        font.pixelSize: TmUtils.ScreenUtils.dp(16)
        font.italic: true
        anchors.top: progressBar.bottom
        anchors.topMargin: TmUtils.ScreenUtils.dp(8)
        anchors.right: progressBar.right
        anchors.rightMargin: TmUtils.ScreenUtils.dp(5)
    }
}
