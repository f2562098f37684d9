import QtQuick
import QtQuick.Controls
import Tandemix

// Stand-in root window until the application shell exists: it opens and initialises the core.
ApplicationWindow {
    id: root
    width: 1280
    height: 800
    visible: true
    title: qsTr("Tandemix")
    color: "#121212"

    Component.onCompleted: Backend.tryInitialize()
}
