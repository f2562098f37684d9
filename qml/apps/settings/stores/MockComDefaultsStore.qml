pragma Singleton
import QtQuick

// In-memory values of the COM Defaults preview page.
QtObject {
    property int defaultBaudRate: 115200
    readonly property var baudRateOptions: [9600, 19200, 38400, 57600, 115200, 230400, 460800]
    property int defaultTimeoutMs: 1000
    readonly property int timeoutMin: 100
    readonly property int timeoutMax: 10000
    property bool autoReconnect: true
    property int reconnectDelayMs: 2000

    function setDefaultBaudRate(value) { defaultBaudRate = value }
    function setDefaultTimeoutMs(value) { defaultTimeoutMs = value }
    function setAutoReconnect(value) { autoReconnect = value }
    function setReconnectDelayMs(value) { reconnectDelayMs = value }
}
