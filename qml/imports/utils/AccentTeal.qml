import QtQuick

AccentPreset {
    key: "teal"
    displayName: qsTr("Teal")
    accent: "#009688"
    accentText: "#ffffff"
    accentContainer: "#00332e"
    accentContainerText: "#80cbc4"
}
