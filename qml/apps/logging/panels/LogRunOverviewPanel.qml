import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tandemix
import apps.logging
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The OVERVIEW of one recording: name and status, its interval (counted live while it records), the
// session, device and log folder, its files with a conversion button, and its logged events.
ColumnLayout {
    id: root

    required property LogRunState logRunState

    signal openFolderRequested(string path)
    signal archiveRetryRequested()

    property real _nowSecs: Date.now() / 1000
    readonly property var _recordings: (logRunState.artifacts && logRunState.artifacts.recordings)
                                       ? logRunState.artifacts.recordings : []
    // The first and the last sample time over the converted files only, in microseconds: what
    // reached the archive. Both NaN while no file is converted.
    readonly property var _archivedSamples: {
        let first = NaN
        let last = NaN
        for (const rec of _recordings) {
            if (rec.archived !== true || rec.lastTUs === undefined || rec.lastTUs === null)
                continue
            last = isNaN(last) ? rec.lastTUs : Math.max(last, rec.lastTUs)
            if (rec.firstTUs !== undefined && rec.firstTUs !== null)
                first = isNaN(first) ? rec.firstTUs : Math.min(first, rec.firstTUs)
        }
        return { "firstUs": first, "lastUs": last }
    }
    readonly property real _lastSampleSecs: _archivedSamples.lastUs / 1000000
    // The span of the archived samples, as ANALYSIS shows it; NaN while no file is converted.
    readonly property real _archivedSpanUs: _archivedSamples.lastUs - _archivedSamples.firstUs
    // The stored start and end of a run are whole seconds: a length taken from them is written in
    // whole seconds, and the span of the archived samples is shown instead wherever there is one.
    readonly property string _intervalText: {
        const start = logRunState.startTime
        const end = logRunState.endTime
        if (start === undefined || start === null)
            return ""
        const startText = _formatInstant(start)
        if (end === undefined || end === null) {
            if (logRunState.status === 0)
                return startText + " — recording · " + LogTimeFormat.wholeSeconds(Math.floor(_nowSecs) - start)
            if (logRunState.status === 3) {
                if (!isNaN(_archivedSpanUs))
                    return startText + " — interrupted · " + LogTimeFormat.durationUs(_archivedSpanUs) + " captured"
                if (isNaN(_lastSampleSecs))
                    return startText + " — interrupted"
                return startText + " — interrupted · ~" + LogTimeFormat.wholeSeconds(Math.floor(_lastSampleSecs) - start)
                        + " captured"
            }
            return startText + " — ongoing"
        }
        const length = isNaN(_archivedSpanUs) ? LogTimeFormat.wholeSeconds(end - start)
                                              : LogTimeFormat.durationUs(_archivedSpanUs)
        return startText + " — " + _formatInstant(end) + " · " + length
    }

    function _formatInstant(secs) {
        return Qt.formatDateTime(new Date(secs * 1000), "yyyy-MM-dd hh:mm")
    }

    function _statusText(status) {
        switch (status) {
        case 0: return "Active"
        case 1: return "Paused"
        case 2: return "Completed"
        case 3: return "Interrupted"
        default: return "Unknown"
        }
    }

    function _statusColor(status) {
        switch (status) {
        case 0: return TmUtils.Colors.success
        case 1: return TmUtils.Colors.warning
        case 2: return TmUtils.Colors.info
        case 3: return TmUtils.Colors.error
        default: return TmUtils.Colors.divider
        }
    }

    spacing: 16

    Timer {
        objectName: "clock"
        interval: 1000
        repeat: true
        triggeredOnStart: true
        running: root.logRunState.status === 0
        onTriggered: root._nowSecs = Date.now() / 1000
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        Label {
            objectName: "runName"
            Layout.fillWidth: true
            text: TmUtils.NameFormat.line(root.logRunState.name)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 18
            font.bold: true
            color: TmUtils.Colors.textPrimary
        }

        Rectangle {
            objectName: "statusPill"
            visible: !root.logRunState.unread
            implicitWidth: statusLabel.implicitWidth + 16
            implicitHeight: 24
            radius: 12
            color: root._statusColor(root.logRunState.status)

            Label {
                id: statusLabel

                objectName: "pillLabel"
                anchors.centerIn: parent
                text: root._statusText(root.logRunState.status)
                font.pixelSize: 11
                font.bold: true
                color: "white"
            }
        }
    }

    Label {
        objectName: "intervalLine"
        Layout.fillWidth: true
        text: root.logRunState.unread
              ? qsTr("This recording cannot be read yet: the database is in use by another program. It fills in "
                     + "as soon as the database answers.")
              : root._intervalText
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: TmUtils.Colors.textSecondary
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: TmUtils.Colors.border
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 2
        columnSpacing: 16
        rowSpacing: 8

        Label {
            text: "Session"
            font.pixelSize: 12
            color: TmUtils.Colors.textSecondary
        }
        Label {
            objectName: "sessionValue"
            Layout.fillWidth: true
            text: TmUtils.NameFormat.line(root.logRunState.parentSessionName)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 12
            font.bold: true
            color: TmUtils.Colors.textPrimary
        }

        Label {
            text: "Device"
            font.pixelSize: 12
            color: TmUtils.Colors.textSecondary
        }
        Label {
            objectName: "deviceValue"
            Layout.fillWidth: true
            text: root.logRunState.measurement
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 12
            font.bold: true
            color: TmUtils.Colors.textPrimary
        }

        Label {
            objectName: "locationCaption"
            visible: locationRow.path.length > 0
            text: "Location"
            font.pixelSize: 12
            color: TmUtils.Colors.textSecondary
        }
        RowLayout {
            id: locationRow

            readonly property string path: (root.logRunState.artifacts && root.logRunState.artifacts.logRoot)
                                           ? root.logRunState.artifacts.logRoot : ""

            objectName: "locationRow"
            Layout.fillWidth: true
            visible: path.length > 0
            spacing: 6

            Label {
                objectName: "locationPath"
                Layout.fillWidth: true
                text: locationRow.path
                textFormat: Text.PlainText
                elide: Text.ElideLeft
                font.pixelSize: 12
                font.bold: true
                color: TmUtils.Colors.textPrimary
            }

            TmControls.TmIconButton {
                objectName: "locationButton"
                iconSource: TmUtils.Icons.folder
                iconSize: 14
                iconColor: TmUtils.Colors.textSecondary
                tooltipText: qsTr("Open folder")
                onClicked: root.openFolderRequested(locationRow.path)
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: TmUtils.Colors.border
    }

    Label {
        text: "Artifacts"
        font.pixelSize: 14
        font.bold: true
        color: TmUtils.Colors.textPrimary
    }

    LogRunFileList {
        objectName: "fileList"
        Layout.fillWidth: true
        artifacts: root.logRunState.artifacts
        unread: root.logRunState.unread
        onOpenFolderRequested: path => root.openFolderRequested(path)
    }

    TmControls.TmButton {
        id: conversionButton

        readonly property var recs: root._recordings
        readonly property bool _hasUnconverted: recs.some(rec => rec.archived !== true)
        readonly property bool _hasFailed: recs.some(rec => rec.failed === true && rec.archived !== true)

        objectName: "conversionButton"
        Layout.alignment: Qt.AlignLeft
        visible: root.logRunState.status !== 0 && _hasUnconverted && !Backend.archiving
        text: _hasFailed ? qsTr("Retry conversion") : qsTr("Convert now")
        onClicked: root.archiveRetryRequested()
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: TmUtils.Colors.border
    }

    Label {
        text: "Events"
        font.pixelSize: 14
        font.bold: true
        color: TmUtils.Colors.textPrimary
    }

    LogRunEventList {
        objectName: "eventList"
        Layout.fillWidth: true
        events: root.logRunState.events
        unread: root.logRunState.unread
    }

    Item {
        Layout.fillWidth: true
        Layout.fillHeight: true
    }
}
