import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import Tandemix
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// One interface in the status bar: its name, a state dot that blinks while the state is in
// transition, and a card with the state and a Connect or Disconnect button.
Rectangle {
    id: delegateRect

    required property string name
    required property int comState
    required property string comStateStr
    required property bool isConnected
    property Item popoverClearOf: null
    property bool loggingEnabled: Backend.loggingEnabled

    readonly property string stateColor: TmUtils.Constants.getComStateColor(comState) || ""
    readonly property bool blinking: comState === Enums.Connecting || comState === Enums.DisConnecting
                                     || comState === Enums.NotReceivingData
                                     || comState === Enums.WaitingForData || comState === Enums.Reconnecting
    // Anything but these three is busy: a connect issued then would connect the plug-in again,
    // so the button offers to disconnect, which also stops a reconnecting interface.
    readonly property bool idle: comState === Enums.DisConnected || comState === Enums.ConnectError
                                 || comState === Enums.ConnectionLost

    signal requestComConnect(string interfaceName)
    signal requestComDisconnect(string interfaceName)

    width: delegateRow.width + 8
    height: ListView.view ? ListView.view.height : implicitHeight
    implicitHeight: delegateRow.height + 8
    color: TmUtils.Colors.transparent

    Row {
        id: delegateRow

        anchors.centerIn: parent
        spacing: 12

        Label {
            id: nameLbl
            objectName: "nameLabel"
            text: TmUtils.NameFormat.line(delegateRect.name)
            textFormat: Text.PlainText
            color: TmUtils.Colors.textPrimary

            Behavior on color {
                ColorAnimation { duration: 300 }
            }
        }

        Rectangle {
            id: statusIndicator
            objectName: "statusIndicator"

            readonly property real restingOpacity: 0.7

            width: nameLbl.height
            height: nameLbl.height
            radius: 50
            color: delegateRect.stateColor
            opacity: restingOpacity
            layer.enabled: true
            layer.effect: Glow {
                radius: 7
                samples: 15
                transparentBorder: true
                color: Qt.lighter(delegateRect.stateColor)
            }

            SequentialAnimation {
                id: blinkAnimation
                objectName: "blinkAnimation"
                running: delegateRect.blinking
                loops: Animation.Infinite
                // A dot left where the blink stopped would look dimmed or brightened at random, as if
                // the state were still changing: once it rests, it shows as a still state shows.
                onRunningChanged: {
                    if (!running)
                        statusIndicator.opacity = statusIndicator.restingOpacity
                }
                NumberAnimation {
                    target: statusIndicator
                    property: "opacity"
                    to: 0.1
                    duration: 1000
                    easing.type: Easing.Linear
                }
                NumberAnimation {
                    target: statusIndicator
                    property: "opacity"
                    to: 0.9
                    duration: 1000
                    easing.type: Easing.Linear
                }
            }
        }

        TmControls.Divider {
            vertical: true
            widthPixels: 2
            height: delegateRow.height
            color: Qt.lighter(TmUtils.Colors.surfaceVariant, 1.6)
        }
    }

    MouseArea {
        id: pressArea
        objectName: "pressArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: nameLbl.color = TmUtils.Colors.accent
        onExited: nameLbl.color = TmUtils.Colors.textPrimary
        onPressed: (mouse) => {
            if (mouse.button === Qt.LeftButton)
                infoPopup.open()
        }
    }

    StatusPopover {
        id: infoPopup
        objectName: "interfacePopover"

        trigger: delegateRect
        clearOf: delegateRect.popoverClearOf ? delegateRect.popoverClearOf : delegateRect
        width: Math.min(250, roomWidth)
        title: delegateRect.name
        stateText: delegateRect.comStateStr
        stateColor: delegateRect.stateColor || TmUtils.Colors.disabled

        Label {
            objectName: "recordingGapWarning"
            Layout.fillWidth: true
            visible: delegateRect.isConnected && delegateRect.loggingEnabled
            text: qsTr("Recording is on. Disconnecting leaves a gap in this interface's data until it is connected again.")
            font.pixelSize: 11
            color: TmUtils.Colors.warning
            wrapMode: Text.WordWrap
        }

        actions: [
            TmControls.TmButton {
                objectName: "connectionButton"
                text: delegateRect.idle ? qsTr("Connect") : qsTr("Disconnect")
                onClicked: {
                    if (delegateRect.idle)
                        delegateRect.requestComConnect(delegateRect.name)
                    else
                        delegateRect.requestComDisconnect(delegateRect.name)
                    infoPopup.close()
                }
            }
        ]
    }
}
