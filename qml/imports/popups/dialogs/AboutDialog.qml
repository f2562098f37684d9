import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The about box: logo, versions, the licence notices of the libraries and the settings path.
TmDialog {
    id: root

    required property string appVersion
    required property string qtVersion
    required property string noticesText
    required property string settingsPath

    signal copySystemInfoClicked()

    width: 640
    height: 560
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Material.theme: Material.Dark

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 12

        TmControls.ColoredImage {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 180
            Layout.preferredHeight: 60
            source: TmUtils.Images.brandLogoSource
            fillMode: Image.PreserveAspectFit
            color: TmUtils.Colors.primaryText
        }
        Label {
            objectName: "versionLabel"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Version %1").arg(root.appVersion)
            textFormat: Text.PlainText
            font.pixelSize: TmUtils.Sizing.fontSizeMedium
            font.family: TmUtils.Fonts.regular
            color: TmUtils.Colors.textPrimary
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("© Tandemix. All rights reserved.")
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            font.family: TmUtils.Fonts.regular
            color: TmUtils.Colors.textSecondary
        }
        Label {
            objectName: "qtLabel"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Built with Qt %1 under the GNU Lesser General Public License v3.").arg(root.qtVersion)
            textFormat: Text.PlainText
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            font.family: TmUtils.Fonts.regular
            color: TmUtils.Colors.textSecondary
        }
        Label {
            Layout.topMargin: 8
            text: qsTr("Third-party software")
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            font.family: TmUtils.Fonts.bold
            font.bold: true
            color: TmUtils.Colors.textPrimary
        }
        ScrollView {
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true

            TextArea {
                objectName: "noticesArea"
                text: root.noticesText
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: TmUtils.Fonts.mono
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                color: TmUtils.Colors.textSecondary
                background: Rectangle {
                    color: TmUtils.Colors.surfaceVariant
                    radius: 6
                }
            }
        }
        Label {
            objectName: "settingsPathLabel"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Settings file path: %1").arg(root.settingsPath)
            textFormat: Text.PlainText
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            font.family: TmUtils.Fonts.regular
            color: TmUtils.Colors.textSecondary
        }
    }

    footer: TmDialogButtonBox {
        TmControls.TmButton {
            objectName: "copySystemInfoButton"
            text: qsTr("Copy system info")
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: root.copySystemInfoClicked()
        }
        TmControls.TmButton {
            objectName: "closeButton"
            text: qsTr("Close")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
    }
}
