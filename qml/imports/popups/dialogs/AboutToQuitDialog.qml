import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The confirmation before quitting while interfaces are busy; only its buttons close it. While
// recording is on it says that quitting stops the recording.
TmDialog {
    id: root

    // Recording is on: quitting stops it.
    property bool recording: false

    width: 540
    height: 400
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    Material.theme: Material.Dark

    Label {
        id: heading
        anchors.centerIn: parent
        text: qsTr("You have active connections.")
        wrapMode: Text.WordWrap
        font.pixelSize: 24
    }
    Label {
        id: recordingLine
        objectName: "recordingLine"
        anchors.top: heading.bottom
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.recording
        text: qsTr("Recording is on: quitting stops the recording.")
        wrapMode: Text.WordWrap
        font.pixelSize: 18
        color: TmUtils.Colors.warning
    }
    Label {
        objectName: "question"
        anchors.top: root.recording ? recordingLine.bottom : heading.bottom
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTr("Sure you want to disconnect and quit?")
        wrapMode: Text.WordWrap
        font.pixelSize: 18
    }

    // The box accepts or rejects the dialog by each button's role.
    footer: TmDialogButtonBox {
        TmControls.TmButton {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        TmControls.TmButton {
            objectName: "okButton"
            text: qsTr("Ok")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
