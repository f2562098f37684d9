import QtQuick
import imports.utils 1.0 as TmUtils

// One alert severity as a coloured pill with its name ("label") or a plain dot ("compact").
Item {
    id: root

    property int severity: 0
    property string mode: "label"
    property int fontPixelSize: TmUtils.Sizing.fontSizeSmall
    property int compactDotSize: 10
    readonly property color backgroundColor: _resolveBackgroundColor(severity)
    readonly property color foregroundColor: _resolveForegroundColor(severity)
    readonly property string severityText: _resolveSeverityText(severity)

    function _resolveBackgroundColor(s) {
        if (s === 2)
            return TmUtils.Colors.alertCritical
        if (s === 1)
            return TmUtils.Colors.alertError
        return TmUtils.Colors.alertWarning
    }

    function _resolveForegroundColor(s) {
        if (s === 2)
            return TmUtils.Colors.alertCriticalText
        if (s === 1)
            return TmUtils.Colors.alertErrorText
        return TmUtils.Colors.alertWarningText
    }

    function _resolveSeverityText(s) {
        if (s === 2)
            return qsTr("Critical")
        if (s === 1)
            return qsTr("Error")
        return qsTr("Warning")
    }

    implicitWidth: mode === "compact" ? compactDot.implicitWidth : labelPill.implicitWidth
    implicitHeight: mode === "compact" ? compactDot.implicitHeight : labelPill.implicitHeight

    Rectangle {
        id: compactDot

        objectName: "compactDot"
        visible: root.mode === "compact"
        anchors.centerIn: parent
        implicitWidth: root.compactDotSize
        implicitHeight: root.compactDotSize
        width: implicitWidth
        height: implicitHeight
        radius: width / 2
        color: root.backgroundColor
    }

    Rectangle {
        id: labelPill

        objectName: "labelPill"
        visible: root.mode === "label"
        anchors.fill: parent
        implicitWidth: severityLabel.implicitWidth + 2 * TmUtils.Sizing.marginMedium
        implicitHeight: severityLabel.implicitHeight + TmUtils.Sizing.marginSmall
        radius: TmUtils.Sizing.radiusSmall
        color: root.backgroundColor

        Text {
            id: severityLabel

            objectName: "severityLabel"
            anchors.centerIn: parent
            text: root.severityText
            color: root.foregroundColor
            font.pixelSize: root.fontPixelSize
            font.bold: true
        }
    }
}
