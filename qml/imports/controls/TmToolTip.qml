import QtQuick
import QtQuick.Templates as T
import imports.utils 1.0 as TmUtils

// The themed tooltip: monospaced text on the container colour, centred above its parent item.
T.ToolTip {
    id: control

    x: parent ? (parent.width - implicitWidth) / 2 : 0
    y: -implicitHeight - 3

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)

    margins: TmUtils.Sizing.marginSmall
    leftPadding: TmUtils.Sizing.spacingMedium
    rightPadding: TmUtils.Sizing.spacingMedium
    topPadding: TmUtils.Sizing.spacingSmall
    bottomPadding: TmUtils.Sizing.spacingSmall

    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent | T.Popup.CloseOnReleaseOutsideParent

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: TmUtils.Colors.textPrimary
        font.pixelSize: TmUtils.Sizing.fontSizeSmall
        font.family: TmUtils.Fonts.jetBrainsMono
    }

    background: Rectangle {
        radius: TmUtils.Sizing.radiusXSmall
        color: TmUtils.Colors.surfaceContainer
        border.width: 1
        border.color: TmUtils.Colors.gray
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 500; easing.type: Easing.OutQuad }
    }

    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 500; easing.type: Easing.InQuad }
    }
}
