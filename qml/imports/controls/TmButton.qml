import QtQuick
import QtQuick.Controls.Material

// The push button: Material button at the system's size, with an optional pair of custom colours.
Button {
    id: root

    property color customBackground
    property color customForeground
    property bool useCustomColors: true

    implicitHeight: 40
    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
    font.pixelSize: 13

    Material.theme: Material.Dark
    Material.background: customBackground.valid && useCustomColors ? customBackground : undefined
    Material.foreground: customForeground.valid && useCustomColors ? customForeground : undefined
}
