import QtQuick
import Tandemix

// The recording facts of the core as the status bar reads them, set freely by a test.
QtObject {
    property bool loggingEnabled: false
    property bool anyComInterfaceIsBusy: false
    property bool archiving: false
    property var fileLogStats: ({})
    property real fileLogTotalBytes: 0
    property real logFreeBytes: -1
    property var recordingErrors: ({})
    property var recordingBacklog: ({})
    property int recordingState: Enums.Idle
    property var runStartTime: new Date(NaN)
    property int newRuns: 0

    function startNewRun() {
        ++newRuns
    }
}
