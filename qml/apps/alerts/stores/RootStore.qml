import QtQuick
import imports.commonstores 1.0 as TmStores

// The alerts area's access to the communication interfaces.
QtObject {
    readonly property var comStatusModel: TmStores.ComInterfacesStore.interfacesModel

    function connectInterface(instanceName) {
        console.log("CONNECT")
        TmStores.ComInterfacesStore.connectInterface(instanceName)
    }

    function disconnectInterface(instanceName) {
        console.log("DISCONNECT")
        TmStores.ComInterfacesStore.disconnectInterface(instanceName)
    }
}
