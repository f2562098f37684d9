import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// One notification: a coloured strip with an icon and its text that fades in, holds and fades
// out, then reports `finished`.
Rectangle {
    id: toastRoot

    property int severity: 0
    property bool selfDestroying: true
    readonly property real defaultTime: 3000
    property real time: defaultTime
    readonly property real fadeTime: 400
    property real margin: TmUtils.Sizing.marginLarge
    // Lines a long text may take before it is cut.
    readonly property int maximumLines: 4

    signal finished(string toastText)

    function severityName(sev) {
        switch (sev) {
        case 1: return "Success"
        case 2: return "Warning"
        case 3: return "Error"
        default: return "Info"
        }
    }

    function show(text, duration, sev) {
        console.debug("Showing toast:", text, "Duration:", duration, "Severity:", severityName(sev))
        message.text = text
        severity = sev
        console.debug("Set severity to:", sev)
        time = duration > 0 ? Math.max(duration, 2 * fadeTime) : defaultTime
        animation.start()
    }

    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.leftMargin: margin
    anchors.rightMargin: margin
    height: message.height + margin
    radius: 4
    opacity: 0
    color: {
        switch (severity) {
        case 1: return "#2d7d2d"
        case 2: return "#d97706"
        case 3: return "#b91c1c"
        default: return "#444444"
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 12

        TmControls.ColoredImage {
            id: icon
            objectName: "toastIcon"
            source: {
                switch (toastRoot.severity) {
                case 1: return TmUtils.Icons.checkCircle
                case 2: return TmUtils.Icons.warning
                case 3: return TmUtils.Icons.error
                default: return TmUtils.Icons.info
                }
            }
            color: TmUtils.Colors.primaryText
            Layout.preferredWidth: TmUtils.Sizing.fontSizeLarge
            Layout.preferredHeight: TmUtils.Sizing.fontSizeLarge
            Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
            Layout.leftMargin: 18
            fillMode: Image.PreserveAspectFit
        }

        // The text takes the rest of the row, so every toast's text starts at the same place;
        // a long text wraps to a few lines (the event log keeps it whole).
        Label {
            id: message
            objectName: "toastMessage"
            Layout.fillWidth: true
            Layout.rightMargin: toastRoot.margin
            Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
            textFormat: Text.PlainText
            color: TmUtils.Colors.primaryText
            font.family: TmUtils.Fonts.regular
            font.pixelSize: TmUtils.Sizing.fontSizeMedium
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: toastRoot.maximumLines
            elide: Text.ElideRight
        }
    }

    SequentialAnimation {
        id: animation
        objectName: "toastAnimation"

        NumberAnimation {
            target: toastRoot
            property: "opacity"
            to: 0.8
            duration: toastRoot.fadeTime
        }
        PauseAnimation {
            objectName: "toastHold"
            duration: Math.max(0, toastRoot.time - 2 * toastRoot.fadeTime)
        }
        NumberAnimation {
            target: toastRoot
            property: "opacity"
            to: 0
            duration: toastRoot.fadeTime
        }
        onRunningChanged: {
            if (!running && toastRoot.selfDestroying)
                toastRoot.finished(message.text)
        }
    }
}
