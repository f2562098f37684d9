import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The confirmation before quitting while interfaces are busy; only its buttons close it. While
// recording is on it says that quitting stops the recording.
TmDialog {
    id: root

    // Recording is on: quitting stops it.
    property bool recording: false

    width: Math.min(540, roomWidth)
    height: Math.min(400, roomHeight)
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    Material.theme: Material.Dark

    contentItem: TmDialogBody {
        id: body

        // The lines stand in the middle of the body while they fit in it.
        Item {
            width: parent.width
            implicitHeight: Math.max(lines.implicitHeight, body.availableHeight)

            ColumnLayout {
                id: lines

                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                spacing: 0

                Label {
                    id: heading
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("You have active connections.")
                    wrapMode: Text.WordWrap
                    font.pixelSize: 24
                }
                Label {
                    id: recordingLine
                    objectName: "recordingLine"
                    Layout.fillWidth: true
                    Layout.topMargin: 12
                    horizontalAlignment: Text.AlignHCenter
                    visible: root.recording
                    text: qsTr("Recording is on: quitting stops the recording.")
                    wrapMode: Text.WordWrap
                    font.pixelSize: 18
                    color: TmUtils.Colors.warning
                }
                Label {
                    objectName: "question"
                    Layout.fillWidth: true
                    Layout.topMargin: 20
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTr("Sure you want to disconnect and quit?")
                    wrapMode: Text.WordWrap
                    font.pixelSize: 18
                }
            }
        }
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
