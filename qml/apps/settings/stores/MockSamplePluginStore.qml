pragma Singleton
import QtQuick

// In-memory values of the sample plug-in settings page.
QtObject {
    property bool enabled: true
    property int sampleRate: 100
    readonly property int sampleRateMin: 10
    readonly property int sampleRateMax: 1000
    property string displayMode: "Compact"
    readonly property var displayModeOptions: ["Compact", "Detailed", "Verbose"]

    function setEnabled(value) { enabled = value }
    function setSampleRate(value) { sampleRate = value }
    function setDisplayMode(value) { displayMode = value }
}
