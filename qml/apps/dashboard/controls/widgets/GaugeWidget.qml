import QtQuick
import imports.utils 1.0 as TmUtils
import apps.dashboard

// One signal on a 270-degree dial: the arc spans the signal's range, or 0 to 100 % when it has
// none; the value, its unit and the range ends are written on the dial. The dial and its value
// come first: the caption, the unit and the range ends show only where there is room for them.
Item {
    id: root

    property string interfaceName: ""
    property string signalName: ""
    readonly property var manager: interfaceName.length > 0 && signalName.length > 0
                                   ? SingleSignalManagerRegistry.manager(interfaceName, signalName, 1) : null
    readonly property bool isBound: manager !== null
    readonly property bool hasRange: manager !== null && manager.maxValue > manager.minValue
    // The caption takes its row only where the dial keeps at least this much height below it: room
    // inside the ring for a value of six characters, such as -105.5, at the value's least font size.
    readonly property real _minDialHeight: 48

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
        height: visible ? implicitHeight : 0
        visible: root.height - implicitHeight - TmUtils.Sizing.marginMedium >= root._minDialHeight
        interfaceName: root.interfaceName
        signalName: root.signalName
        isBound: root.isBound
        pixelSize: Math.max(10, root.width * 0.08)
    }

    Item {
        id: dialArea

        anchors.top: titleText.visible ? titleText.bottom : parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        Canvas {
            id: canvas

            objectName: "gaugeCanvas"
            // A small dial takes all the room it has and a thinner ring, to keep space for the value.
            readonly property bool small: Math.min(dialArea.width, dialArea.height) < 100
            readonly property real lineWidth: Math.max(small ? 4 : 8, Math.min(width, height) * 0.12)
            readonly property real radius: Math.min(width, height) / 2 - lineWidth / 2 - 2
            readonly property real startAngle: 0.75 * Math.PI
            readonly property real endAngle: 2.25 * Math.PI
            // Width of the room inside the ring, where the value is written.
            readonly property real innerWidth: Math.max(0, 2 * (radius - lineWidth / 2) * 0.9)
            property real value: !LiveValue.hasValue(root.manager) ? 0
                               : root.hasRange ? (throttle.currentValue - root.manager.minValue)
                                                 / (root.manager.maxValue - root.manager.minValue)
                                               : throttle.currentValue * 0.01

            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height) * (small ? 1 : 0.85)
            height: width
            opacity: LiveValue.opacity(root.manager)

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
                id: valueColumn

                anchors.centerIn: parent
                spacing: 2

                // Shrinks to the room inside the ring; the unavailable notice wraps onto two lines.
                Text {
                    id: valueText

                    objectName: "valueText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: canvas.innerWidth
                    height: Math.min(implicitHeight, canvas.innerWidth * 0.6)
                    text: !LiveValue.hasValue(root.manager) || root.hasRange
                          ? LiveValue.text(root.manager, throttle.currentValue, root.manager ? root.manager.valueKind : -1)
                          : root._percentText(canvas.value)
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 8
                    font.pixelSize: Math.max(14, canvas.width * 0.2)
                    font.weight: Font.Medium
                    color: TmUtils.Colors.textPrimary
                }

                Text {
                    id: unitText

                    objectName: "unitText"
                    readonly property bool fits: valueText.height + valueColumn.spacing + implicitHeight <= canvas.innerWidth
                                                 && implicitWidth <= canvas.innerWidth
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: root.hasRange && root.manager.unit.length > 0 && LiveValue.hasValue(root.manager) && fits
                    text: root.hasRange ? root.manager.unit : ""
                    textFormat: Text.PlainText
                    font.pixelSize: Math.max(10, canvas.width * 0.08)
                    color: TmUtils.Colors.textSecondary
                    opacity: 0.7
                }
            }

            // The range ends sit below the ends of the arc, where they fit inside the widget
            // without touching the value or each other.
            readonly property real _rangeLabelTop: height / 2 + radius * Math.sin(startAngle) + lineWidth / 2 + 4
            readonly property bool _rangeLabelsFit: root.hasRange
                                                    && y + _rangeLabelTop + minLabel.implicitHeight <= dialArea.height
                                                    && _rangeLabelTop >= valueColumn.y + valueColumn.height
                                                    && x + minLabel.x >= 0 && x + maxLabel.x + maxLabel.implicitWidth <= dialArea.width
                                                    && minLabel.x + minLabel.implicitWidth < maxLabel.x

            Text {
                id: minLabel

                objectName: "minLabel"
                visible: canvas._rangeLabelsFit
                text: root.hasRange ? TmUtils.ValueFormat.label(root.manager.minValue, root.manager.valueKind) : ""
                x: canvas.width / 2 + canvas.radius * Math.cos(canvas.startAngle) - implicitWidth / 2
                y: canvas._rangeLabelTop
                font.pixelSize: Math.max(9, canvas.width * 0.07)
                color: TmUtils.Colors.textTertiary
                opacity: 0.7
            }

            Text {
                id: maxLabel

                objectName: "maxLabel"
                visible: canvas._rangeLabelsFit
                text: root.hasRange ? TmUtils.ValueFormat.label(root.manager.maxValue, root.manager.valueKind) : ""
                x: canvas.width / 2 + canvas.radius * Math.cos(canvas.endAngle) - implicitWidth / 2
                y: canvas._rangeLabelTop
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
