import QtQuick

// The signals chosen for plotting, in up to maxPanes panes of up to maxSignalsPerPane names. A name
// stands in at most one pane. `panes` is never changed in place: every change assigns a copy.
QtObject {
    id: root

    property var signalNames: []
    property var panes: [[]]
    property int activePaneIndex: 0
    readonly property int maxPanes: 3
    readonly property int maxSignalsPerPane: 6
    readonly property var selectedSignals: {
        let all = []
        for (let i = 0; i < panes.length; ++i)
            all = all.concat(panes[i])
        return all
    }

    function _clonePanes() {
        return panes.map(pane => pane.slice())
    }

    function paneOf(name) {
        for (let i = 0; i < panes.length; ++i) {
            if (panes[i].indexOf(name) >= 0)
                return i
        }
        return -1
    }

    function paneIsFull(index) {
        return index < 0 || index >= panes.length || panes[index].length >= maxSignalsPerPane
    }

    function addSignal(paneIndex, name) {
        if (paneIsFull(paneIndex) || paneOf(name) >= 0)
            return
        const copy = _clonePanes()
        copy[paneIndex].push(name)
        panes = copy
    }

    function removeSignal(name) {
        const index = paneOf(name)
        if (index < 0)
            return
        const copy = _clonePanes()
        copy[index] = copy[index].filter(n => n !== name)
        panes = copy
    }

    function toggleSignal(name, wanted) {
        if (wanted)
            addSignal(activePaneIndex, name)
        else
            removeSignal(name)
    }

    function addPane() {
        if (panes.length >= maxPanes)
            return
        const copy = _clonePanes()
        copy.push([])
        panes = copy
        activePaneIndex = copy.length - 1
    }

    function removePane(index) {
        if (panes.length <= 1 || index < 0 || index >= panes.length)
            return
        const copy = _clonePanes()
        copy.splice(index, 1)
        panes = copy
        activePaneIndex = Math.min(activePaneIndex, copy.length - 1)
    }

    function clear() {
        panes = [[]]
        activePaneIndex = 0
    }
}
