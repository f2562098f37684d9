pragma Singleton
import QtQuick
import Tandemix
import imports.commonstores

// The one shared list of interface states, and connect and disconnect by instance name for the
// views outside the session editor.
QtObject {
    id: root

    property ComInterfacesStateModel interfacesModel: ComInterfacesStateModel {
        id: comInterfacesStateModel
    }
    // The active session's interfaces with their states, whichever session is on view.
    property SessionInterfacesStateModel activeSessionInterfacesModel: SessionInterfacesStateModel {
        sessionId: root._activeSessionId()
    }
    readonly property int connectedCount: interfacesModel ? interfacesModel.connectedCount : 0
    readonly property int totalCount: interfacesModel ? interfacesModel.count : 0

    // The session whose interfaces are live; -1 when the UI state does not name one (or is
    // not available), in which case the loaded session is taken.
    function _activeSessionId() {
        if (typeof UiStateManager === "undefined" || !UiStateManager)
            return -1
        return UiStateManager.activeSessionId
    }

    // Connects the named interface of the active session (of the loaded one when none is named),
    // with its type and configuration: as they stand when it is the session on view, as stored when
    // the user views another.
    function connectInterface(instanceName) {
        const session = SessionDetailsManager.currentSession
        const loadedSessionId = session ? session.id : -1
        const activeSessionId = _activeSessionId()
        const sessionId = activeSessionId > 0 ? activeSessionId : loadedSessionId
        const iface = SessionDetailsManager.interfaceOf(sessionId, instanceName)
        if (!iface.pluginType) {
            console.warn("ComInterfacesStore: No plugin type for", instanceName, "- configure it in the session page first")
            return
        }
        Backend.connect(iface.config, instanceName, iface.pluginType, sessionId)
    }

    function disconnectInterface(instanceName) {
        console.debug("ComInterfacesStore: Disconnecting", instanceName)
        Backend.disConnect(instanceName)
    }

    function anyComInterfacesBusy() {
        return Backend.anyComInterfaceIsBusy
    }

    Component.onCompleted: console.debug("ComInterfacesStore: Initializing...")
}
