import QtQuick
import imports.utils 1.0 as TmUtils
import apps.dashboard

// One signal's latest value as large text under its caption.
Item {
    id: root

    property string interfaceName: ""
    property string signalName: ""
    readonly property var manager: interfaceName.length > 0 && signalName.length > 0
                                   ? SingleSignalManagerRegistry.manager(interfaceName, signalName, 1) : null
    readonly property bool isBound: manager !== null

    ThrottledValueProxy {
        id: throttle

        objectName: "throttle"
        source: root.manager
        interval: 400
    }

    SignalLabel {
        id: label

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.topMargin: TmUtils.Sizing.marginMedium
        anchors.leftMargin: TmUtils.Sizing.marginMedium
        anchors.rightMargin: TmUtils.Sizing.marginMedium
        height: implicitHeight
        interfaceName: root.interfaceName
        signalName: root.signalName
        isBound: root.isBound
        pixelSize: Math.max(10, root.width * 0.04)
    }

    Item {
        anchors.top: label.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Text {
            objectName: "valueText"
            anchors.centerIn: parent
            text: root.isBound ? TmUtils.ValueFormat.value(throttle.currentValue, root.manager.valueKind) : "--"
            font.pixelSize: Math.max(0, Math.min(root.width, root.height) * 0.35)
            font.weight: Font.Light
            color: TmUtils.Colors.textPrimary
        }
    }
}
