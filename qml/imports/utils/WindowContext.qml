pragma Singleton
import QtQuick

// The size the main view is laid out at (the window's, or the least layout size where the window
// is smaller and the view scrolls), and the zen-mode state.
QtObject {
    id: root

    property real windowWidth: 1200
    property real windowHeight: 800
    property bool zenMode: false
    property bool zenFullScreen: false

    function updateDimensions(width, height) {
        windowWidth = width
        windowHeight = height
    }

    function updateWidth(width) {
        windowWidth = width
    }

    function updateHeight(height) {
        windowHeight = height
    }

    // zenFullScreen is set first, so a watcher of zenMode already sees the new value.
    function enterZen(fullScreen) {
        zenFullScreen = fullScreen === true
        zenMode = true
    }

    // zenMode is cleared first, so a watcher of zenMode still sees whether it was full screen.
    function exitZen() {
        zenMode = false
        zenFullScreen = false
    }

    function toggleZen(fullScreen) {
        if (zenMode)
            exitZen()
        else
            enterZen(fullScreen)
    }
}
