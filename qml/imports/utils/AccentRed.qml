import QtQuick

AccentPreset {
    key: "red"
    displayName: qsTr("Red")
    accent: "#F44336"
    accentText: "#ffffff"
    accentContainer: "#4a1210"
    accentContainerText: "#ef9a9a"
}
