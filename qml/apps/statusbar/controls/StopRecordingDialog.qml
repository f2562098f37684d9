import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.controls 1.0 as TmControls
import imports.popups 1.0 as TmPopups

// Asks before recording is switched off; the owner acts on `accepted`.
TmPopups.TmDialog {
    id: root

    property string summary: ""

    width: Math.min(460, roomWidth)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    Material.theme: Material.Dark

    contentItem: TmPopups.TmDialogBody {
        ColumnLayout {
            width: parent.width
            spacing: 12

            Label {
                Layout.fillWidth: true
                text: qsTr("Stop recording?")
                font.pixelSize: 20
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("This ends the current recording. Starting again begins a new one.")
                wrapMode: Text.WordWrap
            }
            Label {
                objectName: "summaryLabel"
                Layout.fillWidth: true
                visible: root.summary.length > 0
                text: root.summary
                textFormat: Text.PlainText
                opacity: 0.7
            }
        }
    }

    // The box accepts or rejects the dialog by each button's role.
    footer: TmPopups.TmDialogButtonBox {
        TmControls.TmButton {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        TmControls.TmButton {
            objectName: "stopButton"
            text: qsTr("Stop recording")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
