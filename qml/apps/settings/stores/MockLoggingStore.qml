pragma Singleton
import QtQuick

// In-memory values of the Logging preview page.
QtObject {
    property int flushIntervalSeconds: 5
    readonly property int flushIntervalMin: 1
    readonly property int flushIntervalMax: 60

    function setFlushIntervalSeconds(value) { flushIntervalSeconds = value }
}
