import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The base of every dialog: the Material dialog on a constant dark rounded panel, dimming the
// window with half-transparent black whatever the theme.
Dialog {
    id: root

    background: Rectangle {
        color: "#262626"
        radius: 20
    }

    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.5)
    }
}
