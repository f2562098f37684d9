import QtQuick
import Qt5Compat.GraphicalEffects
import imports.controls 1.0 as TmControls

// A recoloured icon in a circular frame that reacts to hover and press and emits clicked().
Item {
    id: control

    required property string iconSource
    property string tooltipText: ""
    property real iconSize: 16
    property color iconColor: "#ffffff"
    property color iconHoverColor: "#00FF85"
    property color iconPressedColor: "#00CC6A"
    property int iconRotation: 0
    property bool checked: false
    property bool hovered: false
    readonly property bool pressed: buttonArea.pressed
    property bool isCheckable: false

    signal clicked()

    enum Variant {
        Flat = 0,
        Outlined = 1,
        Filled = 2,
        Elevated = 3
    }
    property int variant: TmIconButton.Variant.Flat

    enum Size {
        Small = 0,
        Medium = 1,
        Large = 2,
        XtraLarge = 3
    }
    property int size: TmIconButton.Size.Medium

    property color backgroundColor: "#2A2A2A"
    property color backgroundHoverColor: "#3A3A3A"
    property color backgroundPressedColor: "#1A1A1A"
    property color borderColor: "#555555"
    property color borderHoverColor: "#00FF85"
    property color borderPressedColor: "#00CC6A"

    readonly property real buttonSize: {
        switch (size) {
        case TmIconButton.Size.Small: return 32
        case TmIconButton.Size.Large: return 64
        case TmIconButton.Size.XtraLarge: return 128
        default: return 48
        }
    }
    readonly property real calculatedIconSize: {
        switch (size) {
        case TmIconButton.Size.Small: return 14
        case TmIconButton.Size.Large: return 28
        case TmIconButton.Size.XtraLarge: return 64
        default: return iconSize > 0 ? iconSize : 20
        }
    }

    implicitWidth: buttonSize
    implicitHeight: buttonSize

    Rectangle {
        id: backgroundRect

        anchors.fill: parent
        radius: width / 2
        color: {
            if (control.variant === TmIconButton.Variant.Flat)
                return "transparent"
            if (control.pressed)
                return control.backgroundPressedColor
            if (control.hovered)
                return control.backgroundHoverColor
            if (control.variant === TmIconButton.Variant.Outlined)
                return "transparent"
            return control.backgroundColor
        }
        border.width: control.variant === TmIconButton.Variant.Outlined
                      || control.variant === TmIconButton.Variant.Elevated ? 1 : 0
        border.color: control.pressed ? control.borderPressedColor
                                      : control.hovered ? control.borderHoverColor : control.borderColor

        layer.enabled: control.variant === TmIconButton.Variant.Elevated
        layer.effect: DropShadow {
            horizontalOffset: 3
            verticalOffset: 4
            radius: 16
            samples: 33
            color: "white"
        }

        Behavior on color {
            ColorAnimation { duration: 150 }
        }
        Behavior on border.color {
            ColorAnimation { duration: 150 }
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

    // Made the first time it is to show: most buttons are never hovered, and a tooltip is a popup
    // with a text, a background and transitions.
    Loader {
        anchors.fill: parent
        active: control.hovered && control.tooltipText.length > 0 || item !== null

        sourceComponent: Item {
            TmControls.TmToolTip {
                text: control.tooltipText
                visible: control.hovered && control.tooltipText.length > 0
                delay: 1000
                timeout: 4000
            }
        }
    }

    MouseArea {
        id: buttonArea

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor

        onContainsMouseChanged: control.hovered = containsMouse
        onClicked: {
            if (control.checked)
                return
            // A handler of clicked() may remove the delegate that holds this button, and the ids
            // go with it at once (the item itself only later): what follows the signal is decided
            // before it and reaches the button through a reference of its own.
            const button = control
            const checksItself = control.isCheckable
            button.clicked()
            if (checksItself)
                button.checked = true
        }
    }

    PropertyAnimation {
        id: pressAnimation
        target: control
        property: "scale"
        to: 0.95
        duration: 100
        running: buttonArea.pressed
    }

    PropertyAnimation {
        id: releaseAnimation
        target: control
        property: "scale"
        to: 1
        duration: 100
        running: !buttonArea.pressed
    }
}
