pragma Singleton
import QtQuick

// Signal values as text, by value kind.
QtObject {
    id: root

    readonly property int kindInteger: 0
    readonly property int kindFloating: 1
    readonly property int kindBoolean: 2
    readonly property int defaultDecimals: 1

    readonly property string _missing: "\u2014"
    readonly property int _maxDecimals: 20

    // Numbers, numeric texts and booleans (1 or 0) count; empty or blank texts and objects do not.
    function _toNumber(v) {
        if (typeof v === "number")
            return v
        if (typeof v === "boolean")
            return v ? 1 : 0
        if (typeof v === "string" && v.trim().length > 0)
            return Number(v)
        return NaN
    }

    // toFixed throws outside 0 to 100 digits; keep every caller's request in a safe range.
    function _decimals(decimals) {
        const d = Number(decimals)
        if (decimals === undefined || decimals === null || typeof decimals === "boolean" || isNaN(d))
            return defaultDecimals
        return Math.min(_maxDecimals, Math.max(0, Math.trunc(d)))
    }

    function value(v, valueKind, decimals) {
        const n = _toNumber(v)
        if (isNaN(n))
            return _missing
        if (valueKind === kindBoolean || valueKind === kindInteger)
            return String(Math.round(n))
        return n.toFixed(_decimals(decimals))
    }

    // The same text without trailing zeros, for axis and range labels.
    function label(v, valueKind, decimals) {
        const text = value(v, valueKind, decimals)
        if (text === _missing)
            return _missing
        return String(Number(text))
    }
}
