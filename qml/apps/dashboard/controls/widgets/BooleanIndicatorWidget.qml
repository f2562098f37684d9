import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils
import apps.dashboard

// One boolean signal as a lamp that fills the widget: on for any value but 0. The lamp comes
// first; its caption is written on it only while the lamp stays visible around the text: the
// signal's name over its interface's, in a low lamp the signal's name alone, and in a lamp too
// narrow for the name the name alone, upwards.
Item {
    id: root

    property string interfaceName: ""
    property string signalName: ""
    readonly property var manager: interfaceName.length > 0 && signalName.length > 0
                                   ? SingleSignalManagerRegistry.manager(interfaceName, signalName, 1) : null
    readonly property bool isBound: manager !== null
    // Lit only by a value that arrived: no value, or a signal that is gone, leaves the lamp dark.
    readonly property bool boolValue: LiveValue.hasValue(manager) && throttle.currentValue !== 0
    readonly property string _stateText: !isBound ? "" : !manager.isLive ? LiveValue.unavailableText
                                       : !manager.hasValue ? LiveValue.noValueText : boolValue ? "true" : "false"
    readonly property string _toolTipText: signalName + " - " + interfaceName + ": " + _stateText

    ThrottledValueProxy {
        id: throttle

        objectName: "throttle"
        source: root.manager
        interval: 150
    }

    Rectangle {
        id: indicator

        objectName: "indicator"
        anchors.fill: parent
        radius: TmUtils.Sizing.radiusSmall
        color: !LiveValue.hasValue(root.manager) ? TmUtils.Colors.surfaceVariant
             : root.boolValue ? TmUtils.Colors.success : TmUtils.Colors.disabled
        opacity: LiveValue.opacity(root.manager)
        border.width: 1
        border.color: root.isBound ? Qt.darker(color, 1.3) : TmUtils.Colors.cardBorder

        Behavior on color {
            ColorAnimation { duration: 180; easing.type: Easing.OutQuad }
        }

        onColorChanged: pulseAnimation.restart()

        SequentialAnimation {
            id: pulseAnimation

            NumberAnimation { target: indicator; property: "scale"; to: 1.1; duration: 90; easing.type: Easing.OutQuad }
            NumberAnimation { target: indicator; property: "scale"; to: 1; duration: 120; easing.type: Easing.InQuad }
        }

        MouseArea {
            id: hoverArea

            anchors.fill: parent
            hoverEnabled: true
        }

        ToolTip.visible: hoverArea.containsMouse && root.isBound
        ToolTip.delay: 400
        ToolTip.text: root._toolTipText
    }

    FontMetrics {
        id: nameMetrics

        font.family: TmUtils.Fonts.regular
        font.pixelSize: label.pixelSize
        font.weight: Font.Medium
    }

    FontMetrics {
        id: interfaceMetrics

        font.family: TmUtils.Fonts.regular
        font.pixelSize: label.secondaryPixelSize
    }

    // Measured on the fonts, not on the caption, whose size follows what it is given to show.
    readonly property string _nameText: TmUtils.NameFormat.line(signalName)
    readonly property real _nameWidth: nameMetrics.advanceWidth(_nameText)
    // Whether the caption says the signal is unavailable: from the signal, not from the text's own
    // visibility, which follows the caption's and so the sizes worked out here.
    readonly property bool _saysUnavailable: isBound && !manager.isLive
    readonly property real _nameHeight: nameMetrics.height + (_saysUnavailable ? interfaceMetrics.height : 0)
    // A lamp too narrow for the name but tall enough writes the name alone upwards, along its height.
    readonly property bool _turned: isBound && !_saysUnavailable && _nameWidth > width - 8 && _nameWidth <= height - 8
    readonly property bool _interfaceFits: height >= 2 * (_nameHeight + interfaceMetrics.height + 4)

    Column {
        id: captionColumn

        objectName: "captionColumn"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 4
        visible: !root._turned && root.height >= 2 * (root._nameHeight + 4)

        Text {
            id: unavailableText

            objectName: "unavailableText"
            width: parent.width
            visible: root._saysUnavailable
            text: LiveValue.unavailableText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font.pixelSize: label.secondaryPixelSize
            color: TmUtils.Colors.textSecondary
        }

        SignalLabel {
            id: label

            width: parent.width
            height: implicitHeight
            interfaceName: root._interfaceFits ? root.interfaceName : ""
            signalName: root.signalName
            isBound: root.isBound
            stacked: true
            horizontalAlignment: Text.AlignHCenter
            pixelSize: Math.max(9, Math.min(11, root.width * 0.11))
        }
    }

    Text {
        objectName: "turnedCaption"
        anchors.centerIn: parent
        width: Math.min(root.height - 8, Math.ceil(root._nameWidth) + 1)
        rotation: 270
        visible: root._turned
        text: root._nameText
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        font.family: TmUtils.Fonts.regular
        font.pixelSize: label.pixelSize
        font.weight: Font.Medium
        color: TmUtils.Colors.textPrimary
    }
}
