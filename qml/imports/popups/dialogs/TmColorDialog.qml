import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// Picks an opaque colour on the program's dialog panel, dimming the window behind it: a field of
// saturation and brightness beside a hue strip, the theme's colours to pick at once, and the colour
// as #rrggbb text to type. It opens on selectedColor; selectedColor follows the colour on show and
// holds the chosen colour when the dialog is accepted, and the colour it opened on when rejected.
TmDialog {
    id: root

    property color selectedColor: "#ffffff"
    // The colour in hue, saturation and brightness, each 0 to 1: the hue of a grey stays where it
    // was, so that moving into the grey corner and out again does not lose it.
    property real _hue: 0
    property real _saturation: 0
    property real _brightness: 1
    property color _openedColor: "#ffffff"
    readonly property var presetColors: TmUtils.ThemeManager.accentPresets.map(preset => String(preset.accent))
                                        .concat([TmUtils.Colors.background, TmUtils.Colors.surfaceVariant,
                                                 TmUtils.Colors.gray, TmUtils.Colors.white])

    // #rrggbb in lower case.
    function colorText(color) {
        const hex = (value) => ("0" + Math.round(value * 255).toString(16)).slice(-2)
        return "#" + hex(color.r) + hex(color.g) + hex(color.b)
    }

    // Shows a colour given as a colour or as text.
    function _show(color) {
        const shown = Qt.color(colorText(typeof color === "string" ? Qt.color(color) : color))
        if (shown.hsvHue >= 0)
            _hue = shown.hsvHue
        _saturation = shown.hsvSaturation
        _brightness = shown.hsvValue
        _take(shown)
    }

    function _pick(hue, saturation, brightness) {
        _hue = Math.min(1, Math.max(0, hue))
        _saturation = Math.min(1, Math.max(0, saturation))
        _brightness = Math.min(1, Math.max(0, brightness))
        _take(Qt.hsva(_hue, _saturation, _brightness, 1))
    }

    // The colour on show is whole #rrggbb: exactly the colour that is stored from it.
    function _take(color) {
        selectedColor = Qt.color(colorText(color))
        hexField.text = colorText(selectedColor)
        hexField.refused = false
    }

    // OK takes the text on show first: a colour typed without Return is the one chosen, and a text
    // that is no colour keeps the dialog open with the reason beside it, the text as it was typed.
    function _acceptShown() {
        if (hexField.text !== colorText(selectedColor))
            _takeText(hexField.text)
        if (!hexField.refused)
            accept()
    }

    // "#3fa", "3fa", "#33ffaa" and "33ffaa" are taken; anything else leaves the colour as it was.
    function _takeText(text) {
        const typed = text.trim().replace(/^#/, "")
        if (!/^([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/.test(typed)) {
            hexField.refused = true
            return
        }
        const digits = typed.length === 3 ? typed.replace(/(.)/g, "$1$1") : typed
        _show("#" + digits.toLowerCase())
    }

    Material.theme: Material.Dark
    modal: true
    focus: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    closePolicy: Popup.CloseOnEscape
    standardButtons: Dialog.Cancel
    // The picker is 280 px of shades beside a 24 px hue strip; in a small window it narrows and
    // lowers to the room the window leaves, and the rest scrolls.
    width: Math.min(320 + leftPadding + rightPadding, roomWidth)
    padding: roomWidth < 400 ? TmUtils.Sizing.spacingMedium : 24

    // OK checks the typed text before the dialog closes, which a standard OK button, closing at
    // once, cannot do.
    footer: TmDialogButtonBox {
        Button {
            objectName: "colorDialogOkButton"
            text: qsTr("OK")
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
            onClicked: root._acceptShown()
        }
    }

    onAboutToShow: {
        _openedColor = Qt.color(colorText(selectedColor))
        _show(_openedColor)
    }
    onRejected: selectedColor = _openedColor

    contentItem: TmDialogBody {
        id: body

        ColumnLayout {
            width: parent.width
            spacing: TmUtils.Sizing.spacingLarge

            RowLayout {
                Layout.fillWidth: true
                spacing: TmUtils.Sizing.spacingLarge

                // Saturation grows to the right, brightness upwards, over the pure colour of the hue.
                Rectangle {
                    id: shadeField

                    objectName: "colorDialogShadeField"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 280
                    Layout.preferredHeight: Math.min(180, body.availableHeight)
                    radius: TmUtils.Sizing.radiusSmall
                    color: Qt.hsva(root._hue, 1, 1, 1)

                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "#ffffffff" }
                            GradientStop { position: 1; color: "#00ffffff" }
                        }
                    }
                    Rectangle {
                        anchors.fill: parent
                        radius: parent.radius
                        gradient: Gradient {
                            GradientStop { position: 0; color: "#00000000" }
                            GradientStop { position: 1; color: "#ff000000" }
                        }
                    }
                    Rectangle {
                        objectName: "colorDialogShadeMark"
                        x: root._saturation * shadeField.width - width / 2
                        y: (1 - root._brightness) * shadeField.height - height / 2
                        width: 14
                        height: 14
                        radius: 7
                        color: "transparent"
                        border.width: 2
                        border.color: root._brightness > 0.5 && root._saturation < 0.5 ? "#000000" : "#ffffff"
                    }
                    MouseArea {
                        anchors.fill: parent
                        preventStealing: true
                        function pickAt(mouse) {
                            root._pick(root._hue, mouse.x / width, 1 - mouse.y / height)
                        }
                        onPressed: (mouse) => pickAt(mouse)
                        onPositionChanged: (mouse) => pickAt(mouse)
                    }
                }

                // The hues from red at the top round to red at the bottom.
                Rectangle {
                    id: hueStrip

                    objectName: "colorDialogHueStrip"
                    Layout.preferredWidth: 24
                    Layout.preferredHeight: shadeField.Layout.preferredHeight
                    radius: TmUtils.Sizing.radiusSmall
                    gradient: Gradient {
                        GradientStop { position: 0 / 6; color: "#ff0000" }
                        GradientStop { position: 1 / 6; color: "#ffff00" }
                        GradientStop { position: 2 / 6; color: "#00ff00" }
                        GradientStop { position: 3 / 6; color: "#00ffff" }
                        GradientStop { position: 4 / 6; color: "#0000ff" }
                        GradientStop { position: 5 / 6; color: "#ff00ff" }
                        GradientStop { position: 6 / 6; color: "#ff0000" }
                    }
                    Rectangle {
                        x: -3
                        y: root._hue * hueStrip.height - height / 2
                        width: hueStrip.width + 6
                        height: 6
                        radius: 3
                        color: "transparent"
                        border.width: 2
                        border.color: "#ffffff"
                    }
                    MouseArea {
                        anchors.fill: parent
                        preventStealing: true
                        function pickAt(mouse) {
                            root._pick(mouse.y / height, root._saturation, root._brightness)
                        }
                        onPressed: (mouse) => pickAt(mouse)
                        onPositionChanged: (mouse) => pickAt(mouse)
                    }
                }
            }

            // The theme's colours, one click each.
            Flow {
                Layout.fillWidth: true
                spacing: 6

                Repeater {
                    model: root.presetColors

                    Rectangle {
                        required property string modelData

                        objectName: "colorDialogPreset_" + modelData
                        width: 24
                        height: 24
                        radius: 4
                        color: modelData
                        border.width: 1
                        border.color: Qt.colorEqual(root.selectedColor, modelData) ? TmUtils.Colors.accent
                                                                                   : TmUtils.Colors.outline

                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root._show(parent.modelData)
                        }
                    }
                }
            }

            RowLayout {
                spacing: TmUtils.Sizing.spacingMedium

                // The colour it opened on beside the colour on show.
                Row {
                    Rectangle {
                        objectName: "colorDialogOpenedColor"
                        width: 36
                        height: 36
                        color: root._openedColor
                        border.width: 1
                        border.color: TmUtils.Colors.outline
                    }
                    Rectangle {
                        objectName: "colorDialogPreview"
                        width: 36
                        height: 36
                        color: root.selectedColor
                        border.width: 1
                        border.color: TmUtils.Colors.outline
                    }
                }

                TmControls.TmTextField {
                    id: hexField

                    property bool refused: false

                    objectName: "colorDialogHexField"
                    Layout.preferredWidth: 120
                    font.family: TmUtils.Fonts.mono
                    maximumLength: 9
                    onTextEdited: refused = false
                    onEditingFinished: root._takeText(text)
                    // Return takes the typed colour; it does not close the dialog.
                    Keys.onReturnPressed: root._takeText(text)
                    Keys.onEnterPressed: root._takeText(text)
                }
            }

            // Under the field, wrapped to the width of the picker: the reason never widens the dialog.
            Label {
                objectName: "colorDialogHexRefusal"
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                visible: hexField.refused
                text: qsTr("Type six hexadecimal digits, such as #1e88e5")
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 12
                color: TmUtils.Colors.error
            }
        }
    }
}
