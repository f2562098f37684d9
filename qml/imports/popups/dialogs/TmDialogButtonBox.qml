import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The button row of a dialog: the Material button box without its own band, so the buttons stand
// on the dialog's rounded panel. Its buttons show their text in the dialog's accent.
DialogButtonBox {
    id: root

    background: Item {
        implicitHeight: root.Material.dialogButtonBoxHeight
    }
}
