import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The question of the signal list editor whether a chosen signal-list file replaces the list or
// is appended to it. Each button reports once; the editor's owner then clears the pending path.
ColumnLayout {
    id: root

    // The local path of the file waiting for the answer; the prompt shows while it is not empty.
    required property string pendingImportPath

    signal replaceClicked(string path)
    signal appendClicked(string path)
    signal cancelClicked()

    objectName: "importPrompt"
    spacing: 8
    visible: pendingImportPath.length > 0

    Label {
        Layout.fillWidth: true
        text: qsTr("Replace existing signals with file contents, or append?")
        font.pixelSize: 13
        color: TmUtils.Colors.textPrimary
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        TmControls.TmButton {
            objectName: "replaceButton"
            text: qsTr("Replace")
            Layout.fillWidth: true
            useCustomColors: true
            customBackground: TmUtils.Colors.accent
            customForeground: TmUtils.Colors.accentText
            onClicked: root.replaceClicked(root.pendingImportPath)
        }
        TmControls.TmButton {
            objectName: "appendButton"
            text: qsTr("Append")
            Layout.fillWidth: true
            onClicked: root.appendClicked(root.pendingImportPath)
        }
        TmControls.TmButton {
            objectName: "cancelImportButton"
            text: qsTr("Cancel")
            Layout.fillWidth: true
            onClicked: root.cancelClicked()
        }
    }
}
