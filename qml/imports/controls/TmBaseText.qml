import QtQuick
import imports.controls 1.0 as TmControls
import imports.utils 1.0 as TmUtils

// Themed text that shows its full content in a tooltip while it is cut short and hovered.
Text {
    id: root

    property string tooltipText: text
    property bool showTooltip: truncated
    property alias tooltip: tooltip
    property alias hovered: _hoverHandler.hovered

    color: TmUtils.Colors.textPrimary
    font.family: TmUtils.Fonts.regular

    HoverHandler {
        id: _hoverHandler
        enabled: root.showTooltip
    }

    TmControls.TmToolTip {
        id: tooltip
        visible: _hoverHandler.hovered && root.truncated
        text: root.tooltipText
        delay: 300
    }
}
