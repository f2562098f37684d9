import QtQuick
import imports.utils 1.0 as TmUtils

// Takes the splash screen's place when the core failed to initialise: says what failed, where and
// why, in the words the core gave. File > Quit stays available in the menu bar above.
Rectangle {
    id: root

    /// The core's account of the failure (what failed, the database path, the reason).
    property string message: ""

    anchors.fill: parent
    color: TmUtils.Colors.background

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * TmUtils.Sizing.spacingLarge, 720)
        spacing: TmUtils.Sizing.spacingMedium

        Text {
            objectName: "infoTitle"
            width: parent.width
            text: qsTr("Tandemix cannot start")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TmUtils.Colors.textPrimary
            font.pixelSize: TmUtils.Sizing.fontSizeLarge
        }

        Text {
            objectName: "infoMessage"
            width: parent.width
            text: root.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TmUtils.Colors.textSecondary
            font.pixelSize: TmUtils.Sizing.fontSizeMedium
        }
    }
}
