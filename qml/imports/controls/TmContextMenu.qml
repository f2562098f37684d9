import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils

// A flat dark pop-up menu whose width is set by menuWidth, not by its texts.
Menu {
    id: root

    property int menuWidth: 210

    background: Rectangle {
        implicitWidth: root.menuWidth
        color: TmUtils.Colors.surfaceVariant
        border.color: TmUtils.Colors.border
        border.width: 1
        radius: 4
    }
}
