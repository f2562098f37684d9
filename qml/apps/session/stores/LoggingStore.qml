import QtQuick
import Tandemix

// The recording switch and state, and the recording folder of the viewed session. Only the
// active session and its folder reach the core: viewing another session shows and stores its
// folder but neither redirects nor refiles the active session's recordings.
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
    // Why the folder the user gave last was not taken; empty when it was.
    property string logRootRefusal: ""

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

    // The folder a stored text stands for: the text normalised when it names an absolute folder,
    // else (none stored, or a text kept from before folders were checked) the default folder.
    function _folderFor(stored) {
        return stored && Backend.isUsableLogRoot(stored) ? Backend.normalizeLogRoot(stored)
                                                          : Backend.defaultLogPath()
    }

    // The active session and its folder (its stored one, else the default): its interfaces are the
    // ones recorded. Without an active session, the folder of the session on show.
    function _applyCoreLogRoot() {
        const activeId = UiStateManager.activeSessionId
        const folder = activeId > 0 ? _folderFor(Backend.storedLogRoot(activeId)) : fileLogPath
        Backend.setRecordingSessionId(activeId)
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
        logRootRefusal = ""
        fileLogPath = _folderFor(stored)
        if (stored !== "" && Backend.isUsableLogRoot(stored) && fileLogPath !== stored)
            SessionDetailsManager.updateLoggingConfig(_buildConfig())
        _applyCoreLogRoot()
    }

    // Only a folder that can hold recordings is taken; an empty text means "no folder of its own",
    // which shows and uses the default folder.
    function setLogRoot(path) {
        const folder = Backend.normalizeLogRoot(path)
        const reason = Backend.logRootRefusal(folder)
        if (reason !== "") {
            // In one pass: a folder name that holds "%2" itself stays as it is.
            const values = [folder, reason]
            logRootRefusal = qsTr("\"%1\" was not taken: %2").replace(/%([12])/g, (marker, digit) => values[digit - 1])
            return
        }
        logRootRefusal = ""
        fileLogPath = folder !== "" ? folder : Backend.defaultLogPath()
        SessionDetailsManager.updateLoggingConfig({ "filePath": folder })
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
