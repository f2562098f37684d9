pragma Singleton
import QtQuick

// Holds the current theme and accent preset. The application pushes the saved accent key in;
// nothing here is persisted.
QtObject {
    id: root

    property var currentTheme: darkTheme

    function setTheme(name) {
        if (name === "dark")
            currentTheme = darkTheme
        else if (name === "light")
            currentTheme = lightTheme
    }

    property var darkTheme: ThemeDark {}
    property var lightTheme: ThemeLight {}

    property var _cyan: AccentCyan {}
    property var _indigo: AccentIndigo {}
    property var _teal: AccentTeal {}
    property var _green: AccentGreen {}
    property var _amber: AccentAmber {}
    property var _orange: AccentOrange {}
    property var _red: AccentRed {}
    property var _purple: AccentPurple {}

    readonly property var accentPresets: [_cyan, _indigo, _teal, _green, _amber, _orange, _red, _purple]

    property var currentAccent: _cyan

    // Answers whether a preset with exactly this key exists; an unknown key keeps the current accent.
    function setAccentByKey(key) {
        for (let i = 0; i < accentPresets.length; ++i) {
            if (accentPresets[i].key === key) {
                currentAccent = accentPresets[i]
                return true
            }
        }
        return false
    }
}
