import QtQuick
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils

// A framed monospace text with a copy button that confirms each copy for 1500 ms.
Rectangle {
    id: root

    property string code: ""
    property int fontSize: 12

    function copyToClipboard() {
        clipboardHelper.text = code
        clipboardHelper.selectAll()
        clipboardHelper.copy()
        copyButton.copied = true
        resetTimer.restart()
    }

    implicitWidth: 200
    implicitHeight: contentRow.implicitHeight + 20
    radius: 6
    color: TmUtils.Colors.surfaceVariant
    border.width: 1
    border.color: TmUtils.Colors.outline

    TextEdit {
        id: clipboardHelper
        visible: false
    }

    Timer {
        id: resetTimer
        interval: 1500
        repeat: false
        onTriggered: copyButton.copied = false
    }

    RowLayout {
        id: contentRow

        anchors.fill: parent
        anchors.margins: 10
        spacing: 8

        Text {
            objectName: "codeText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: root.code
            font.family: TmUtils.Fonts.jetBrainsMono
            font.pixelSize: root.fontSize
            color: TmUtils.Colors.textSecondary
            wrapMode: Text.WordWrap
            lineHeight: 1.2
            textFormat: Text.PlainText
        }

        Rectangle {
            id: copyButton

            property bool copied: false

            objectName: "copyButton"
            Layout.alignment: Qt.AlignTop
            implicitWidth: copyLabel.implicitWidth + 16
            implicitHeight: copyLabel.implicitHeight + 10
            radius: 4
            border.width: 1
            border.color: copied ? TmUtils.Colors.success : TmUtils.Colors.outline
            color: copyMouse.pressed ? TmUtils.Colors.pressed : copyMouse.containsMouse ? TmUtils.Colors.hover : "transparent"

            Text {
                id: copyLabel
                objectName: "copyLabel"
                anchors.centerIn: parent
                text: copyButton.copied ? "Copied ✓" : "Copy"
                font.family: TmUtils.Fonts.regular
                font.pixelSize: 11
                color: copyButton.copied ? TmUtils.Colors.success : TmUtils.Colors.textTertiary
            }

            MouseArea {
                id: copyMouse
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.copyToClipboard()
            }
        }
    }
}
