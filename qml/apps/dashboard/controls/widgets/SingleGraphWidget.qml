import QtQuick
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import apps.dashboard

// The recent history of one signal as a sparkline, with the range ends and the current value.
Item {
    id: root

    property string interfaceName: ""
    property string signalName: ""
    readonly property int maxPoints: 1700
    readonly property var manager: interfaceName.length > 0 && signalName.length > 0
                                   ? SingleSignalManagerRegistry.manager(interfaceName, signalName, maxPoints) : null
    readonly property bool hasRange: manager !== null && manager.maxValue > manager.minValue
    readonly property real yMin: hasRange ? manager.minValue : -200
    readonly property real yMax: hasRange ? manager.maxValue : 300
    readonly property int _valueKind: manager !== null ? manager.valueKind : -1

    ThrottledValueProxy {
        id: throttle

        objectName: "throttle"
        source: root.manager
        interval: 250
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 4

        SignalLabel {
            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            interfaceName: root.interfaceName
            signalName: root.signalName
            isBound: root.manager !== null
            pixelSize: TmUtils.Sizing.fontSizeMedium
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            SingleSignalGraphRenderer {
                objectName: "renderer"
                anchors.fill: parent
                manager: root.manager
                maxPoints: root.maxPoints
                yMin: root.yMin
                yMax: root.yMax
                lineColor: TmUtils.Colors.accent
                fillColor: Qt.rgba(0.24, 0.54, 1, 1)
                lineWidth: 2
                fillOpacity: 0.3
            }

            Text {
                objectName: "topLabel"
                anchors.top: parent.top
                anchors.left: parent.left
                text: TmUtils.ValueFormat.label(root.yMax, root._valueKind)
                font.family: TmUtils.Fonts.regular
                font.pixelSize: 10
                color: TmUtils.Colors.textTertiary
            }

            Text {
                objectName: "bottomLabel"
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                text: TmUtils.ValueFormat.label(root.yMin, root._valueKind)
                font.family: TmUtils.Fonts.regular
                font.pixelSize: 10
                color: TmUtils.Colors.textTertiary
            }

            Text {
                objectName: "valueText"
                anchors.bottom: parent.bottom
                anchors.right: parent.right
                text: root.manager === null ? "--"
                    : TmUtils.ValueFormat.value(throttle.currentValue, root._valueKind)
                      + (root.manager.unit.length > 0 ? " " + root.manager.unit : "")
                textFormat: Text.PlainText
                font.family: TmUtils.Fonts.regular
                font.pixelSize: 28
                font.bold: true
                color: TmUtils.Colors.textPrimary
                opacity: 0.4
            }
        }
    }
}
