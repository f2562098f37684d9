pragma Singleton
import QtQuick

// The short texts of recorded times: instants (microseconds since the epoch, local time), ranges
// of two instants and durations. Stateless; a number that is not finite reads "—".
QtObject {
    id: root

    readonly property string _dateFormat: "d MMM"
    readonly property string _timeFormat: "HH:mm:ss.zzz"

    // Sub-millisecond digits are cut, never carried into the milliseconds.
    function _toDate(us) {
        return new Date(Math.trunc(us / 1000))
    }

    function instant(us, withDate) {
        if (!Number.isFinite(us))
            return "—"
        const pattern = withDate ? _dateFormat + " " + _timeFormat : _timeFormat
        return Qt.formatDateTime(_toDate(us), pattern)
    }

    function spansDays(startUs, endUs) {
        if (!Number.isFinite(startUs) || !Number.isFinite(endUs))
            return false
        const a = _toDate(startUs)
        const b = _toDate(endUs)
        return a.getFullYear() !== b.getFullYear() || a.getMonth() !== b.getMonth() || a.getDate() !== b.getDate()
    }

    function range(startUs, endUs) {
        if (!Number.isFinite(startUs) || !Number.isFinite(endUs))
            return "—"
        return instant(startUs, true) + "  →  " + instant(endUs, spansDays(startUs, endUs))
    }

    // Rounds half up at the given number of decimals, from the exact stored value.
    function _fixed(value, decimals) {
        const scale = Math.pow(10, decimals)
        return (Math.floor(value * scale + 0.5) / scale).toFixed(decimals)
    }

    function duration(seconds) {
        if (!Number.isFinite(seconds))
            return "—"
        const s = Math.abs(seconds)
        const sign = seconds < 0 ? "-" : ""
        if (s < 1)
            return sign + _fixed(s * 1000, 0) + " ms"
        if (s < 10)
            return sign + _fixed(s, 2) + " s"
        if (s < 60)
            return sign + _fixed(s, 1) + " s"
        if (s < 3600) {
            const m = Math.floor(s / 60)
            return sign + m + " m " + _pad(Math.floor(s - 60 * m)) + " s"
        }
        if (s < 86400) {
            const h = Math.floor(s / 3600)
            return sign + h + " h " + _pad(Math.floor((s - 3600 * h) / 60)) + " m"
        }
        const d = Math.floor(s / 86400)
        return sign + d + " d " + _pad(Math.floor((s - 86400 * d) / 3600)) + " h"
    }

    function durationUs(us) {
        return duration(us / 1000000)
    }

    function _pad(n) {
        return n < 10 ? "0" + n : String(n)
    }
}
