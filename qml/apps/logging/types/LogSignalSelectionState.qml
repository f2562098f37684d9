import QtQuick
import imports.utils 1.0 as TmUtils

// The signals of the open recording and their placement in graph panes, as the views read them;
// with the pure helpers the signal list and the timeline colour and label by. The owner binds the
// fields; views never write them.
QtObject {
    property var signalNames: []
    property var signalUnits: ({})
    property var panes: [[]]
    property var selectedSignals: []
    property int activePaneIndex: 0
    property int maxPanes: 3
    readonly property var seriesPalette: [TmUtils.Colors.green, TmUtils.Colors.blue, TmUtils.Colors.orange,
        TmUtils.Colors.pink, TmUtils.Colors.purple, TmUtils.Colors.accent, TmUtils.Colors.lime, TmUtils.Colors.red]

    function interfaceOf(name) {
        const at = name.indexOf("::")
        return at < 0 ? "" : name.substring(0, at)
    }

    function displayName(name) {
        const at = name.indexOf("::")
        return at < 0 ? name : name.substring(at + 2)
    }

    function unitOf(name) {
        const unit = signalUnits ? signalUnits[name] : undefined
        return unit !== undefined ? unit : ""
    }

    function paneOf(name) {
        for (let i = 0; i < panes.length; ++i) {
            if (panes[i].indexOf(name) >= 0)
                return i
        }
        return -1
    }

    function colorFor(name) {
        const index = selectedSignals.indexOf(name)
        return index < 0 ? "transparent" : seriesPalette[index % seriesPalette.length]
    }
}
