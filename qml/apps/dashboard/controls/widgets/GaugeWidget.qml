import QtQuick
import imports.utils 1.0 as TmUtils
import apps.dashboard

// One signal on a 270-degree dial: the arc spans the signal's range, or 0 to 100 % when it has
// none; the value, its unit and the range ends are written on the dial.
Item {
    id: root

    property string interfaceName: ""
    property string signalName: ""
    readonly property var manager: interfaceName.length > 0 && signalName.length > 0
                                   ? SingleSignalManagerRegistry.manager(interfaceName, signalName, 1) : null
    readonly property bool isBound: manager !== null
    readonly property bool hasRange: isBound && manager.maxValue > manager.minValue

    ThrottledValueProxy {
        id: throttle

        objectName: "throttle"
        source: root.manager
        interval: 250
    }

    SignalLabel {
        id: titleText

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
        pixelSize: Math.max(10, root.width * 0.08)
    }

    Item {
        anchors.top: titleText.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Canvas {
            id: canvas

            objectName: "gaugeCanvas"
            readonly property real lineWidth: Math.max(8, Math.min(width, height) * 0.12)
            readonly property real radius: Math.min(width, height) / 2 - lineWidth / 2 - 2
            readonly property real startAngle: 0.75 * Math.PI
            readonly property real endAngle: 2.25 * Math.PI
            property real value: !root.isBound ? 0
                               : root.hasRange ? (throttle.currentValue - root.manager.minValue)
                                                 / (root.manager.maxValue - root.manager.minValue)
                                               : throttle.currentValue * 0.01

            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height) * 0.85
            height: width

            onValueChanged: requestPaint()

            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                // A dial narrower than its stroke has no room for an arc.
                if (!(radius > 0))
                    return
                const cx = width / 2
                const cy = height / 2
                ctx.beginPath()
                ctx.arc(cx, cy, radius, startAngle, endAngle, false)
                ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.1)
                ctx.lineWidth = lineWidth
                ctx.lineCap = "round"
                ctx.stroke()

                ctx.beginPath()
                ctx.arc(cx, cy, radius, startAngle, startAngle + (endAngle - startAngle) * Math.max(0, Math.min(1, value)), false)
                ctx.strokeStyle = TmUtils.Colors.accent
                ctx.lineWidth = lineWidth
                ctx.lineCap = "round"
                ctx.stroke()
            }

            Column {
                anchors.centerIn: parent
                spacing: 2

                Text {
                    objectName: "valueText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: !root.isBound ? "--"
                        : root.hasRange ? TmUtils.ValueFormat.value(throttle.currentValue, root.manager.valueKind)
                                        : root._percentText(canvas.value)
                    font.pixelSize: Math.max(14, canvas.width * 0.2)
                    font.weight: Font.Medium
                    color: TmUtils.Colors.textPrimary
                }

                Text {
                    objectName: "unitText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: root.hasRange && root.manager.unit.length > 0
                    text: root.hasRange ? root.manager.unit : ""
                    textFormat: Text.PlainText
                    font.pixelSize: Math.max(10, canvas.width * 0.08)
                    color: TmUtils.Colors.textSecondary
                    opacity: 0.7
                }
            }

            Text {
                objectName: "minLabel"
                visible: root.hasRange
                text: root.hasRange ? TmUtils.ValueFormat.label(root.manager.minValue, root.manager.valueKind) : ""
                x: canvas.width / 2 + canvas.radius * Math.cos(canvas.startAngle) - width / 2
                y: canvas.height / 2 + canvas.radius * Math.sin(canvas.startAngle) + canvas.lineWidth / 2 + 4
                font.pixelSize: Math.max(9, canvas.width * 0.07)
                color: TmUtils.Colors.textTertiary
                opacity: 0.7
            }

            Text {
                objectName: "maxLabel"
                visible: root.hasRange
                text: root.hasRange ? TmUtils.ValueFormat.label(root.manager.maxValue, root.manager.valueKind) : ""
                x: canvas.width / 2 + canvas.radius * Math.cos(canvas.endAngle) - width / 2
                y: canvas.height / 2 + canvas.radius * Math.sin(canvas.endAngle) + canvas.lineWidth / 2 + 4
                font.pixelSize: Math.max(9, canvas.width * 0.07)
                color: TmUtils.Colors.textTertiary
                opacity: 0.7
            }
        }
    }

    // Percentage mode: a value that is not a number reads as the other modes show it.
    function _percentText(ratio) {
        const percent = ratio * 100
        if (isNaN(percent))
            return "\u2014"
        return Math.floor(percent + 0.5) + "%"
    }
}
