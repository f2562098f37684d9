import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.popups 1.0 as TmPopups
import imports.video

// Chooses what one video widget shows: a stream or file address, or a camera, and whether the
// sound is muted. It edits nothing itself: it fills its controls from the four inputs when it
// opens and hands the four chosen values back through `applied`.
Popup {
    id: root

    property int sourceType: VideoSourceConfig.Url
    property string urlText: ""
    property string cameraId: ""
    property bool muted: true

    signal applied(int sourceType, string urlText, string cameraId, bool muted)

    parent: Overlay.overlay
    anchors.centerIn: parent
    // Within the window, a margin around it; what does not fit scrolls.
    width: parent ? Math.min(420, parent.width - 32) : 420
    height: parent ? Math.min(implicitHeight, parent.height - 64) : implicitHeight
    modal: true
    focus: true
    padding: TmUtils.Sizing.marginLarge
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // Its choices and Apply take the theme's accent, and it dims the window as every dialog does.
    Material.accent: TmUtils.Colors.accent

    Overlay.modal: Rectangle {
        color: TmUtils.Colors.dialogDim
    }

    background: Rectangle {
        color: TmUtils.Colors.surface
        border.color: TmUtils.Colors.outline
        border.width: TmUtils.Sizing.borderSmall
        radius: TmUtils.Sizing.radiusMedium
    }

    onAboutToShow: {
        if (sourceType === VideoSourceConfig.LocalCamera)
            radioCamera.checked = true
        else
            radioUrl.checked = true
        urlField.text = urlText
        cameraBox.currentIndex = cameraModel.indexOfIdOrDefault(cameraId)
        muteSwitch.checked = muted
    }

    function _apply() {
        const type = radioCamera.checked ? VideoSourceConfig.LocalCamera
                                         : VideoSourceConfig.Url
        const camera = cameraBox.count > 0 ? String(cameraBox.currentValue) : ""
        root.applied(type, urlField.text, camera, muteSwitch.checked)
        root.close()
    }

    VideoDeviceModel {
        id: cameraModel
    }

    contentItem: TmPopups.TmDialogBody {
        ColumnLayout {
            width: parent.width
            spacing: TmUtils.Sizing.spacingMedium

            Text {
                text: qsTr("Video source")
                font.pixelSize: TmUtils.Sizing.fontSizeLarge
                font.bold: true
                color: TmUtils.Colors.textPrimary
            }

            Flow {
                Layout.fillWidth: true
                spacing: TmUtils.Sizing.spacingLarge

                RadioButton {
                    id: radioUrl
                    objectName: "radioUrl"
                    text: qsTr("Stream / file")
                }

                RadioButton {
                    id: radioCamera
                    objectName: "radioCamera"
                    text: qsTr("Local camera")
                }
            }

            TextField {
                id: urlField
                objectName: "urlField"
                Layout.fillWidth: true
                visible: radioUrl.checked
                placeholderText: qsTr("rtsp://, rtmp://, https://... or a file path")
                selectByMouse: true
                onAccepted: applyButton.clicked()
            }

            ComboBox {
                id: cameraBox
                objectName: "cameraBox"
                Layout.fillWidth: true
                visible: radioCamera.checked
                enabled: count > 0
                model: cameraModel
                textRole: "description"
                valueRole: "deviceId"

                // Camera names come from the devices: shown as plain text.
                delegate: ItemDelegate {
                    required property int index
                    required property string description

                    width: cameraBox.width
                    highlighted: cameraBox.highlightedIndex === index
                    contentItem: Text {
                        text: description
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        color: TmUtils.Colors.textPrimary
                    }
                }
            }

            Text {
                objectName: "noCamerasText"
                text: qsTr("No cameras found")
                visible: radioCamera.checked && cameraBox.count === 0
                color: TmUtils.Colors.textTertiary
            }

            Switch {
                id: muteSwitch
                objectName: "muteSwitch"
                text: qsTr("Mute audio")
                visible: radioUrl.checked
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: TmUtils.Sizing.spacingMedium

                Item {
                    Layout.fillWidth: true
                }

                Button {
                    objectName: "cancelButton"
                    text: qsTr("Cancel")
                    onClicked: root.close()
                }

                Button {
                    id: applyButton
                    objectName: "applyButton"
                    text: qsTr("Apply")
                    highlighted: true
                    onClicked: root._apply()
                }
            }
        }
    }
}
