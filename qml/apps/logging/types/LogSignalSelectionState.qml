import QtQuick
import imports.utils 1.0 as TmUtils

// The plain state of the signal picker: the open recording's names and units and the plotted panes,
// with the helpers the signal list draws by.
QtObject {
    property var signalNames: []
    property var signalUnits: ({})
    property var panes: []
    property var selectedSignals: []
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
