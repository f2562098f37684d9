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
    // The session whose folder fileLogPath is: the one loaded last; -1 before the first load.
    property int folderSessionId: -1
    // Why the folder the user gave last was not taken; empty when it was.
    property string logRootRefusal: ""

    // A folder given for a session no longer on show was refused or could not be stored; the page
    // shows it.
    signal userNotice(string title, string message)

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
        // Before the folder: a folder still being typed for the session shown until now is handed
        // over for that session as the new one comes.
        folderSessionId = SessionDetailsManager.currentSession.id
        fileLogPath = _folderFor(stored)
        if (stored !== "" && Backend.isUsableLogRoot(stored) && fileLogPath !== stored)
            SessionDetailsManager.updateLoggingConfigOf(folderSessionId, _buildConfig())
        _applyCoreLogRoot()
    }

    // In one pass: a name that holds "%2" itself stays as it is.
    function _fill(text, values) {
        return text.replace(/%([12])/g, (marker, digit) => values[digit - 1])
    }

    // A session as a notice names it: by its name, or by its id once it is gone.
    function _sessionLabel(sessionId) {
        const name = Backend.getSessionName(sessionId)
        return name !== "" ? "\"" + name + "\"" : String(sessionId)
    }

    // Only a folder that can hold recordings is taken; an empty text means "no folder of its own",
    // which shows and uses the default folder. The folder goes to the session it was given for
    // (the one on show when the typing began; the one on show when not given), also when another
    // session is on show by the time the typing ends.
    function setLogRoot(path, sessionId) {
        const target = sessionId === undefined ? folderSessionId : sessionId
        const shown = target === folderSessionId
        const folder = Backend.normalizeLogRoot(path)
        const reason = Backend.logRootRefusal(folder)
        if (reason !== "") {
            const refusal = _fill(qsTr("\"%1\" was not taken: %2"), [folder, reason])
            if (shown)
                logRootRefusal = refusal
            else
                userNotice(qsTr("Log Folder Not Taken"),
                           _fill(qsTr("The log folder typed for session %1 was not stored: %2"),
                                 [_sessionLabel(target), refusal]))
            return
        }
        if (shown) {
            logRootRefusal = ""
            fileLogPath = folder !== "" ? folder : Backend.defaultLogPath()
        }
        if (target > 0) {
            const stored = SessionDetailsManager.updateLoggingConfigOf(target, { "filePath": folder })
            if (!stored.isSuccess && !shown)
                userNotice(qsTr("Log Folder Not Saved"),
                           _fill(qsTr("The log folder typed for session %1 was not saved: %2"),
                                 [_sessionLabel(target), stored.message]))
        }
        // Only the active session's folder is the core's.
        const activeId = UiStateManager.activeSessionId
        if (activeId > 0 ? target === activeId : shown)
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
