import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// What a second start on a data folder that a running Tandemix holds shows instead of the main
// window. It says so and ends; it reads and changes nothing of the data.
Window {
    id: root

    /// The data folder the running copy holds.
    property string dataFolder: ""
    /// The running copy said that it brought its window to the front.
    property bool broughtForward: false

    width: 560
    height: Math.max(220, content.implicitHeight + 2 * TmUtils.Sizing.spacingLarge)
    minimumWidth: 360
    visible: true
    color: TmUtils.Colors.background
    title: qsTr("Tandemix")
    Material.theme: Material.Dark

    Column {
        id: content

        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.spacingLarge
        spacing: TmUtils.Sizing.spacingMedium

        Text {
            objectName: "heading"
            width: parent.width
            text: qsTr("Tandemix is already running")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TmUtils.Colors.textPrimary
            font.pixelSize: TmUtils.Sizing.fontSizeLarge
        }

        // The folder is the user's own path: plain text.
        Text {
            objectName: "message"
            width: parent.width
            text: (root.broughtForward ? qsTr("Its window was brought to the front.")
                                       : qsTr("Switch to its window to go on."))
                  + "\n\n"
                  + qsTr("It works on the data in %1. A second Tandemix on the same data would take the recordings of the first from under it, so this one does not start.").arg(root.dataFolder)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: TmUtils.Colors.textSecondary
            font.pixelSize: TmUtils.Sizing.fontSizeMedium
        }

        TmControls.TmButton {
            objectName: "okButton"
            anchors.right: parent.right
            text: qsTr("OK")
            onClicked: root.close()
        }
    }
}
