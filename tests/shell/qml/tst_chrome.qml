import QtQuick
import QtQuick.Controls.Material
import QtTest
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

    function init() {
        failOnWarning(/.?/)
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

    function test_splashProgress() {
        const host = createTemporaryObject(splashComponent, testCase)
        const bar = findChild(host.splash, "progressBar")
        host.splash.progress = 1.04
        compare(bar.position, 1)
        host.splash.progress = 0.5
        compare(bar.value, 0.5)
    }
}
