import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import Tandemix
import LogAnalysis
import apps.logging
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The analysis page of a recording: the one place that opens or closes the active log data source.
// It opens the selected recording's archive folder (or the selected external folder), explains why
// when there is nothing to open, and otherwise shows the recording's range and the view window
// above the timeline. Pane and signal edits of the timeline pass through unchanged to the owner.
Item {
    id: root

    required property LogRunState logRunState
    required property LogSignalSelectionState signalState

    readonly property var _dataSource: LogAnalysisManager.activeLogDataSource
    // While the recording's files are being converted its archive folder holds only those converted so
    // far: it is opened once the conversion ends, with every interface in it.
    readonly property string openablePath: logRunState.runId === "external" ? logRunState.externalUrl
                                           : _converting ? "" : logRunState.archivePath
    readonly property real viewStartUs: timeline.viewStartUs
    readonly property real viewEndUs: timeline.viewEndUs

    signal paneActivated(int index)
    signal paneAddRequested(int belowIndex)
    signal paneRemoveRequested(int index)
    signal signalDroppedOnPane(int index, string name)
    signal signalRemoveRequested(string name)
    signal archiveRetryRequested()

    readonly property var _recs: logRunState.artifacts && logRunState.artifacts.recordings
                                 ? logRunState.artifacts.recordings : []
    readonly property var _failedRecs: _recs.filter(rec => rec.failed === true && rec.archived !== true)
    readonly property bool _anyArchived: _recs.some(rec => rec.archived === true)
    // A conversion runs and files of this recording wait for it (neither converted nor failed).
    readonly property bool _converting: Backend.archiving && _recs.some(rec => rec.archived !== true && rec.failed !== true)
    // The archive files the run's details list: the conversion of a file that ends while the same
    // folder stays open adds one, and the folder is opened again to take it in.
    readonly property string _archiveFiles: logRunState.runId !== "external" && logRunState.artifacts
                                            && logRunState.artifacts.archive
                                            ? logRunState.artifacts.archive.map(file => file.name).join("\n") : ""
    readonly property real _recordedBytes: logRunState.artifacts && logRunState.artifacts.recordedBytes !== undefined
                                           ? Number(logRunState.artifacts.recordedBytes) : 0

    // Opens issued by this panel whose outcome has not arrived yet; outcomes come in the order asked.
    property int _opensPending: 0
    property bool _inOpenCall: false
    // The selection (run id, openable path and archive files) that was last opened or closed for;
    // at first that of no selection, which has nothing to close.
    property string _handledSelection: "\n\n"
    // Why the newest open failed, shown in place of the timeline; empty while it did not.
    property string _openFailure: ""
    readonly property var _unreadableFiles: _dataSource && _dataSource.unreadableFiles ? _dataSource.unreadableFiles : []
    readonly property string _selectionKey: logRunState.runId + "\n" + openablePath + "\n" + _archiveFiles
    readonly property bool _opening: _dataSource !== null && _dataSource.opening === true
    readonly property real _openProgress: _opening && _dataSource.openProgress !== undefined ? _dataSource.openProgress : 0
    // What the source holds while an open is on its way is the data opened before, not the selection's:
    // it is not shown until the open ends.
    readonly property var _shownSource: _opening ? null : _dataSource

    function runSelected() {
        _handledSelection = _selectionKey
        _openFailure = ""
        if (openablePath !== "") {
            _inOpenCall = true
            const accepted = LogAnalysisManager.openParquetDirectory(openablePath)
            _inOpenCall = false
            if (accepted)
                ++_opensPending
            return
        }
        LogAnalysisManager.close()
    }

    function focusOnRange(t0Us, t1Us) {
        const margin = Math.max(50000, 0.2 * (t1Us - t0Us))
        timeline.pushFocus(t0Us - margin, t1Us + margin)
    }

    // A selection that changed without a pick in the sidebar (the page's default selection, the
    // conversion of the selected recording finishing, a reload of the store that lists more archive
    // files) is opened once here.
    function _followSelection() {
        if (_selectionKey !== _handledSelection)
            runSelected()
    }

    on_SelectionKeyChanged: Qt.callLater(_followSelection)

    function _emptyText() {
        if (logRunState.unread)
            return qsTr("This recording cannot be read yet: the database is in use by another program.\nIt opens as soon as the database answers.")
        if (logRunState.status === 0)
            return qsTr("This recording is still in progress.\nIts archive is built when logging stops.")
        if (_recs.length === 0)
            return qsTr("No recording files found.\nThey may have been moved or deleted.")
        if (_anyArchived && !_converting)
            return qsTr("This recording was archived, but its archive cannot be opened.\nThe Parquet files may have been moved or deleted.")
        if (Backend.archiving)
            return qsTr("Archiving now.\n%1 recorded on disk; this view opens as soon as the conversion finishes.")
                    .arg(TmUtils.ByteFormat.bytes(_recordedBytes))
        if (_failedRecs.length > 0)
            return qsTr("This recording could not be converted for analysis.\n%1\n\nThe recording is unharmed and still on disk.")
                    .arg(_failedRecs.map(rec => rec.name + ": " + rec.failReason).join("\n"))
        return qsTr("Not archived yet.\n%1 recorded on disk; conversion runs in the background once logging stops.")
                .arg(TmUtils.ByteFormat.bytes(_recordedBytes))
    }

    Connections {
        target: LogAnalysisManager

        function onOpened() {
            console.debug("LogAnalysisManager- opened emitted")
            if (root._opensPending > 0)
                --root._opensPending
            root._openFailure = ""
            timeline.resetToSession()
        }
        function onOpenFailed(reason) {
            console.warn("LogRunAnalysisPanel: could not open session: " + reason)
            // The source keeps whatever it held before; when the newest open asked for fails, that
            // would be another recording's data under this selection, so the source is closed.
            if (root._inOpenCall) {
                root._openFailure = reason
                LogAnalysisManager.close()
                return
            }
            if (root._opensPending === 0)
                return
            --root._opensPending
            if (root._opensPending === 0) {
                root._openFailure = reason
                LogAnalysisManager.close()
            }
        }
        // A source that goes away (or is replaced) answers none of its pending opens.
        function onActiveLogDataSourceChanged() {
            root._opensPending = 0
        }
    }

    Component.onCompleted: {
        if (_dataSource && _dataSource.simulatedLatencyMs !== undefined)
            _dataSource.simulatedLatencyMs = 0
        Qt.callLater(_followSelection)
    }

    ColumnLayout {
        id: emptyState

        objectName: "emptyState"
        visible: root.openablePath === ""
        anchors.centerIn: parent
        width: parent.width * 0.7
        spacing: 16

        Text {
            objectName: "emptyText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: 14
            color: TmUtils.Colors.textSecondary
            text: root._emptyText()
        }

        TmControls.TmButton {
            objectName: "convertButton"
            Layout.alignment: Qt.AlignHCenter
            visible: root.logRunState.status !== 0 && root._recs.length > 0 && !root._anyArchived && !Backend.archiving
            text: root._failedRecs.length > 0 ? qsTr("Retry conversion") : qsTr("Convert now")
            onClicked: root.archiveRetryRequested()
        }
    }

    ColumnLayout {
        id: content

        objectName: "content"
        visible: root.openablePath !== ""
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        // The headers give up width before the column does: at their full length they made the column
        // wider than a narrow window leaves it, and the card ran under the events column.
        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            Text {
                objectName: "rangeHeader"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                elide: Text.ElideRight
                font.pixelSize: 12
                color: TmUtils.Colors.textSecondary
                text: root._shownSource
                      ? LogTimeFormat.range(root._shownSource.rangeStartUs, root._shownSource.rangeEndUs) + "   ·   "
                        + LogTimeFormat.durationUs(root._shownSource.rangeEndUs - root._shownSource.rangeStartUs)
                        + "   ·   " + root.signalState.signalNames.length + " signals"
                      : ""
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                objectName: "windowHeader"
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                elide: Text.ElideRight
                font.pixelSize: 12
                color: TmUtils.Colors.textTertiary
                text: root._shownSource
                      ? "window  " + LogTimeFormat.instant(root.viewStartUs,
                                                          LogTimeFormat.spansDays(root._shownSource.rangeStartUs,
                                                                                  root.viewStartUs))
                        + "  ·  " + LogTimeFormat.durationUs(root.viewEndUs - root.viewStartUs) + " wide"
                      : ""
            }
        }

        // Every left-out file stays readable: past a few lines the list scrolls.
        Flickable {
            id: unreadableList

            objectName: "unreadableList"
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, unreadableNotice.font.pixelSize * 6)
            visible: root._unreadableFiles.length > 0 && !root._opening
            clip: true
            contentWidth: width
            contentHeight: unreadableNotice.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: TmControls.TmListScrollBar {
                id: unreadableBar

                objectName: "unreadableScrollBar"
            }

            Text {
                id: unreadableNotice

                objectName: "unreadableNotice"
                // Clear of the bar whether it shows or not: were the lines rewrapped as it comes and
                // goes, they could call it back.
                width: unreadableList.width - unreadableBar.width
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: TmUtils.Colors.warning
                text: (root._unreadableFiles.length === 1 ? qsTr("1 file cannot be read and is left out:")
                                                          : qsTr("%1 files cannot be read and are left out:")
                                                            .arg(root._unreadableFiles.length))
                      + "\n" + root._unreadableFiles.join("\n")
            }
        }

        Rectangle {
            objectName: "timelineCard"
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: TmUtils.Colors.surface
            border.width: 1
            border.color: TmUtils.Colors.border
            radius: 8

            // It wraps inside the card: on one line it is wider than a narrow window leaves the card.
            Text {
                objectName: "plotPlaceholder"
                anchors.centerIn: parent
                width: parent.width - 24
                visible: root.signalState.selectedSignals.length === 0 && root._openFailure === "" && !root._opening
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Select one or more signals to plot.")
                color: TmUtils.Colors.textTertiary
                font.family: TmUtils.Fonts.jetBrainsMono
                font.bold: true
                font.pixelSize: 24
            }

            Text {
                objectName: "openFailureText"
                anchors.centerIn: parent
                width: parent.width * 0.7
                visible: root._openFailure !== ""
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: TmUtils.Colors.textSecondary
                text: qsTr("This data cannot be opened for analysis.\n%1").arg(root._openFailure)
            }

            // An open on its way: how far it has come, and a way to stop it.
            Column {
                objectName: "openProgress"
                anchors.centerIn: parent
                z: 1
                spacing: 10
                visible: root._opening

                Text {
                    objectName: "openProgressText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: TmUtils.Colors.textSecondary
                    text: qsTr("Opening… %1 %").arg(Math.round(100 * root._openProgress))
                }
                ProgressBar {
                    objectName: "openProgressBar"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 240
                    from: 0
                    to: 1
                    value: root._openProgress
                }
                TmControls.TmButton {
                    objectName: "cancelOpenButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("Cancel")
                    onClicked: root._dataSource.cancelOpen()
                }
            }

            LogTimelinePanel {
                id: timeline

                objectName: "timeline"
                anchors.fill: parent
                anchors.margins: 12
                visible: root.signalState.selectedSignals.length > 0 && root._openFailure === "" && !root._opening
                source: root._dataSource
                panes: root.signalState.panes
                activePaneIndex: root.signalState.activePaneIndex
                maxPanes: root.signalState.maxPanes
                seriesPalette: root.signalState.seriesPalette
                onPaneActivated: index => root.paneActivated(index)
                onPaneAddRequested: belowIndex => root.paneAddRequested(belowIndex)
                onPaneRemoveRequested: index => root.paneRemoveRequested(index)
                onSignalDroppedOnPane: (index, name) => root.signalDroppedOnPane(index, name)
                onSignalRemoveRequested: name => root.signalRemoveRequested(name)
            }
        }
    }
}
