import QtQuick
import QtTest
import imports.utils 1.0 as TmUtils

TestCase {
    name: "Formats"

    function test_bytes_data() {
        return [
            { tag: "0", n: 0, text: "0 B" },
            { tag: "512", n: 512, text: "512 B" },
            { tag: "1023", n: 1023, text: "1023 B" },
            { tag: "1024", n: 1024, text: "1.0 KB" },
            { tag: "1536", n: 1536, text: "1.5 KB" },
            { tag: "1 MiB", n: 1048576, text: "1.0 MB" },
            { tag: "1 GiB", n: 1073741824, text: "1.00 GB" },
            { tag: "1 TiB", n: 1099511627776, text: "1024.00 GB" },
            { tag: "negative", n: -5, text: "-5 B" },
            { tag: "numeric text", n: "2048", text: "2.0 KB" },
            { tag: "undefined", n: undefined, text: "\u2014" },
            { tag: "null", n: null, text: "\u2014" },
            { tag: "NaN", n: NaN, text: "\u2014" },
            { tag: "word", n: "abc", text: "\u2014" },
            { tag: "empty text", n: "", text: "\u2014" },
            { tag: "blank text", n: "  ", text: "\u2014" },
            { tag: "true", n: true, text: "\u2014" },
            { tag: "false", n: false, text: "\u2014" },
            { tag: "object", n: ({}), text: "\u2014" },
        ]
    }

    function test_bytes(data) {
        compare(TmUtils.ByteFormat.bytes(data.n), data.text)
    }

    function test_count_data() {
        const locale = Qt.locale()
        return [
            { tag: "0", n: 0, text: "0" },
            { tag: "2.6", n: 2.6, text: "3" },
            { tag: "grouped", n: 1234567, text: Number(1234567).toLocaleString(locale, "f", 0) },
            { tag: "undefined", n: undefined, text: "\u2014" },
            { tag: "empty text", n: "", text: "\u2014" },
            { tag: "true", n: true, text: "\u2014" },
        ]
    }

    function test_count(data) {
        compare(TmUtils.ByteFormat.count(data.n), data.text)
    }

    function test_value_data() {
        const f = TmUtils.ValueFormat
        return [
            { tag: "floating default", v: 3.14159, kind: f.kindFloating, decimals: undefined, text: "3.1", label: "3.1" },
            { tag: "floating 3", v: 3.14159, kind: f.kindFloating, decimals: 3, text: "3.142", label: "3.142" },
            { tag: "floating trailing zeros", v: 2, kind: f.kindFloating, decimals: 2, text: "2.00", label: "2" },
            { tag: "floating half", v: 2.5, kind: f.kindFloating, decimals: 2, text: "2.50", label: "2.5" },
            { tag: "negative zero", v: -0.01, kind: f.kindFloating, decimals: 1, text: "-0.0", label: "0" },
            { tag: "integer", v: 3.14159, kind: f.kindInteger, decimals: undefined, text: "3", label: "3" },
            { tag: "integer half up", v: 2.5, kind: f.kindInteger, decimals: undefined, text: "3", label: "3" },
            { tag: "integer negative half", v: -2.5, kind: f.kindInteger, decimals: undefined, text: "-2", label: "-2" },
            { tag: "boolean true", v: true, kind: f.kindBoolean, decimals: undefined, text: "1", label: "1" },
            { tag: "boolean false", v: false, kind: f.kindBoolean, decimals: undefined, text: "0", label: "0" },
            { tag: "unknown kind", v: 1.25, kind: 7, decimals: undefined, text: "1.3", label: "1.3" },
            { tag: "numeric text", v: "4.5", kind: f.kindFloating, decimals: 0, text: "5", label: "5" },
            { tag: "NaN", v: NaN, kind: f.kindFloating, decimals: undefined, text: "\u2014", label: "\u2014" },
            { tag: "undefined", v: undefined, kind: f.kindFloating, decimals: undefined, text: "\u2014", label: "\u2014" },
            { tag: "null", v: null, kind: f.kindInteger, decimals: undefined, text: "\u2014", label: "\u2014" },
            { tag: "empty text", v: "", kind: f.kindFloating, decimals: undefined, text: "\u2014", label: "\u2014" },
            { tag: "negative decimals", v: 1.25, kind: f.kindFloating, decimals: -3, text: "1", label: "1" },
            { tag: "huge decimals", v: 0.5, kind: f.kindFloating, decimals: 500, text: "0.50000000000000000000", label: "0.5" },
            { tag: "fractional decimals", v: 1.23456, kind: f.kindFloating, decimals: 2.7, text: "1.23", label: "1.23" },
            { tag: "text decimals", v: 1.23456, kind: f.kindFloating, decimals: "x", text: "1.2", label: "1.2" },
            { tag: "NaN decimals", v: 1.23456, kind: f.kindFloating, decimals: NaN, text: "1.2", label: "1.2" },
        ]
    }

    function test_value(data) {
        compare(TmUtils.ValueFormat.value(data.v, data.kind, data.decimals), data.text)
        compare(TmUtils.ValueFormat.label(data.v, data.kind, data.decimals), data.label)
    }

    function test_kindNumbers() {
        compare(TmUtils.ValueFormat.kindInteger, 0)
        compare(TmUtils.ValueFormat.kindFloating, 1)
        compare(TmUtils.ValueFormat.kindBoolean, 2)
    }

    function test_toLocalPath_data() {
        return [
            { tag: "escaped blank", url: "file:///home/u/My%20Logs", path: "/home/u/My Logs" },
            { tag: "host", url: "file://host/share", path: "/host/share" },
            { tag: "four slashes", url: "file:////srv/x", path: "/srv/x" },
            { tag: "plain path", url: "/var/log", path: "/var/log" },
            { tag: "url value", url: Qt.resolvedUrl("file:///tmp/a%23b"), path: "/tmp/a#b" },
        ]
    }

    function test_toLocalPath(data) {
        compare(TmUtils.FileUrl.toLocalPath(data.url), data.path)
    }
}
