import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils

// One entry of a TmContextMenu; a hidden entry takes no room.
MenuItem {
    id: root

    property int menuWidth: 210
    // Why the entry is disabled; the menu shows it while the pointer rests on the disabled entry.
    property string disabledToolTip: ""

    implicitWidth: root.menuWidth
    implicitHeight: 32
    height: visible ? implicitHeight : 0
    // No entry is checkable. The style's check indicator, hidden but present, would animate its
    // colours whenever the entry is enabled or disabled, and a running animation renders the
    // window frame after frame even while the menu is closed.
    indicator: null

    contentItem: Text {
        text: root.text
        leftPadding: 12
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 12
        color: root.enabled ? TmUtils.Colors.textPrimary : TmUtils.Colors.textDisabled
    }

    background: Rectangle {
        color: root.highlighted ? Qt.lighter(TmUtils.Colors.surfaceVariant) : "transparent"

        Rectangle {
            anchors.left: parent.left
            width: 3
            height: parent.height
            visible: root.highlighted
            color: TmUtils.Colors.accent
        }
    }
}
