import QtQuick

AccentPreset {
    key: "indigo"
    displayName: qsTr("Indigo")
    accent: "#3F51B5"
    accentText: "#ffffff"
    accentContainer: "#1a1c2e"
    accentContainerText: "#c5cae9"
}
