import QtQuick

AccentPreset {
    key: "amber"
    displayName: qsTr("Amber")
    accent: "#FFC107"
    accentText: "#000000"
    accentContainer: "#4a3800"
    accentContainerText: "#ffe082"
}
