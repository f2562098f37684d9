import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils

ComboBox {
    Material.theme: Material.Dark
    Material.primary: TmUtils.Colors.primary
    Material.accent: TmUtils.Colors.accent
    Material.foreground: TmUtils.Colors.textPrimary
    Material.background: TmUtils.Colors.background

    implicitHeight: 42
    implicitWidth: 160
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    font.pixelSize: 14
}
