pragma Singleton
import QtQuick
import QtQuick.Window

// Density of the primary screen and the view class of the main window.
QtObject {
    id: root

    readonly property real millimetersToInchRatio: 25.4
    readonly property real dpi: Screen.pixelDensity * millimetersToInchRatio
    readonly property real standardDensity: 160
    readonly property real densityRatio: dpi / standardDensity
    readonly property real screenWidth: Screen.width
    readonly property real screenHeight: Screen.height
    readonly property real screenDiagonal: Math.sqrt(screenWidth * screenWidth + screenHeight * screenHeight) / dpi
    readonly property bool isMobileView: WindowContext.windowWidth <= Constants.mobileBreakpoint
    readonly property bool isTabletView: !isMobileView && WindowContext.windowWidth <= Constants.tabletBreakpoint
    readonly property bool isDesktopView: !isMobileView && !isTabletView
    readonly property bool isLargeDesktopView: WindowContext.windowWidth > Constants.desktopBreakpoint

    function responsiveValue(mobileValue, tabletValue, desktopValue) {
        if (isMobileView)
            return mobileValue
        if (isTabletView)
            return tabletValue
        return desktopValue
    }

    // A density-independent length (at 160 dots per inch) in pixels of the primary screen.
    function dp(pixels) {
        return pixels * densityRatio
    }

    function mm(millimeters) {
        return millimeters * Screen.pixelDensity
    }
}
