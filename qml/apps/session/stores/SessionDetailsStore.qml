import QtQuick
import Tandemix
import apps.session

// The session shown in the details view: its name as edited, its interfaces, the selected
// interface tab and the plug-in types that can be added. Owns the configuration store of the
// selected interface and tells it which interface to show after every load.
QtObject {
    id: root

    property ComInterfaceConfigStore comInterfaceConfigStore: ComInterfaceConfigStore {}
    property int viewedSessionId: UiStateManager.viewedSessionId
    property int selectedInterfaceIndex: 0
    property string _pendingSelectInstanceName: ""
    // The session whose name and interfaces are on show: the one loaded last, which stays on show
    // while a session asked for after it waits for the database.
    property int shownSessionId: -1
    property string sessionName: ""
    property bool isLoading: false
    property var comInterfaceNames: []
    readonly property ListModel comInterfacesModel: ListModel {}
    property var comInstanceNames: []
    // True while the interface rows are cleared and appended again; tab bars bound to the model
    // move through several indexes meanwhile, none of them chosen by the user.
    property bool refillingInterfaces: false

    signal interfaceSelectionSettled()

    property Connections sessionDetailsManagerConnections: Connections {
        target: SessionDetailsManager
        function onSessionNotFound(sessionId) {
            console.warn("SessionDetailsStore: session", sessionId, "not found in DB, resetting viewed session")
            root.comInterfaceConfigStore.sessionLoadInFlight = false
            root.isLoading = false
            UiStateManager.viewedSessionId = -1
        }
        function onSessionLoadUnavailable(sessionId) {
            console.warn("SessionDetailsStore: backend not ready when loading session", sessionId,
                         "- keeping viewedSessionId")
            root.comInterfaceConfigStore.sessionLoadInFlight = false
            root.isLoading = false
        }
        function onCurrentSessionChanged() {
            root._applyLoadedSession()
        }
        function onComInstanceNamesChanged() {
            root.comInstanceNames = SessionDetailsManager.comInstanceNames
        }
    }

    property Connections _backendConnections: Connections {
        target: Backend
        function onInitCompleted() {
            root.loadAvailablePluginTypes()
        }
    }

    function loadSession(sessionId) {
        UiStateManager.viewedSessionId = sessionId
        isLoading = true
        comInterfaceConfigStore.sessionLoadInFlight = true
        SessionDetailsManager.loadSession(sessionId)
        comInterfaceConfigStore.sessionLoadInFlight = false
    }

    function _applyLoadedSession() {
        comInterfaceConfigStore.sessionLoadInFlight = false
        const session = SessionDetailsManager.currentSession
        sessionName = session.name
        shownSessionId = session.id
        isLoading = false

        // The manager lists the loaded session's instance names in interface order.
        const loaded = SessionDetailsManager.comInstanceNames
        const names = []
        for (let i = 0; i < loaded.length; ++i)
            names.push(loaded[i])
        const interfaces = names.map(name => ({ "instanceName": name,
                                                 "pluginType": SessionDetailsManager.getInterfaceType(name) }))
        refillingInterfaces = true
        comInterfacesModel.clear()
        for (let i = 0; i < interfaces.length; ++i)
            comInterfacesModel.append(interfaces[i])
        refillingInterfaces = false
        comInstanceNames = names

        let target = 0
        if (_pendingSelectInstanceName !== "") {
            const found = names.indexOf(_pendingSelectInstanceName)
            target = found >= 0 ? found : 0
            _pendingSelectInstanceName = ""
        }
        selectedInterfaceIndex = target
        interfaceSelectionSettled()

        if (interfaces.length > 0)
            comInterfaceConfigStore.loadPluginInstance(viewedSessionId, interfaces[target].pluginType,
                                                       interfaces[target].instanceName)
        else
            comInterfaceConfigStore.reset()
    }

    // Renames the session the name was typed for, also when another one has come on show since.
    function renameSession(sessionId, name) {
        const result = SessionDetailsManager.renameSession(sessionId, name)
        if (!result.isSuccess) {
            console.warn("SessionDetailsStore: Failed to rename session", sessionId, ":", result.message)
            return false
        }
        if (sessionId === shownSessionId)
            sessionName = name
        return true
    }

    function _reload() {
        comInterfaceConfigStore.sessionLoadInFlight = true
        SessionDetailsManager.loadSession(viewedSessionId)
        comInterfaceConfigStore.sessionLoadInFlight = false
    }

    function createComInterface(instanceName, pluginType) {
        // An interface without a type cannot connect, one without a name has no keys or files.
        const name = (instanceName || "").trim()
        if (!pluginType || name === "") {
            console.warn("SessionDetailsStore: refusing interface without type or name:", pluginType, instanceName)
            return { "isSuccess": false, "message": qsTr("An interface needs a type and a name.") }
        }
        const result = SessionDetailsManager.createComInterfaceOf(viewedSessionId, name, pluginType)
        if (result.isSuccess) {
            _pendingSelectInstanceName = name
            _reload()
        }
        return result
    }

    // Removes the interface from the session named (the viewed one when not given): a removal
    // confirmed after another session came on show still removes what the user was asked about,
    // and the session on show is read again only when it lost an interface.
    function removeComInterface(instanceName, sessionId) {
        const session = sessionId === undefined ? viewedSessionId : sessionId
        const result = SessionDetailsManager.removeComInterfaceOf(session, instanceName)
        if (result.isSuccess && session === SessionDetailsManager.currentSession.id)
            _reload()
        return result
    }

    function getInterfaceType(instanceName) {
        for (let i = 0; i < comInterfacesModel.count; ++i) {
            const row = comInterfacesModel.get(i)
            if (row.instanceName === instanceName)
                return row.pluginType
        }
        return ""
    }

    function loadAvailablePluginTypes() {
        const reply = Mediator.sendQuery("com.getAvailablePluginTypes", {})
        if (reply !== undefined && reply !== null)
            comInterfaceNames = reply
    }

    Component.onCompleted: {
        if (Backend.initialized)
            loadAvailablePluginTypes()
    }
}
