import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tandemix
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import "../controls"

// The recording state at a glance: a dot coloured by the state, a spinning ring while finished
// recordings are converted, and the run clock while a run records. A click opens the statistics
// card with start, stop and new-recording actions; requests leave as signals. The card's lists of
// interfaces change their rows only while the card is open (ShownRepeater).
Item {
    id: indicator

    property Item popoverClearOf: null
    property bool canStart: false
    property string newRunShortcutText: ""
    // The recording facts; the core's Backend unless another source is handed in.
    property QtObject backend: Backend

    signal startRequested()
    signal stopRequested()
    signal newRunRequested()

    readonly property bool isActive: backend ? backend.loggingEnabled : false
    readonly property bool hasConnection: backend ? backend.anyComInterfaceIsBusy : false
    readonly property bool isArchiving: backend ? backend.archiving : false
    readonly property var logStats: backend && backend.fileLogStats ? backend.fileLogStats : ({})
    readonly property var logInterfaces: Object.keys(logStats).sort()
    readonly property var recordingErrors: backend && backend.recordingErrors ? backend.recordingErrors : ({})
    readonly property var failedInterfaces: Object.keys(recordingErrors).sort()
    readonly property int recordingState: backend ? backend.recordingState : Enums.Idle
    readonly property bool hasFailures: recordingState === Enums.Degraded || recordingState === Enums.NothingWritten
    // Interfaces whose samples wait to be written: a warning, nothing is lost.
    readonly property var recordingBacklog: backend && backend.recordingBacklog ? backend.recordingBacklog : ({})
    readonly property var behindInterfaces: Object.keys(recordingBacklog).sort()
    readonly property bool isBehind: isActive && behindInterfaces.length > 0
    readonly property color archivingColor: TmUtils.Colors.info
    readonly property var runStartTime: backend ? backend.runStartTime : undefined
    readonly property bool hasRunClock: isActive && !!runStartTime && !isNaN(runStartTime.getTime())
    readonly property real fileLogTotalBytes: backend ? backend.fileLogTotalBytes : 0
    readonly property real logFreeBytes: backend ? backend.logFreeBytes : -1

    readonly property color displayColor: {
        if (!isActive)
            return isArchiving ? archivingColor : TmUtils.Colors.disabled
        if (recordingState === Enums.NothingWritten)
            return TmUtils.Colors.error
        if (recordingState === Enums.Degraded || isBehind)
            return TmUtils.Colors.warning
        if (recordingState === Enums.Recording)
            return "#4CAF50"
        return "#FFC107"
    }
    readonly property string tooltipText: {
        if (!isActive)
            return isArchiving ? "Archiving recordings — click for details" : "Logging: Off — click to start recording"
        if (recordingState === Enums.NothingWritten)
            return "Logging: Recording failed — click for details"
        if (recordingState === Enums.Degraded)
            return "Logging: Some interfaces failed — click for details"
        if (isBehind)
            return "Logging: Falling behind — click for details"
        return hasConnection ? "Logging: Active — click for details" : "Logging: Waiting for connection..."
    }

    property real now: Date.now()

    function formatBytes(b) {
        if (b === undefined || b === null)
            return "0 B"
        if (b < 1024)
            return Math.round(b) + " B"
        if (b < 1024 * 1024)
            return _fixed(b / 1024, 1) + " KB"
        if (b < 1024 * 1024 * 1024)
            return _fixed(b / (1024 * 1024), 1) + " MB"
        return _fixed(b / (1024 * 1024 * 1024), 2) + " GB"
    }

    // Rounds half up at the given number of decimals and always writes "." as the separator.
    function _fixed(value, decimals) {
        const scale = Math.pow(10, decimals)
        return (Math.floor(value * scale + 0.5) / scale).toFixed(decimals)
    }

    function formatElapsed(ms) {
        const s = Math.max(0, Math.floor(ms / 1000))
        const pad = n => (n < 10 ? "0" : "") + n
        return pad(Math.floor(s / 3600)) + ":" + pad(Math.floor(s / 60) % 60) + ":" + pad(s % 60)
    }

    implicitHeight: 18
    implicitWidth: elapsedLabel.visible ? elapsedLabel.x + elapsedLabel.implicitWidth : dotSlot.width

    ToolTip.visible: mouseArea.containsMouse && !statsPopup.visible
    ToolTip.delay: 500
    ToolTip.text: tooltipText

    Timer {
        id: clockTimer
        interval: 1000
        repeat: true
        triggeredOnStart: true
        running: indicator.hasRunClock
        onTriggered: indicator.now = Date.now()
    }

    Rectangle {
        id: hoverHighlight
        anchors.fill: parent
        anchors.margins: -6
        radius: TmUtils.Sizing.radiusSmall
        color: TmUtils.Colors.textPrimary
        opacity: mouseArea.containsMouse ? 0.08 : 0

        Behavior on opacity {
            NumberAnimation { duration: 120 }
        }
    }

    Item {
        id: dotSlot
        width: 18
        height: 18
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
    }

    Label {
        id: elapsedLabel
        objectName: "elapsedLabel"

        readonly property string elapsed: indicator.formatElapsed(indicator.now - (indicator.hasRunClock ? indicator.runStartTime.getTime() : indicator.now))

        visible: indicator.hasRunClock
        anchors.left: dotSlot.right
        anchors.leftMargin: TmUtils.Sizing.marginMedium
        anchors.verticalCenter: parent.verticalCenter
        textFormat: Text.StyledText
        text: "<b>REC</b>&nbsp;&nbsp;" + elapsed
        font.pixelSize: 13
        color: TmUtils.Colors.textSecondary
    }

    Rectangle {
        id: dot
        objectName: "recordingDot"

        anchors.centerIn: dotSlot
        width: indicator.isArchiving ? 10 : 18
        height: width
        radius: 50
        color: indicator.displayColor
        border.width: 1
        border.color: Qt.darker(color, 1.2)
        onColorChanged: scaleAnimation.restart()

        Behavior on color {
            ColorAnimation { duration: 300 }
        }
        Behavior on width {
            NumberAnimation { duration: 200; easing.type: Easing.OutQuad }
        }

        SequentialAnimation {
            id: scaleAnimation
            NumberAnimation { target: dot; property: "scale"; to: 1.3; duration: 150; easing.type: Easing.OutQuad }
            NumberAnimation { target: dot; property: "scale"; to: 1; duration: 150; easing.type: Easing.InQuad }
        }
    }

    Canvas {
        id: ring
        objectName: "archivingRing"

        readonly property real lineWidth: 2

        anchors.fill: dotSlot
        visible: indicator.isArchiving
        antialiasing: true
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.lineWidth = lineWidth
            ctx.lineCap = "round"
            ctx.strokeStyle = indicator.archivingColor
            ctx.beginPath()
            ctx.arc(width / 2, height / 2, (width - lineWidth) / 2, -Math.PI / 2, Math.PI, false)
            ctx.stroke()
        }

        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 1100
            loops: Animation.Infinite
            running: ring.visible
        }
    }
    Connections {
        target: indicator
        function onArchivingColorChanged() { ring.requestPaint() }
    }

    MouseArea {
        id: mouseArea
        objectName: "indicatorArea"
        anchors.fill: parent
        anchors.margins: -4
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: statsPopup.open()
    }

    StatusPopover {
        id: statsPopup
        objectName: "statsPopup"

        trigger: indicator
        clearOf: indicator.popoverClearOf ? indicator.popoverClearOf : indicator
        // The style writes button texts in capitals; the card widens rather than cut them, as far as
        // the window goes (its buttons then stand one above the other).
        width: Math.min(Math.max(320, actionsWidth), roomWidth)
        title: indicator.isActive ? qsTr("Recording") : (indicator.isArchiving ? qsTr("Archiving") : qsTr("Logging"))
        stateText: {
            if (!indicator.isActive)
                return indicator.isArchiving ? qsTr("Converting") : qsTr("Idle")
            if (indicator.recordingState === Enums.NothingWritten)
                return qsTr("Failed")
            if (indicator.recordingState === Enums.Degraded)
                return qsTr("Degraded")
            if (indicator.isBehind)
                return qsTr("Falling behind")
            if (!indicator.hasConnection)
                return qsTr("Waiting for connection")
            if (indicator.logInterfaces.length === 0)
                return qsTr("Waiting for data")
            return qsTr("Healthy")
        }
        stateColor: dot.color
        trailingText: indicator.hasRunClock ? elapsedLabel.elapsed : ""

        ColumnLayout {
            id: statsContent
            Layout.fillWidth: true
            spacing: 8

            Label {
                objectName: "sessionHint"
                Layout.fillWidth: true
                visible: !indicator.isActive && !indicator.canStart
                text: qsTr("Load a session to start recording.")
                font.pixelSize: 11
                color: TmUtils.Colors.textTertiary
            }

            Label {
                objectName: "convertingNote"
                Layout.fillWidth: true
                visible: indicator.isArchiving
                text: indicator.isActive
                      ? qsTr("An earlier recording is still being converted for analysis.")
                      : qsTr("Converting this recording for analysis. The recording is already safe "
                             + "on disk; this runs in the background.")
                font.pixelSize: 11
                color: TmUtils.Colors.textSecondary
                wrapMode: Text.WordWrap
            }

            ColumnLayout {
                objectName: "interfaceList"
                Layout.fillWidth: true
                spacing: 6
                visible: indicator.isActive && indicator.logInterfaces.length > 0

                TmControls.ShownRepeater {
                    rows: indicator.logInterfaces

                    ColumnLayout {
                        id: ifaceRow

                        required property string modelData
                        readonly property var stat: indicator.logStats[modelData] || ({})

                        Layout.fillWidth: true
                        spacing: 1

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            Label {
                                objectName: "recordedInterfaceName"
                                Layout.fillWidth: true
                                text: ifaceRow.modelData
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                font.bold: true
                                color: TmUtils.Colors.textPrimary
                                elide: Text.ElideRight
                            }
                            Label {
                                text: indicator.formatBytes(ifaceRow.stat.bytes)
                                font.pixelSize: 11
                                color: TmUtils.Colors.textSecondary
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: ifaceRow.stat.path || ""
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            color: TmUtils.Colors.textTertiary
                            elide: Text.ElideLeft
                        }
                    }
                }
            }

            RowLayout {
                objectName: "totalsRow"
                Layout.fillWidth: true
                spacing: 4
                visible: indicator.isActive

                Label {
                    visible: indicator.logInterfaces.length > 0
                    text: qsTr("Total")
                    font.pixelSize: 11
                    color: TmUtils.Colors.textSecondary
                }
                Label {
                    objectName: "totalLabel"
                    visible: indicator.logInterfaces.length > 0
                    text: indicator.formatBytes(indicator.fileLogTotalBytes)
                    font.pixelSize: 11
                    font.bold: true
                    color: TmUtils.Colors.textPrimary
                }
                Item {
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "freeDiskLabel"
                    visible: indicator.logFreeBytes >= 0
                    text: qsTr("Free disk %1").arg(indicator.formatBytes(indicator.logFreeBytes))
                    font.pixelSize: 11
                    color: indicator.logFreeBytes < 524288000 ? TmUtils.Colors.error
                         : indicator.logFreeBytes < 2147483648 ? TmUtils.Colors.warning
                         : TmUtils.Colors.textSecondary
                }
            }

            ColumnLayout {
                objectName: "failureList"
                Layout.fillWidth: true
                spacing: 6
                visible: indicator.hasFailures

                TmControls.ShownRepeater {
                    rows: indicator.failedInterfaces

                    ColumnLayout {
                        id: failedRow

                        required property string modelData

                        Layout.fillWidth: true
                        spacing: 1

                        Label {
                            Layout.fillWidth: true
                            text: failedRow.modelData + " · not recording"
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            font.bold: true
                            color: TmUtils.Colors.error
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            text: indicator.recordingErrors[failedRow.modelData] || ""
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            color: TmUtils.Colors.textSecondary
                            wrapMode: Text.WrapAnywhere
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "backlogList"
                Layout.fillWidth: true
                spacing: 6
                visible: indicator.isBehind

                TmControls.ShownRepeater {
                    rows: indicator.behindInterfaces

                    ColumnLayout {
                        id: behindRow

                        required property string modelData

                        Layout.fillWidth: true
                        spacing: 1

                        Label {
                            Layout.fillWidth: true
                            text: behindRow.modelData + " · falling behind"
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            font.bold: true
                            color: TmUtils.Colors.warning
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            text: qsTr("%1 samples wait to be written; nothing is lost.")
                                  .arg(indicator.recordingBacklog[behindRow.modelData] || 0)
                            font.pixelSize: 10
                            color: TmUtils.Colors.textSecondary
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }

            Label {
                objectName: "emptyHint"
                Layout.fillWidth: true
                visible: indicator.isActive && indicator.logInterfaces.length === 0 && !indicator.hasFailures
                text: "No interface is recording yet."
                font.pixelSize: 11
                color: TmUtils.Colors.textTertiary
            }
        }

        actions: [
            TmControls.TmButton {
                id: newRunButton
                objectName: "newRunButton"
                visible: indicator.isActive
                text: indicator.newRunShortcutText.length > 0
                      ? qsTr("New recording (%1)").arg(indicator.newRunShortcutText)
                      : qsTr("New recording")
                ToolTip.visible: hovered
                ToolTip.delay: 500
                ToolTip.text: qsTr("End this recording so it can be analysed, and carry on in a new one")
                onClicked: {
                    statsPopup.close()
                    indicator.newRunRequested()
                }
            },
            TmControls.TmButton {
                id: startStopButton
                objectName: "startStopButton"
                text: indicator.isActive ? qsTr("Stop recording…") : qsTr("Start recording")
                icon.source: indicator.isActive ? TmUtils.Icons.stopFilled : TmUtils.Icons.record
                icon.color: indicator.isActive ? TmUtils.Colors.textPrimary : TmUtils.Colors.error
                icon.width: 14
                icon.height: 14
                enabled: indicator.isActive || indicator.canStart
                onClicked: {
                    const stopping = indicator.isActive
                    statsPopup.close()
                    if (stopping)
                        indicator.stopRequested()
                    else
                        indicator.startRequested()
                }
            }
        ]
    }
}
