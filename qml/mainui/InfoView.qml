import QtQuick

// The empty view that takes the splash screen's place when the core failed to initialise.
Rectangle {
    anchors.fill: parent
    color: "#121212"
}
