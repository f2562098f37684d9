import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// A frame for modal dialogs: a dark translucent rounded panel in the window's overlay with a veil
// over the rest of the window. Content, position and size come from its user.
Popup {
    id: popup

    parent: Overlay.overlay
    modal: true
    focus: true

    Overlay.modal: Rectangle {
        color: "#80000000"
    }

    background: Rectangle {
        implicitWidth: 600
        implicitHeight: 400
        color: "#CC000000"
        radius: 12
    }
}
