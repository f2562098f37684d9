import QtQuick
import Qt.labs.settings

// The canvas background (a colour or a picture), one choice for the whole application, kept
// in the settings across runs.
QtObject {
    id: root

    readonly property string modeColor: "color"
    readonly property string modeImage: "image"
    readonly property string mode: settings.mode
    readonly property string color: settings.color
    readonly property url imageSource: settings.imageSource

    property Settings _settings: Settings {
        id: settings

        category: "dashboard/background"
        property string mode: "color"
        property string color: ""
        property url imageSource
    }

    // Qt's colour name: #rrggbb, or #aarrggbb for a colour that is not fully opaque.
    function setColor(color) {
        const c = Qt.color(color)
        settings.color = c.a < 1 ? _argbName(c) : _rgbName(c)
        settings.mode = modeColor
    }

    function setImage(source) {
        settings.imageSource = source
        settings.mode = modeImage
    }

    function reset() {
        settings.color = ""
        settings.mode = modeColor
    }

    function _hex2(v) {
        const s = Math.round(v * 255).toString(16)
        return s.length < 2 ? "0" + s : s
    }

    function _rgbName(c) {
        return "#" + _hex2(c.r) + _hex2(c.g) + _hex2(c.b)
    }

    function _argbName(c) {
        return "#" + _hex2(c.a) + _hex2(c.r) + _hex2(c.g) + _hex2(c.b)
    }
}
