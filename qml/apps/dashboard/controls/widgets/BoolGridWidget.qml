import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils
import apps.dashboard

// Up to six boolean signals as a list of lamps, in the order they were dropped.
Item {
    id: root

    property var bindings: []

    ListView {
        id: list

        objectName: "boolList"
        anchors.fill: parent
        anchors.margins: 6
        clip: true
        spacing: 2
        model: root.bindings

        delegate: Item {
            id: delegateRoot

            required property var modelData
            readonly property string ifaceName: modelData.interfaceName
            readonly property string sigName: modelData.signalName
            readonly property var manager: ifaceName.length > 0 && sigName.length > 0
                                           ? SingleSignalManagerRegistry.manager(ifaceName, sigName, 1) : null
            readonly property bool isBound: manager !== null
            readonly property bool boolValue: LiveValue.hasValue(manager) && throttle.currentValue !== 0
            readonly property string stateText: !isBound ? "" : !manager.isLive ? LiveValue.unavailableText
                                              : !manager.hasValue ? LiveValue.noValueText : boolValue ? "true" : "false"

            width: list.width
            height: 26

            ThrottledValueProxy {
                id: throttle

                objectName: "throttle"
                source: delegateRoot.manager
                interval: 150
            }

            Row {
                anchors.fill: parent
                spacing: 8

                Rectangle {
                    id: led

                    objectName: "led"
                    width: 14
                    height: 14
                    radius: 7
                    anchors.verticalCenter: parent.verticalCenter
                    color: !LiveValue.hasValue(delegateRoot.manager) ? TmUtils.Colors.surfaceVariant
                         : delegateRoot.boolValue ? TmUtils.Colors.success : TmUtils.Colors.disabled
                    opacity: LiveValue.opacity(delegateRoot.manager)
                    border.width: 1
                    border.color: delegateRoot.isBound ? Qt.darker(color, 1.3) : TmUtils.Colors.cardBorder

                    Behavior on color {
                        ColorAnimation { duration: 180; easing.type: Easing.OutQuad }
                    }

                    onColorChanged: pulseAnimation.restart()

                    SequentialAnimation {
                        id: pulseAnimation

                        NumberAnimation { target: led; property: "scale"; to: 1.45; duration: 90; easing.type: Easing.OutQuad }
                        NumberAnimation { target: led; property: "scale"; to: 1; duration: 120; easing.type: Easing.InQuad }
                    }
                }

                SignalLabel {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - led.width - parent.spacing
                           - (unavailableText.visible ? unavailableText.width + parent.spacing : 0)
                    height: implicitHeight
                    interfaceName: delegateRoot.ifaceName
                    signalName: delegateRoot.sigName
                    isBound: delegateRoot.isBound
                    pixelSize: TmUtils.Sizing.fontSizeSmall
                }

                Text {
                    id: unavailableText

                    objectName: "unavailableText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.width / 2)
                    visible: delegateRoot.isBound && !delegateRoot.manager.isLive
                    text: LiveValue.unavailableText
                    elide: Text.ElideRight
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    color: TmUtils.Colors.textTertiary
                }
            }

            MouseArea {
                id: rowHover

                anchors.fill: parent
                hoverEnabled: true
            }

            ToolTip.visible: rowHover.containsMouse
            ToolTip.delay: 400
            ToolTip.text: sigName + " - " + ifaceName + ": " + stateText
        }
    }

    Text {
        objectName: "emptyText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 8)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        visible: root.bindings.length === 0
        text: qsTr("Drop boolean signals here")
        font.family: TmUtils.Fonts.regular
        font.pixelSize: TmUtils.Sizing.fontSizeSmall
        color: TmUtils.Colors.textTertiary
    }
}
