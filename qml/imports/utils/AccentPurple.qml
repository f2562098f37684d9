import QtQuick

AccentPreset {
    key: "purple"
    displayName: qsTr("Purple")
    accent: "#9C27B0"
    accentText: "#ffffff"
    accentContainer: "#331039"
    accentContainerText: "#ce93d8"
}
