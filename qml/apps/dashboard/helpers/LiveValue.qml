pragma Singleton
import QtQuick
import imports.utils 1.0 as TmUtils

// How the dashboard widgets write and draw the value of a bound signal. Its manager (a
// SingleSignalManager, or null while the widget has no binding) says whether the signal is still
// listed, whether a value of it has arrived and whether its interface is connected: a signal that
// is gone reads "Signal unavailable", one without a value an em dash, and a value whose interface
// is not connected is the last one it sent, drawn dimmed.
QtObject {
    readonly property string unavailableText: qsTr("Signal unavailable")
    readonly property string noValueText: "\u2014"
    readonly property real staleOpacity: 0.45

    // The signal is listed and a value of it has arrived.
    function hasValue(manager) {
        return manager !== null && manager.isLive && manager.hasValue
    }

    // The value shown is not a live one: no value, or its interface is not connected.
    function isStale(manager) {
        return manager !== null && !(hasValue(manager) && manager.isConnected)
    }

    // Opacity of a widget's value while it is stale.
    function opacity(manager) {
        return isStale(manager) ? staleOpacity : 1
    }

    // The value as text: formatted by ValueFormat.value when there is one.
    function text(manager, v, valueKind, decimals) {
        if (manager === null)
            return "--"
        if (!manager.isLive)
            return unavailableText
        if (!manager.hasValue)
            return noValueText
        return TmUtils.ValueFormat.value(v, valueKind, decimals)
    }
}
