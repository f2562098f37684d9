import QtQuick
import QtTest
import imports.utils 1.0 as TmUtils

TestCase {
    name: "ConstantsAndMetrics"

    function cleanup() {
        TmUtils.WindowContext.exitZen()
        TmUtils.WindowContext.updateDimensions(1200, 800)
    }

    function test_comState_data() {
        return [
            { tag: "DisConnected", state: TmUtils.Enums.DisConnected, color: "gray", text: "Disconnected" },
            { tag: "Connecting", state: TmUtils.Enums.Connecting, color: "lightblue", text: "Connecting" },
            { tag: "Connected", state: TmUtils.Enums.Connected, color: "green", text: "Connected" },
            { tag: "DisConnecting", state: TmUtils.Enums.DisConnecting, color: "blue", text: "Disconnecting" },
            { tag: "ConnectError", state: TmUtils.Enums.ConnectError, color: "red", text: "Connection failed..." },
            { tag: "NotReceivingData", state: TmUtils.Enums.NotReceivingData, color: "yellow", text: "Not receiving data!" },
            { tag: "ConnectionLost", state: TmUtils.Enums.ConnectionLost, color: "red", text: "Connection lost!" },
            { tag: "WaitingForData", state: TmUtils.Enums.WaitingForData, color: "lightblue", text: "Waiting for data..." },
            { tag: "Reconnecting", state: TmUtils.Enums.Reconnecting, color: "orange", text: "Reconnecting..." },
            { tag: "unknown 9", state: 9, color: undefined, text: undefined },
            { tag: "undefined", state: undefined, color: undefined, text: undefined },
        ]
    }

    function test_comState(data) {
        compare(TmUtils.Constants.getComStateColor(data.state), data.color)
        compare(TmUtils.Constants.getComStateText(data.state), data.text)
    }

    function test_enumNumbers() {
        compare(TmUtils.Enums.DisConnected, 0)
        compare(TmUtils.Enums.Connected, 2)
        compare(TmUtils.Enums.Reconnecting, 8)
        compare(TmUtils.Constants.userPageId, 100)
    }

    function test_enumsNotCreatable() {
        let message = ""
        try {
            Qt.createQmlObject("import imports.utils 1.0; Enums {}", this, "enums")
        } catch (e) {
            message = e.qmlErrors.map(error => error.message).join()
        }
        verify(message.includes("Enums is not creatable"), message)
    }

    function test_viewClass_data() {
        return [
            { tag: "650", width: 650, mobile: true, tablet: false, desktop: false, large: false, value: 20 },
            { tag: "651", width: 651, mobile: false, tablet: true, desktop: false, large: false, value: 30 },
            { tag: "1050", width: 1050, mobile: false, tablet: true, desktop: false, large: false, value: 30 },
            { tag: "1051", width: 1051, mobile: false, tablet: false, desktop: true, large: false, value: 40 },
            { tag: "1900", width: 1900, mobile: false, tablet: false, desktop: true, large: false, value: 40 },
            { tag: "1901", width: 1901, mobile: false, tablet: false, desktop: true, large: true, value: 40 },
        ]
    }

    function test_viewClass(data) {
        TmUtils.WindowContext.updateWidth(data.width)
        compare(TmUtils.ScreenUtils.isMobileView, data.mobile)
        compare(TmUtils.ScreenUtils.isTabletView, data.tablet)
        compare(TmUtils.ScreenUtils.isDesktopView, data.desktop)
        compare(TmUtils.ScreenUtils.isLargeDesktopView, data.large)
        compare(TmUtils.ScreenUtils.responsiveValue(20, 30, 40), data.value)
    }

    function test_density() {
        const ratio = TmUtils.ScreenUtils.densityRatio
        verify(ratio > 0)
        fuzzyCompare(TmUtils.ScreenUtils.dp(10), 10 * ratio, 1e-9)
        fuzzyCompare(TmUtils.ScreenUtils.dpi, Screen.pixelDensity * 25.4, 1e-9)
    }

    function test_zenMode() {
        const ctx = TmUtils.WindowContext
        const seen = []
        const watch = () => seen.push([ctx.zenMode, ctx.zenFullScreen])
        ctx.zenModeChanged.connect(watch)
        ctx.toggleZen(true)
        compare(ctx.zenMode, true)
        compare(ctx.zenFullScreen, true)
        ctx.toggleZen(true)
        compare(ctx.zenMode, false)
        compare(ctx.zenFullScreen, false)
        ctx.enterZen("yes")
        compare(ctx.zenFullScreen, false)
        compare(ctx.zenMode, true)
        ctx.exitZen()
        ctx.zenModeChanged.disconnect(watch)
        // A watcher of zenMode sees full screen already set on entry and still set on exit.
        compare(seen[0], [true, true])
        compare(seen[1], [false, true])
    }
}
