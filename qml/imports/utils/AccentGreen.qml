import QtQuick

AccentPreset {
    key: "green"
    displayName: qsTr("Green")
    accent: "#4CAF50"
    accentText: "#000000"
    accentContainer: "#1b3a1d"
    accentContainerText: "#a5d6a7"
}
