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

    // The whole number nearest to the value, halfway up.
    function _nearest(value) {
        return Math.floor(value + 0.5)
    }

    // Every form shows the value nearest to the exact duration at the precision it writes (halfway
    // goes up), so one duration reads the same in every view: 143.97 s is 2 m 24 s wherever it is
    // shown. The two-unit forms round the whole duration to the smaller unit before splitting it,
    // so the larger unit carries (3599.7 s reads 1 h 00 m, never 59 m 60 s).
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
        const secs = _nearest(s)
        if (secs < 3600)
            return sign + Math.floor(secs / 60) + " m " + _pad(secs % 60) + " s"
        const mins = _nearest(s / 60)
        if (mins < 1440)
            return sign + Math.floor(mins / 60) + " h " + _pad(mins % 60) + " m"
        const hours = _nearest(s / 3600)
        return sign + Math.floor(hours / 24) + " d " + _pad(hours % 24) + " h"
    }

    function durationUs(us) {
        return duration(us / 1000000)
    }

    // A duration known to the whole second only (two stored instants of whole seconds): no fraction
    // is written that the value does not have, 5 s rather than 5.00 s; from a minute on it reads as
    // duration() writes it.
    function wholeSeconds(seconds) {
        if (!Number.isFinite(seconds))
            return "—"
        const s = Math.abs(seconds)
        if (s >= 60)
            return duration(seconds)
        return (seconds < 0 ? "-" : "") + _nearest(s) + " s"
    }

    function _pad(n) {
        return n < 10 ? "0" + n : String(n)
    }
}
