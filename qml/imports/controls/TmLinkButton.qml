import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils

// A line of link-coloured text that opens its address outside the application.
Item {
    id: button

    required property string text
    required property string link
    property int fontSize: 11

    Label {
        id: hyperlinkButtonText

        text: button.text
        font.pixelSize: button.fontSize
        font.family: TmUtils.Fonts.regular
        color: mouseHyperlinkArea.containsMouse ? Qt.darker("#1565C0") : "#1565C0"

        MouseArea {
            id: mouseHyperlinkArea

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: Qt.openUrlExternally(button.link)
        }
    }
}
