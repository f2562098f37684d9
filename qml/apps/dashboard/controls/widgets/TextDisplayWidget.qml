import QtQuick
import imports.utils 1.0 as TmUtils
import apps.dashboard

// One signal's latest value as large text under its caption. The value comes first: it shrinks
// to the widget, and the caption takes its row only while the value keeps room beneath it.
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
        height: visible ? implicitHeight : 0
        visible: root.height - implicitHeight - TmUtils.Sizing.marginMedium >= 2 * implicitHeight
        interfaceName: root.interfaceName
        signalName: root.signalName
        isBound: root.isBound
        pixelSize: Math.max(10, root.width * 0.04)
    }

    Item {
        anchors.top: label.visible ? label.bottom : parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: TmUtils.Sizing.marginSmall

        Text {
            objectName: "valueText"
            anchors.fill: parent
            text: LiveValue.text(root.manager, throttle.currentValue, root.manager ? root.manager.valueKind : -1)
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            fontSizeMode: Text.Fit
            minimumPixelSize: 6
            opacity: LiveValue.opacity(root.manager)
            font.pixelSize: Math.max(6, Math.min(root.width, root.height) * 0.35)
            font.weight: Font.Light
            color: TmUtils.Colors.textPrimary
        }
    }
}
