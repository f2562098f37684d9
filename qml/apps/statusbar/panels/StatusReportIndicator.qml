import QtQuick
import QtQuick.Controls
import imports.utils 1.0 as TmUtils

// Whether status reporting is configured, switched on and healthy, as a dot with a tooltip.
// Hidden while no target is active; the reporter is looked up at run time and may be absent.
Rectangle {
    id: indicator

    property QtObject reporter: typeof StatusReporter !== "undefined" ? StatusReporter : null

    readonly property bool configured: !!reporter && reporter.activeTargetCount > 0
    readonly property bool isActive: !!reporter && reporter.enabled && configured
    readonly property bool isFailing: !!reporter && reporter.anyFailing
    readonly property bool hovered: hoverArea.containsMouse
    readonly property color targetColor: !isActive ? TmUtils.Colors.disabled : (isFailing ? "#FFC107" : "#4CAF50")
    readonly property string tooltipText: {
        if (!reporter || !reporter.enabled)
            return qsTr("Status reporting is off")
        if (isFailing)
            return qsTr("Status reporting is failing\n%1").arg(reporter.summaryText)
        return qsTr("Status reporting\n%1").arg(reporter.summaryText)
    }

    visible: configured
    width: 18
    height: 18
    radius: 50
    color: targetColor
    border.width: 1
    border.color: Qt.darker(color, 1.2)
    onColorChanged: scaleAnimation.restart()

    Behavior on color {
        ColorAnimation { duration: 300 }
    }

    SequentialAnimation {
        id: scaleAnimation
        NumberAnimation { target: indicator; property: "scale"; to: 1.3; duration: 150; easing.type: Easing.OutQuad }
        NumberAnimation { target: indicator; property: "scale"; to: 1; duration: 150; easing.type: Easing.InQuad }
    }

    MouseArea {
        id: hoverArea
        anchors.fill: parent
        anchors.margins: -4
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }

    ToolTip.visible: visible && hovered
    ToolTip.delay: 400
    ToolTip.text: tooltipText
}
