import QtQuick
import Qt5Compat.GraphicalEffects
import imports.controls 1.0 as TmControls

// A recoloured icon in a circular frame, with the sizes and variants of TmIconButton but no input.
Item {
    id: control

    required property string iconSource
    property real iconSize: 16
    property color iconColor: "#ffffff"
    property bool pressed: false
    property bool hovered: false
    property color iconHoverColor: iconColor
    property color iconPressedColor: iconColor
    property int iconRotation: 0
    property int variant: TmControls.TmIconButton.Variant.Flat

    enum Size {
        Small = 0,
        Medium = 1,
        Large = 2,
        XtraLarge = 3
    }
    property int size: TmControls.TmIconButton.Size.Medium

    property color backgroundColor: "#2A2A2A"
    property color borderColor: "#555555"

    readonly property real buttonSize: {
        switch (size) {
        case TmControls.TmIconButton.Size.Small: return 32
        case TmControls.TmIconButton.Size.Large: return 64
        case TmControls.TmIconButton.Size.XtraLarge: return 128
        default: return 48
        }
    }
    readonly property real calculatedIconSize: {
        switch (size) {
        case TmControls.TmIconButton.Size.Small: return 14
        case TmControls.TmIconButton.Size.Large: return 28
        case TmControls.TmIconButton.Size.XtraLarge: return 64
        default: return iconSize > 0 ? iconSize : 20
        }
    }

    implicitWidth: buttonSize
    implicitHeight: buttonSize

    Rectangle {
        id: backgroundRect

        anchors.fill: parent
        radius: width / 2
        color: control.variant === TmControls.TmIconButton.Variant.Flat
               || control.variant === TmControls.TmIconButton.Variant.Outlined ? "transparent" : control.backgroundColor
        border.width: control.variant === TmControls.TmIconButton.Variant.Outlined
                      || control.variant === TmControls.TmIconButton.Variant.Elevated ? 1 : 0
        border.color: control.borderColor

        layer.enabled: control.variant === TmControls.TmIconButton.Variant.Elevated
        layer.effect: DropShadow {
            horizontalOffset: 3
            verticalOffset: 4
            radius: 16
            samples: 33
            color: "white"
        }

        TmControls.ColoredImage {
            id: icon
            anchors.centerIn: parent
            source: control.iconSource
            width: control.width * 0.6
            height: control.height * 0.6
            rotation: control.iconRotation
            fillMode: Image.PreserveAspectFit
            color: control.pressed ? control.iconPressedColor
                                   : control.hovered ? control.iconHoverColor : control.iconColor
        }
    }
}
