pragma Singleton
import QtQuick

// Whether the raw console window is shown, and which interface it should pick when it shows.
QtObject {
    id: root

    property bool visible: false
    property string targetInterfaceName: ""

    function openTargeted(instanceName) {
        targetInterfaceName = instanceName
        visible = true
    }

    function openUntargeted() {
        visible = true
    }

    function close() {
        visible = false
    }
}
