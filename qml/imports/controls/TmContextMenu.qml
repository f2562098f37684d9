import QtQuick
import QtQuick.Controls.Material
import QtQuick.Window
import imports.utils 1.0 as TmUtils
import imports.controls

// A flat dark pop-up menu whose width is set by menuWidth, not by its texts. A disabled entry
// with a disabledToolTip says why it is disabled while the pointer rests on it.
Menu {
    id: root

    property int menuWidth: 210
    // The disabled entry under the pointer that has a reason to show, or null.
    readonly property var _hintedItem: {
        if (!entriesHover.hovered)
            return null
        const p = entriesHover.point.position
        for (let i = 0; i < count; ++i) {
            const entry = itemAt(i)
            if (!entry || entry.enabled || !entry.disabledToolTip || !entry.visible)
                continue
            const local = contentItem.mapToItem(entry, p.x, p.y)
            if (entry.contains(local))
                return entry
        }
        return null
    }

    // The list of the style's menu, with a hover handler: a disabled entry takes no pointer, so
    // the list itself sees the pointer resting on it.
    contentItem: ListView {
        implicitHeight: contentHeight
        model: root.contentModel
        interactive: Window.window ? contentHeight + root.topPadding + root.bottomPadding > Window.window.height : false
        clip: true
        currentIndex: root.currentIndex

        ScrollIndicator.vertical: ScrollIndicator {}

        HoverHandler {
            id: entriesHover
        }

        TmToolTip {
            objectName: "disabledEntryToolTip"
            parent: root._hintedItem ? root._hintedItem : root.contentItem
            visible: root._hintedItem !== null
            delay: 500
            text: root._hintedItem ? root._hintedItem.disabledToolTip : ""
        }
    }

    background: Rectangle {
        implicitWidth: root.menuWidth
        color: TmUtils.Colors.surfaceVariant
        border.color: TmUtils.Colors.border
        border.width: 1
        radius: 4
    }
}
