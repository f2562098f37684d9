pragma Singleton
import QtQuick
import imports.utils 1.0

// Numbers that several views must agree on, and how each interface state is shown.
QtObject {
    id: root

    readonly property int sessionsPageId: 1
    readonly property int dashboardPageId: 2
    readonly property int loggingPageId: 3
    readonly property int alertPageId: 4
    readonly property int settingsPageId: 5
    readonly property int userPageId: 100

    readonly property int mobileBreakpoint: 650
    readonly property int tabletBreakpoint: 1050
    readonly property int desktopBreakpoint: 1900
    readonly property int navCollapseBreakpoint: 600
    readonly property int navTextHideBreakpoint: 1200
    readonly property int leftPanelWidth: 200
    // The least window size at which every page lays its controls out whole, the status bar's
    // indicators included; in a smaller window the view scrolls (it fits a 1024 x 768 screen).
    readonly property int leastWindowWidth: 1000
    readonly property int leastWindowHeight: 700

    readonly property var comStateColors: {
        let colors = {}
        colors[Enums.Connected] = "green"
        colors[Enums.DisConnected] = "gray"
        colors[Enums.Connecting] = "lightblue"
        colors[Enums.ConnectError] = "red"
        colors[Enums.DisConnecting] = "blue"
        colors[Enums.NotReceivingData] = "yellow"
        colors[Enums.ConnectionLost] = "red"
        colors[Enums.WaitingForData] = "lightblue"
        colors[Enums.Reconnecting] = "orange"
        return colors
    }

    readonly property var stateTexts: {
        let texts = {}
        texts[Enums.Connected] = "Connected"
        texts[Enums.DisConnected] = "Disconnected"
        texts[Enums.Connecting] = "Connecting"
        texts[Enums.ConnectError] = "Connection failed..."
        texts[Enums.DisConnecting] = "Disconnecting"
        texts[Enums.NotReceivingData] = "Not receiving data!"
        texts[Enums.ConnectionLost] = "Connection lost!"
        texts[Enums.WaitingForData] = "Waiting for data..."
        texts[Enums.Reconnecting] = "Reconnecting..."
        return texts
    }

    function getComStateColor(state) {
        return comStateColors[state]
    }

    function getComStateText(state) {
        return stateTexts[state]
    }
}
