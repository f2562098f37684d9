import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// An inline question of the signal list editor with a destructive answer and Cancel.
ColumnLayout {
    id: root

    property alias question: questionLabel.text
    property alias questionObjectName: questionLabel.objectName
    property alias confirmText: confirmButton.text
    property alias confirmObjectName: confirmButton.objectName

    signal confirmed()
    signal cancelled()

    spacing: 8

    Label {
        id: questionLabel

        Layout.fillWidth: true
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: TmUtils.Colors.textPrimary
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        TmControls.TmButton {
            id: confirmButton

            Layout.fillWidth: true
            useCustomColors: true
            customBackground: "#c0392b"
            customForeground: "white"
            onClicked: root.confirmed()
        }
        TmControls.TmButton {
            text: qsTr("Cancel")
            Layout.fillWidth: true
            onClicked: root.cancelled()
        }
    }
}
