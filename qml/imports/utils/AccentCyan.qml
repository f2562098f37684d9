import QtQuick

AccentPreset {
    key: "cyan"
    displayName: qsTr("Cyan")
    accent: "#00BCD4"
    accentText: "#000000"
    accentContainer: "#004d57"
    accentContainerText: "#4dd0e1"
}
