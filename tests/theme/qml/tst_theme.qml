import QtQuick
import QtTest
import imports.utils 1.0 as TmUtils

TestCase {
    id: testCase
    name: "Theme"

    function cleanup() {
        TmUtils.ThemeManager.setAccentByKey("cyan")
        TmUtils.ThemeManager.setTheme("dark")
    }

    function test_startState() {
        compare(TmUtils.ThemeManager.currentAccent.key, "cyan")
        compare(TmUtils.ThemeManager.currentTheme.background, "#181818")
        compare(TmUtils.Colors.accent, Qt.color("#00BCD4"))
        compare(TmUtils.Colors.accentText, Qt.color("#000000"))
        const keys = TmUtils.ThemeManager.accentPresets.map(p => p.key)
        compare(keys, ["cyan", "indigo", "teal", "green", "amber", "orange", "red", "purple"])
    }

    function test_accentByKey_data() {
        return [
            { tag: "teal", key: "teal", ok: true, accent: "#009688", accentText: "#ffffff", container: "#00332e", containerText: "#80cbc4" },
            { tag: "red", key: "red", ok: true, accent: "#F44336", accentText: "#ffffff", container: "#4a1210", containerText: "#ef9a9a" },
            { tag: "amber", key: "amber", ok: true, accent: "#FFC107", accentText: "#000000", container: "#4a3800", containerText: "#ffe082" },
            { tag: "purple", key: "purple", ok: true, accent: "#9C27B0", accentText: "#ffffff", container: "#331039", containerText: "#ce93d8" },
            { tag: "current key again", key: "cyan", ok: true, accent: "#00BCD4", accentText: "#000000", container: "#004d57", containerText: "#4dd0e1" },
            { tag: "other case", key: "Teal", ok: false, accent: "#00BCD4", accentText: "#000000", container: "#004d57", containerText: "#4dd0e1" },
            { tag: "empty", key: "", ok: false, accent: "#00BCD4", accentText: "#000000", container: "#004d57", containerText: "#4dd0e1" },
            { tag: "padded", key: " teal", ok: false, accent: "#00BCD4", accentText: "#000000", container: "#004d57", containerText: "#4dd0e1" },
            { tag: "undefined", key: undefined, ok: false, accent: "#00BCD4", accentText: "#000000", container: "#004d57", containerText: "#4dd0e1" },
        ]
    }

    function test_accentByKey(data) {
        compare(TmUtils.ThemeManager.setAccentByKey(data.key), data.ok)
        compare(TmUtils.Colors.accent, Qt.color(data.accent))
        compare(TmUtils.Colors.accentText, Qt.color(data.accentText))
        compare(TmUtils.Colors.accentContainer, Qt.color(data.container))
        compare(TmUtils.Colors.accentContainerText, Qt.color(data.containerText))
    }

    function test_refusedKeyKeepsPreviousPreset() {
        verify(TmUtils.ThemeManager.setAccentByKey("green"))
        verify(!TmUtils.ThemeManager.setAccentByKey("violet"))
        compare(TmUtils.ThemeManager.currentAccent.key, "green")
        compare(TmUtils.Colors.accent, Qt.color("#4CAF50"))
    }

    function test_themeSwitch() {
        TmUtils.ThemeManager.setTheme("Light")
        compare(TmUtils.Colors.background, "#181818")
        TmUtils.ThemeManager.setTheme("light")
        compare(TmUtils.Colors.background, "#cccccc")
        compare(TmUtils.Colors.surface, "#dddddd")
        compare(TmUtils.Colors.buttonSecondary, "#dddddd")
        compare(TmUtils.Colors.surfaceVariant, "#2a2a2a")
        compare(TmUtils.Colors.textPrimary, "#ffffff")
        TmUtils.ThemeManager.setTheme("dark")
        compare(TmUtils.Colors.surface, "#222222")
        compare(TmUtils.Colors.buttonSecondary, "#222222")
    }

    function test_derivedColours() {
        compare(TmUtils.Colors.navigationBackground, "#242424")
        compare(TmUtils.Colors.inputFocused, "#D41800")
        compare(TmUtils.Colors.inputPlaceholder, "#b3b3b3")
        compare(TmUtils.Colors.buttonGhostText, "#e0e0e0")
        compare(TmUtils.Colors.white, "#FAFAFA")
    }

    function test_isDarkColor_data() {
        return [
            { tag: "background", color: "#181818", dark: true },
            { tag: "primary", color: "#D41800", dark: true },
            { tag: "mid grey", color: Qt.rgba(128 / 255, 128 / 255, 128 / 255, 1), dark: true },
            { tag: "grey 178", color: Qt.rgba(178 / 255, 178 / 255, 178 / 255, 1), dark: true },
            { tag: "grey 179", color: "#b3b3b3", dark: false },
            { tag: "white", color: "#ffffff", dark: false },
            { tag: "amber", color: "#FFC107", dark: false },
            { tag: "light grey", color: "#cccccc", dark: false },
            { tag: "transparent", color: "transparent", dark: false },
        ]
    }

    function test_isDarkColor(data) {
        compare(TmUtils.Colors.isDarkColor(data.color), data.dark)
    }

    function test_colourFunctions() {
        compare(TmUtils.Colors.getLightOrDarkForeground(TmUtils.Colors.background), "#FAFAFA")
        compare(TmUtils.Colors.getLightOrDarkForeground(TmUtils.Colors.white), "#121212")
        compare(TmUtils.Colors.lightDark("#000000", "light", "dark"), "dark")
        const faded = TmUtils.Colors.alphaColor(TmUtils.Colors.warning, 0.1)
        compare(faded.r, 1.0)
        fuzzyCompare(faded.g, 0.6, 0.01)
        compare(faded.b, 0)
        fuzzyCompare(faded.a, 0.1, 0.01)
        compare(TmUtils.Colors.warning, "#ff9800")
    }

    function test_sizing() {
        compare(TmUtils.Sizing.spacingLarge, TmUtils.Sizing.marginLarge)
        compare(TmUtils.Sizing.spacingLarge, 16)
        compare(TmUtils.Sizing.fontSizeSmall, 12)
        compare(TmUtils.Sizing.radiusSmall, 6)
    }

    function test_fonts() {
        tryVerify(() => TmUtils.Fonts.regular.length > 0 && TmUtils.Fonts.jetBrainsMono.length > 0
                  && TmUtils.Fonts.condensed.length > 0)
        compare(TmUtils.Fonts.primary, TmUtils.Fonts.regular)
        compare(TmUtils.Fonts.regular, TmUtils.Fonts.bold)
        compare(TmUtils.Fonts.condensed, TmUtils.Fonts.condensedBold)
        compare(TmUtils.Fonts.regular, "Roboto")
        compare(TmUtils.Fonts.jetBrainsMono, "JetBrains Mono")
        compare(TmUtils.Fonts.mono, "JetBrains Mono")
        tryVerify(() => TmUtils.Fonts.lineicons.length > 0 && TmUtils.Fonts.awesomeSolid.length > 0)
        compare(TmUtils.Fonts.awesomeSolid, "Font Awesome 5 Free")
        compare(TmUtils.Fonts.awesomeBrands, "Font Awesome 5 Brands")
    }
}
