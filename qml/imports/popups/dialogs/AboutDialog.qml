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

    width: Math.min(640, roomWidth)
    height: Math.min(560, roomHeight)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Material.theme: Material.Dark

    // A margin of 8 around the content.
    contentItem: TmDialogBody {
        id: body

        topPadding: 8
        bottomPadding: 8
        leftPadding: 8
        rightPadding: 8

        ColumnLayout {
            id: column

            // The notices take the height the rest leaves, and at least a few lines of it.
            width: body.contentWidth
            height: Math.max(implicitHeight, body.availableHeight)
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
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("Version %1").arg(root.appVersion)
                textFormat: Text.PlainText
                font.pixelSize: TmUtils.Sizing.fontSizeMedium
                font.family: TmUtils.Fonts.regular
                color: TmUtils.Colors.textPrimary
            }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("© Tandemix. All rights reserved.")
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                font.family: TmUtils.Fonts.regular
                color: TmUtils.Colors.textSecondary
            }
            Label {
                objectName: "qtLabel"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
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
            // Its long lines scroll sideways inside it rather than widen the body. The wheel it
            // leaves unused goes on to the body, which it fills in a small window.
            ScrollView {
                id: notices

                Layout.fillWidth: true
                Layout.preferredWidth: 0
                Layout.fillHeight: true
                Layout.minimumHeight: 120
                Layout.preferredHeight: 120
                clip: true

                TmControls.WheelPassOn {
                    parent: notices
                }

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
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("Settings file path: %1").arg(root.settingsPath)
                textFormat: Text.PlainText
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                font.family: TmUtils.Fonts.regular
                color: TmUtils.Colors.textSecondary
            }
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
