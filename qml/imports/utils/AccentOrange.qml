import QtQuick

AccentPreset {
    key: "orange"
    displayName: qsTr("Orange")
    accent: "#FF9800"
    accentText: "#000000"
    accentContainer: "#4a2a00"
    accentContainerText: "#ffcc80"
}
