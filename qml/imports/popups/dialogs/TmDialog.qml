import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils

// The base of every dialog: the Material dialog on a constant dark rounded panel, dimming the
// window with half-transparent black whatever the theme. Its buttons, links and fields take the
// theme's accent, and its title and button row stand on the panel itself, so no band of another
// colour shows square corners under the rounded ones.
Dialog {
    id: root

    // The room the window leaves a dialog (its parent, the window's overlay): 16 px from its sides
    // and 32 px from its top and bottom, so that a dialog fits whole even in the window's least
    // size. A dialog keeps within it and scrolls what does not fit (TmDialogBody).
    readonly property real roomWidth: parent ? parent.width - 32 : Number.POSITIVE_INFINITY
    readonly property real roomHeight: parent ? parent.height - 64 : Number.POSITIVE_INFINITY

    height: Math.min(implicitHeight, roomHeight)
    Material.accent: TmUtils.Colors.accent

    background: Rectangle {
        color: "#262626"
        radius: 20
    }

    header: Label {
        text: root.title
        visible: root.title !== ""
        textFormat: Text.PlainText
        elide: Label.ElideRight
        padding: 24
        bottomPadding: 0
        font.bold: true
        font.pixelSize: 16
    }

    footer: TmDialogButtonBox {
        visible: count > 0
    }

    Overlay.modal: Rectangle {
        color: TmUtils.Colors.dialogDim
    }
}
