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

    function connectInterface(instanceName) {
        const pluginType = SessionDetailsManager.getInterfaceType(instanceName)
        if (!pluginType) {
            console.warn("ComInterfacesStore: No plugin type for", instanceName, "- configure it in the session page first")
            return
        }
        const session = SessionDetailsManager.currentSession
        const loadedSessionId = session ? session.id : -1
        const activeSessionId = _activeSessionId()
        // The type and configuration come from the loaded session; they may only drive the live
        // instance when that session is the active one.
        if (activeSessionId > 0 && activeSessionId !== loadedSessionId) {
            console.warn("ComInterfacesStore: Not connecting", instanceName, "- the loaded session",
                         loadedSessionId, "is not the active session", activeSessionId)
            return
        }
        const config = SessionDetailsManager.getInterfaceConfig(instanceName)
        Backend.connect(config, instanceName, pluginType, loadedSessionId)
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
