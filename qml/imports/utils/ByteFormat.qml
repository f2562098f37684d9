pragma Singleton
import QtQuick

// Byte sizes with binary units and locale-formatted whole counts.
QtObject {
    id: root

    readonly property string _missing: "\u2014"

    // Numbers and numeric texts count; anything else (booleans, empty or blank texts, objects) does not.
    function _toNumber(n) {
        if (typeof n === "number")
            return n
        if (typeof n === "string" && n.trim().length > 0)
            return Number(n)
        return NaN
    }

    function bytes(n) {
        const v = _toNumber(n)
        if (isNaN(v))
            return _missing
        if (v < 1024)
            return String(v) + " B"
        if (v < 1024 * 1024)
            return (v / 1024).toFixed(1) + " KB"
        if (v < 1024 * 1024 * 1024)
            return (v / 1024 / 1024).toFixed(1) + " MB"
        return (v / 1024 / 1024 / 1024).toFixed(2) + " GB"
    }

    function count(n) {
        const v = _toNumber(n)
        if (isNaN(v))
            return _missing
        return v.toLocaleString(Qt.locale(), "f", 0)
    }
}
