pragma Singleton
import QtQuick

// The palette of the whole interface. Background and surface follow the current theme, the four
// accent colours the current accent preset; derived colours are bindings to their source colour.
QtObject {
    id: root

    property string background: ThemeManager.currentTheme.background
    property string surface: ThemeManager.currentTheme.surface
    property string surfaceVariant: "#2a2a2a"
    property string surfaceContainer: "#242424"
    property string hover: "#2e2e2e"
    property string hoverNavButton: "#292929"
    property string pressed: "#333333"
    property string selected: "#383838"
    property string disabled: "#1a1a1a"
    property string outline: "#404040"
    property string divider: "#2d2d2d"
    property string border: "#333333"

    property string textPrimary: "#ffffff"
    property string textSecondary: "#e0e0e0"
    property string textTertiary: "#b3b3b3"
    property string textDisabled: "#666666"

    property string primary: "#D41800"
    property string primaryLight: "#ff4d35"
    property string primaryDark: "#9b1200"
    property string primaryText: "#ffffff"
    property string primaryContainer: "#2d1610"
    property string primaryContainerText: "#ffb3a0"

    property string secondary: "#3F51B5"
    property string secondaryLight: "#7986CB"
    property string secondaryDark: "#303F9F"
    property string secondaryText: "#ffffff"
    property string secondaryContainer: "#1a1c2e"
    property string secondaryContainerText: "#c5cae9"

    property color accent: ThemeManager.currentAccent.accent
    property color accentText: ThemeManager.currentAccent.accentText
    property color accentContainer: ThemeManager.currentAccent.accentContainer
    property color accentContainerText: ThemeManager.currentAccent.accentContainerText
    property string accentSecondary: "#5C6BC0"
    property string accentSecondaryTwo: "#7C4DFF"

    property string success: "#4caf50"
    property string successText: "#ffffff"
    property string warning: "#ff9800"
    property string warningText: "#000000"
    property string error: "#f44336"
    property string errorText: "#ffffff"
    property string info: "#2196f3"
    property string infoText: "#ffffff"

    property string transparent: "transparent"
    // Covers the window behind a modal dialog, the same in either theme.
    property color dialogDim: Qt.rgba(0, 0, 0, 0.5)

    property string alertWarning: "#FFBF00"
    property string alertWarningText: "#343434"
    property string alertError: "#FC6A03"
    property string alertErrorText: "#EBEBEB"
    property string alertCritical: "#f44336"
    property string alertCriticalText: "#FAFAFA"

    property string black: "#000000"
    property string white: "#FAFAFA"
    property string gray: "#888888"
    property string lightGray: "#E0E0E0"
    property string darkGray: "#444444"

    property string blue: "#2196F3"
    property string blueText: "#ffffff"
    property string purple: "#9C27B0"
    property string purpleText: "#ffffff"
    property string teal: "#009688"
    property string tealText: "#ffffff"
    property string green: "#4CAF50"
    property string greenText: "#ffffff"
    property string yellow: "#FFC107"
    property string yellowText: "#000000"
    property string orange: "#FF9800"
    property string orangeText: "#000000"
    property string red: "#F44336"
    property string redText: "#ffffff"
    property string pink: "#E91E63"
    property string pinkText: "#ffffff"
    property string indigo: "#3F51B5"
    property string indigoText: "#ffffff"
    property string lime: "#CDDC39"
    property string limeText: "#000000"

    property string navigationBackground: surfaceContainer
    property string navigationItem: textSecondary
    property string navigationItemActive: primary

    property string cardBackground: "#333333"
    property string cardBorder: "#545454"
    property string cardShadow: "#0d0d0d"

    property string inputBackground: surfaceVariant
    property string inputBorder: outline
    property string inputFocused: primary
    property string inputText: textPrimary
    property string inputPlaceholder: textTertiary

    property string buttonPrimary: primary
    property string buttonPrimaryText: primaryText
    property string buttonSecondary: surface
    property string buttonSecondaryText: textPrimary
    property string buttonGhost: "transparent"
    property string buttonGhostText: textSecondary

    // `color` (a name or a colour value) with its alpha set to `alpha` (0 to 1).
    function alphaColor(color, alpha) {
        let c = Qt.darker(color, 1)
        c.a = alpha
        return c
    }

    function getLightOrDarkForeground(background) {
        return isDarkColor(background) ? "#FAFAFA" : "#121212"
    }

    // `lightColor` suits a light background, `darkColor` a dark one.
    function lightDark(background, lightColor, darkColor) {
        return isDarkColor(background) ? darkColor : lightColor
    }

    // A colour counts as dark when its weighted luma is at most 0.7; a fully transparent one never does.
    function isDarkColor(background) {
        const c = Qt.darker(background, 1)
        const darkness = 1 - (0.299 * c.r + 0.587 * c.g + 0.114 * c.b)
        if (c.a <= 0)
            return false
        return darkness >= 0.3
    }
}
