import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils

TabBar {
    Material.theme: Material.Dark
    Material.primary: TmUtils.Colors.primary
    Material.accent: TmUtils.Colors.accent
    Material.foreground: TmUtils.Colors.textPrimary
    Material.background: TmUtils.Colors.surfaceContainer
}
