import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils

// A divider line between groups of menu entries; a hidden separator takes no room.
MenuSeparator {
    id: root

    property int menuWidth: 210

    height: visible ? implicitHeight : 0

    contentItem: Rectangle {
        implicitWidth: root.menuWidth
        implicitHeight: 1
        color: TmUtils.Colors.divider
    }
}
