import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import imports.utils 1.0 as TmUtils
import imports.video

// The content of a dashboard widget of type "video": plays the source of its configuration, says
// in an overlay what the stream does, marks live pictures and lets the user choose the source.
// The frame assigns `config` and stores what `configChangeRequested` carries.
Rectangle {
    id: root

    // The widget's stored configuration map (the four keys of VideoSourceConfig's settings).
    property var config: ({})
    // The stored widget's id, under which the keyring keeps the stream password.
    property int widgetId: -1

    signal configChangeRequested(var patch)

    function openSettings() {
        settingsPopup.open()
    }

    color: TmUtils.Colors.black
    opacity: 0.7
    radius: TmUtils.Sizing.radiusSmall
    clip: true

    VideoSourceConfig {
        id: videoConfig
        settings: root.config
    }

    Item {
        id: videoContainer
        anchors.fill: parent
    }

    // The output and its video sink are made only where video can play at all: the media back-end
    // makes a sink of its own for every output.
    Loader {
        id: outputLoader
        active: streamController.mediaAvailable
        sourceComponent: Item {
            // The sink, once the output stands in the window.
            readonly property QtObject videoSink: outputPreparer.ready ? videoOutput.videoSink : null

            // The output enters the window only once its sink is ready for the window's graphics.
            VideoOutputPreparer {
                id: outputPreparer
                container: videoContainer
                output: VideoOutput {
                    id: videoOutput
                    objectName: "videoOutput"
                    width: videoContainer.width
                    height: videoContainer.height
                    fillMode: VideoOutput.PreserveAspectFit
                }
            }
        }
    }

    VideoStreamPassword {
        id: streamPassword
        config: videoConfig
        widgetId: root.widgetId
        onSettingsToStore: settings => root.configChangeRequested(settings)
    }

    VideoStreamController {
        id: streamController
        objectName: "streamController"
        videoSink: outputLoader.item ? outputLoader.item.videoSink : null
        // A saved stream password is read before the stream opens.
        active: root.visible && !streamPassword.busy
    }

    Component.onCompleted: streamController.config = videoConfig

    Rectangle {
        id: statusOverlay
        objectName: "statusOverlay"
        anchors.fill: parent
        color: TmUtils.Colors.alphaColor(TmUtils.Colors.surface, 0.8)
        visible: streamController.state !== VideoStreamController.Playing

        ColumnLayout {
            anchors.centerIn: parent
            width: parent.width - 2 * TmUtils.Sizing.marginLarge
            spacing: TmUtils.Sizing.spacingMedium

            BusyIndicator {
                objectName: "busyIndicator"
                Layout.alignment: Qt.AlignHCenter
                running: streamController.busy
                visible: streamController.busy
            }

            Text {
                objectName: "statusText"
                Layout.fillWidth: true
                text: streamController.statusText
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font.pixelSize: TmUtils.Sizing.fontSizeMedium
                color: streamController.state === VideoStreamController.Error ? TmUtils.Colors.error
                                                                                    : TmUtils.Colors.textSecondary
            }

            Button {
                objectName: "setSourceButton"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Set video source...")
                onClicked: root.openSettings()
            }
        }
    }

    Rectangle {
        id: liveBadge
        objectName: "liveBadge"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: TmUtils.Sizing.marginMedium
        visible: streamController.liveSource && streamController.state === VideoStreamController.Playing
        width: liveRow.width + 2 * TmUtils.Sizing.marginMedium
        height: liveRow.height + TmUtils.Sizing.marginSmall
        radius: TmUtils.Sizing.radiusXSmall
        color: TmUtils.Colors.alphaColor(TmUtils.Colors.black, 0.6)

        Row {
            id: liveRow
            anchors.centerIn: parent
            spacing: TmUtils.Sizing.spacingSmall

            Rectangle {
                width: 8
                height: width
                radius: width / 2
                anchors.verticalCenter: parent.verticalCenter
                color: TmUtils.Colors.red
            }

            Text {
                text: qsTr("LIVE")
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                font.bold: true
                color: TmUtils.Colors.textPrimary
            }
        }
    }

    // A stream password that the keyring could not keep or give back: shown in every state.
    Text {
        objectName: "passwordErrorText"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: TmUtils.Sizing.marginMedium
        visible: streamPassword.errorText.length > 0
        text: streamPassword.errorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: TmUtils.Sizing.fontSizeSmall
        color: TmUtils.Colors.error
    }

    VideoSourceDialog {
        id: settingsPopup
        objectName: "settingsPopup"
        sourceType: videoConfig.sourceType
        urlText: videoConfig.urlText
        cameraId: videoConfig.cameraId
        muted: videoConfig.muted
        onApplied: (sourceType, urlText, cameraId, muted) => videoConfig.applyEdit(sourceType, urlText, cameraId, muted)
    }

    Connections {
        target: videoConfig

        function onEdited(settings) {
            root.configChangeRequested(settings)
        }
    }
}
