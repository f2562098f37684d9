import QtQuick
import QtQuick.Controls.Material
import QtTest
import TestSupport
import imports.utils 1.0 as TmUtils
import mainui 1.0 as TmMainUi

TestCase {
    id: testCase
    name: "Chrome"
    width: 400
    height: 300
    visible: true
    when: windowShown

    // Stands in for the application window: records the window-system requests.
    Component {
        id: fakeWindowComponent
        ApplicationWindow {
            width: 400
            height: 300
            property var resizeRequests: []
            property int moveRequests: 0
            property int closeRequests: 0
            function startSystemResize(edges) {
                resizeRequests.push(edges)
                return true
            }
            function startSystemMove() {
                ++moveRequests
                return true
            }
        }
    }

    Component {
        id: handleComponent
        TmMainUi.ResizeButton {}
    }

    function test_handlesRequestTheirEdges_data() {
        return [
            { tag: "top left", edge: 0, edges: Qt.TopEdge | Qt.LeftEdge },
            { tag: "left", edge: 1, edges: Qt.LeftEdge },
            { tag: "bottom left", edge: 2, edges: Qt.BottomEdge | Qt.LeftEdge },
            { tag: "bottom right", edge: 3, edges: Qt.BottomEdge | Qt.RightEdge },
            { tag: "right", edge: 4, edges: Qt.RightEdge },
            { tag: "unknown", edge: 9, edges: 0 }
        ]
    }

    function test_handlesRequestTheirEdges(data) {
        const window = createTemporaryObject(fakeWindowComponent, testCase)
        const handle = createTemporaryObject(handleComponent, window.contentItem, { resizeWindow: window, edge: data.edge })
        mousePress(handle)
        mouseRelease(handle)
        compare(window.resizeRequests, [data.edges])
    }

    function test_defaultHandleIsBottomRight() {
        const window = createTemporaryObject(fakeWindowComponent, testCase)
        const handle = createTemporaryObject(handleComponent, window.contentItem, { resizeWindow: window })
        compare(handle.edge, TmMainUi.ResizeButton.Handle.BottomRight)
        compare(handle.rightPadding, 3)
        compare(handle.leftPadding, 0)
    }

    Component {
        id: navComponent
        TmMainUi.MainNav {
            height: 400
        }
    }

    function test_navReportsPageIdsNotPositions() {
        const nav = createTemporaryObject(navComponent, testCase)
        compare(nav.implicitWidth, 60)
        const ids = []
        nav.navItemChanged.connect(id => ids.push(id))
        mouseClick(findChild(nav, "navSessions"))    // checked: nothing
        mouseClick(findChild(nav, "navAlerts"))
        mouseClick(findChild(nav, "navLogging"))
        compare(ids, [4, 3])
        verify(findChild(nav, "navSessions").checked)
        nav.activePageId = 42
        verify(!findChild(nav, "navSessions").checked)
    }

    Component {
        id: splashComponent
        Item {
            width: 400
            height: 300
            property alias splash: splash
            TmMainUi.SplashScreen {
                id: splash
            }
        }
    }

    // The start-up progress fades the logo in and fills the bar; the window's last step (1.04) fills
    // the bar to its end and no further.
    function test_splashProgress_data() {
        return [
            { tag: "start", progress: 0, opacity: 0.2, filled: 0, fill: "black" },
            { tag: "half way", progress: 0.5, opacity: 0.7, filled: 0.5, fill: "#666666" },
            { tag: "logo opaque", progress: 0.8, opacity: 1, filled: 0.8, fill: "#666666" },
            { tag: "past the end", progress: 1.04, opacity: 1, filled: 1, fill: "#666666" }
        ]
    }

    function test_splashProgress(data) {
        const host = createTemporaryObject(splashComponent, testCase)
        const splash = host.splash
        splash.progress = data.progress
        const logo = splash.children[0]
        const bar = findChild(splash, "progressBar")
        const fill = bar.contentItem.children[0]
        fuzzyCompare(logo.opacity, data.opacity, 1e-9)
        verify(bar.width > 0)
        fuzzyCompare(fill.width, bar.width * data.filled, 1e-6)
        compare(fill.height, bar.height)
        compare(fill.color, Qt.color(data.fill))
        // The fill starts at the bar's left end and stays inside it.
        const box = fill.mapToItem(bar, 0, 0, fill.width, fill.height)
        compare(box.x, 0)
        verify(box.x + box.width <= bar.width + 1e-6)
    }

    Component {
        id: logoComponent
        Rectangle {
            property alias logo: logoImage
            width: logoImage.implicitWidth
            height: logoImage.implicitHeight
            color: "black"
            Image {
                id: logoImage
                source: TmUtils.Images.brandLogoSource
                sourceSize.height: 61 // about one and a half pixels per unit of the drawing, within the window
            }
        }
    }

    // The word mark at about 1.5 pixels per unit: nothing above the letters' tops or below the bottom
    // of their bars (no join spikes out), and a clear gap between every two neighbouring letters.
    function test_wordMarkLettersStandApart() {
        const host = createTemporaryObject(logoComponent, testCase)
        tryCompare(host.logo, "status", Image.Ready)
        verify(Waits.framesShown(host, 2), "no frame was shown")
        const image = grabImage(host)
        const unit = image.height / 41
        const lit = (x, y) => image.pixel(x, y).r > 0.25
        for (let y = 0; y < image.height; ++y) {
            if (y >= 2.5 * unit - 1 && y <= 38.5 * unit)
                continue
            for (let x = 0; x < image.width; ++x)
                verify(!lit(x, y), "painted at " + x + ", " + y + " outside the letters' height")
        }
        const gaps = []
        let run = 0
        let seenInk = false
        for (let x = 0; x < image.width; ++x) {
            let ink = false
            for (let y = 0; y < image.height && !ink; ++y)
                ink = lit(x, y)
            if (ink) {
                if (seenInk && run > 0)
                    gaps.push(run / unit)
                run = 0
                seenInk = true
            } else if (seenInk) {
                ++run
            }
        }
        compare(gaps.length, 7) // eight letters, none touching
        for (const gap of gaps)
            verify(gap >= 3.5, "letters only " + gap + " units apart: " + JSON.stringify(gaps))
    }
}
