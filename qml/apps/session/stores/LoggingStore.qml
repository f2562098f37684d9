import QtQuick
import Tandemix

// The recording switch and state, and the recording folder of the viewed session. Only the
// active session's folder reaches the core: viewing another session shows and stores its folder
// but does not redirect the active session's recordings.
QtObject {
    id: root

    readonly property bool loggingEnabled: Backend.loggingEnabled
    readonly property int recordingState: Backend.recordingState
    readonly property string loggingStatus: {
        switch (recordingState) {
        case Enums.RecordingState.AwaitingData: return qsTr("Waiting for data")
        case Enums.RecordingState.Recording: return qsTr("Recording")
        case Enums.RecordingState.Degraded: return qsTr("Recording · some interfaces failed")
        case Enums.RecordingState.NothingWritten: return qsTr("Recording failed")
        default: return qsTr("Idle")
        }
    }
    property string fileLogPath: ""

    property Connections _uiStateConnections: Connections {
        target: UiStateManager
        function onActiveSessionIdChanged() {
            root._applyCoreLogRoot()
        }
    }

    property Connections _backendConnections: Connections {
        target: Backend
        function onInitCompleted() {
            root._applyCoreLogRoot()
        }
    }

    function _buildConfig() {
        return { "filePath": fileLogPath }
    }

    function _loadedSessionIsActive() {
        return SessionDetailsManager.currentSession.id > 0
                && SessionDetailsManager.currentSession.id === UiStateManager.activeSessionId
    }

    // The folder of the active session (its stored one, else the default); without an active
    // session, the folder of the session on show.
    function _applyCoreLogRoot() {
        const activeId = UiStateManager.activeSessionId
        let folder = fileLogPath
        if (activeId > 0) {
            const stored = Backend.storedLogRoot(activeId)
            folder = stored ? Backend.normalizeLogRoot(stored) : Backend.defaultLogPath()
        }
        Backend.setLogRoot(folder)
    }

    function setLoggingEnabled(enabled) {
        Backend.loggingEnabled = enabled
    }

    function loadFromSession() {
        const config = SessionDetailsManager.getLoggingConfig()
        if (!config)
            return
        const stored = (typeof config.filePath === "string") ? config.filePath : ""
        fileLogPath = stored !== "" ? Backend.normalizeLogRoot(stored) : Backend.defaultLogPath()
        if (stored !== "" && fileLogPath !== stored)
            SessionDetailsManager.updateLoggingConfig(_buildConfig())
        _applyCoreLogRoot()
    }

    function setLogRoot(path) {
        fileLogPath = Backend.normalizeLogRoot(path)
        SessionDetailsManager.updateLoggingConfig(_buildConfig())
        if (_loadedSessionIsActive() || UiStateManager.activeSessionId <= 0)
            _applyCoreLogRoot()
    }

    Component.onCompleted: {
        // A session may have been loaded already while the page was being completed.
        if (fileLogPath === "") {
            fileLogPath = Backend.defaultLogPath()
            _applyCoreLogRoot()
        }
    }
}
