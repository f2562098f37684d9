import QtQuick
import Tandemix
import imports.commonstores 1.0 as TmStores

// The one way from the status bar into the core: mirrors of the few recording values it shows,
// and the connect, disconnect, start, stop and new-recording requests with their guards.
QtObject {
    id: root

    // The core objects behind the store; tests hand in stand-ins.
    property QtObject backend: Backend
    property QtObject sessionDetails: SessionDetailsManager
    property QtObject interfaces: TmStores.ComInterfacesStore

    // The active session's interfaces: a session the user only views has no say in the bar.
    readonly property var comStatusModel: interfaces ? interfaces.activeSessionInterfacesModel : null
    readonly property bool loggingEnabled: backend ? backend.loggingEnabled : false
    // A session is loaded (the manager holds an empty one, id -1, until then): the sessions page
    // loads it and puts the active session and its folder in force with it, and the core refuses a
    // recording before.
    readonly property bool canStartLogging: !!sessionDetails && !!sessionDetails.currentSession
                                            && sessionDetails.currentSession.id > 0
    readonly property int recordingInterfaceCount: backend && backend.fileLogStats ? Object.keys(backend.fileLogStats).length : 0
    readonly property real recordedBytes: backend ? backend.fileLogTotalBytes : 0

    function connectInterface(instanceName) {
        console.debug("CONNECT")
        interfaces.connectInterface(instanceName)
    }

    function disconnectInterface(instanceName) {
        console.debug("DISCONNECT")
        interfaces.disconnectInterface(instanceName)
    }

    function startLogging() {
        if (canStartLogging)
            backend.loggingEnabled = true
    }

    function stopLogging() {
        backend.loggingEnabled = false
    }

    function startNewRun() {
        if (loggingEnabled)
            backend.startNewRun()
    }
}
