import QtQuick
import QtTest
import TestSupport
import imports.utils 1.0 as TmUtils
import mainui 1.0 as TmMainUi

TestCase {
    id: testCase
    name: "MainView"
    width: 900
    height: 600
    visible: true
    when: windowShown

    Component {
        id: viewComponent
        Item {
            width: 900
            height: 600
            property alias view: mainView
            TmMainUi.MainView {
                id: mainView
            }
        }
    }

    function pages(view) {
        const container = findChild(view, "pageContainer")
        return {
            1: findChild(container, "sessionsPage"), 2: findChild(container, "dashboardPage"),
            3: findChild(container, "loggingPage"), 4: findChild(container, "alertsPage"),
            5: findChild(container, "settingsPage")
        }
    }

    // The pages shown: a page that is not made yet is not shown.
    function visiblePages(view) {
        const all = pages(view)
        return Object.keys(all).filter(id => all[id] && all[id].visible).map(Number)
    }

    readonly property var loaderNames: ({
        1: "sessionsPageLoader", 2: "dashboardPageLoader", 3: "loggingPageLoader",
        4: "alertsPageLoader", 5: "settingsPageLoader"
    })

    // A page is made once its loader has it complete; while it is being made it stands in the view.
    function pageMade(view, id) {
        const loader = findChild(findChild(view, "pageContainer"), loaderNames[id])
        return loader !== null && loader.status === Loader.Ready
    }

    function allPagesMade(view) {
        return [1, 2, 3, 4, 5].every(id => pageMade(view, id))
    }

    // The view with every page made: the pages are made between frames, the one on show first.
    function makeView() {
        const host = createTemporaryObject(viewComponent, testCase)
        tryVerify(() => allPagesMade(host.view), 30000, "every page is made")
        return host
    }

    function init() {
        TmUtils.WindowContext.exitZen()
    }

    function test_startsOnSessions() {
        const host = makeView()
        compare(host.view.currentPageId, 1)
        compare(visiblePages(host.view), [1])
        verify(findChild(host.view, "navSessions").checked)
    }

    // The view comes at once and its pages are made between the window's frames, the page on show
    // first: the window keeps drawing meanwhile, and no page in the making shows over the page on show.
    function test_keepsDrawingWhileItsPagesAreMade() {
        const host = createTemporaryObject(viewComponent, testCase)
        const checkShown = () => {
            const shown = visiblePages(host.view)
            verify(shown.length === 0 || (shown.length === 1 && shown[0] === 1),
                   "pages shown while the view is made: " + shown)
        }
        // A page stands in the view from the moment it begins to be made.
        let frames = 0
        while (Object.values(pages(host.view)).some(page => page === null)) {
            verify(Waits.framesShown(host.view, 1), "no frame was shown while the pages were made")
            ++frames
            checkShown()
            if ([2, 3, 4, 5].some(id => pages(host.view)[id] !== null))
                verify(pageMade(host.view, 1), "a page was begun before the page on show was made")
        }
        verify(frames >= 2, "frames drawn while the pages were made: " + frames)
        while (!allPagesMade(host.view)) {
            verify(Waits.framesShown(host.view, 1), "no frame was shown while the pages were made")
            checkShown()
        }
        compare(visiblePages(host.view), [1])
    }

    // A page asked for before the page on show is made comes up once it is made, and the page on
    // show is made to the end meanwhile instead of being dropped half made and begun again.
    function test_aPageBegunIsMadeToTheEnd() {
        const host = createTemporaryObject(viewComponent, testCase)
        const loader = findChild(findChild(host.view, "pageContainer"), "sessionsPageLoader")
        compare(loader.status, Loader.Loading, "the page on show is begun at once")
        const statuses = [loader.status]
        loader.statusChanged.connect(() => statuses.push(loader.status))
        host.view.navigateToPage(2)
        tryVerify(() => allPagesMade(host.view), 30000, "every page is made")
        compare(statuses, [Loader.Loading, Loader.Ready])
        compare(host.view.currentPageId, 2)
        compare(visiblePages(host.view), [2])
    }

    function test_eachNavButtonShowsItsPage_data() {
        return [
            { tag: "dashboard", button: "navDashboard", id: 2 },
            { tag: "alerts", button: "navAlerts", id: 4 },
            { tag: "logging", button: "navLogging", id: 3 },
            { tag: "settings", button: "navSettings", id: 5 }
        ]
    }

    function test_eachNavButtonShowsItsPage(data) {
        const host = makeView()
        const button = findChild(host.view, data.button)
        mouseClick(button)
        compare(host.view.currentPageId, data.id)
        tryCompare(pages(host.view)[1], "visible", false)
        compare(visiblePages(host.view), [data.id])
        tryCompare(pages(host.view)[data.id], "opacity", 1)
        verify(button.checked)
    }

    // A -> B -> A while the fades run: once they end, the last page is visible at full opacity and
    // every other page hidden. Each switch follows the one before at once, or after one frame of its
    // fades has been drawn.
    function test_quickSwitchNeverLeavesABlankPage_data() {
        const rows = []
        for (const afterFrame of [false, true]) {
            const when = afterFrame ? ", a frame apart" : ", at once"
            rows.push({ tag: "back within the fade" + when, path: [2, 1], afterFrame: afterFrame })
            rows.push({ tag: "three switches" + when, path: [2, 3, 2], afterFrame: afterFrame })
            rows.push({ tag: "to an unknown id and back" + when, path: [42, 1], afterFrame: afterFrame })
        }
        return rows
    }

    function test_quickSwitchNeverLeavesABlankPage(data) {
        const host = makeView()
        verify(Waits.framesShown(host.view, 2), "no frame was shown")
        for (const id of data.path) {
            host.view.navigateToPage(id)
            // The first frame may have been on its way before the switch; the one after it shows the fades.
            if (data.afterFrame) {
                verify(Waits.framesShown(host.view, 2), "no frame was shown")
                verify(Waits.framesShown(host.view, 2), "no frame was shown")
            }
        }
        const last = data.path[data.path.length - 1]
        const shown = pages(host.view)[last]
        // A fading-out page hides when its fade ends; the page on show ends at full opacity.
        tryVerify(() => visiblePages(host.view).length === 1 && shown.opacity === 1, 5000,
                  "pages shown: " + visiblePages(host.view) + ", opacity of page " + last + ": " + shown.opacity)
        compare(visiblePages(host.view), [last])
    }

    function test_unsavedSettingsWarnOnlyWhenLeavingSettings() {
        const host = makeView()
        host.view.hasUnsavedSettingsChanges = true
        host.view.onNavButtonClicked(2)
        host.view.onNavButtonClicked(5)
        ignoreWarning(/Left settings without saving/)
        host.view.onNavButtonClicked(2)
        compare(host.view.currentPageId, 2)
    }

    // The page area in the view's coordinates, once the frame has been laid out.
    function pageArea(view) {
        verify(Waits.windowPolished(view), "the frame laid out")
        const container = findChild(view, "pageContainer")
        const origin = container.mapToItem(view, 0, 0)
        return Qt.rect(origin.x, origin.y, container.width, container.height)
    }

    function test_zenModeShowsDashboardWithoutChrome_data() {
        return [
            { tag: "enter and exit", enter: () => TmUtils.WindowContext.enterZen(false),
              exit: () => TmUtils.WindowContext.exitZen() },
            { tag: "toggled twice", enter: () => TmUtils.WindowContext.toggleZen(false),
              exit: () => TmUtils.WindowContext.toggleZen(false) }
        ]
    }

    function test_zenModeShowsDashboardWithoutChrome(data) {
        const host = makeView()
        const nav = findChild(host.view, "mainNav")
        compare(pageArea(host.view), Qt.rect(nav.width, 0, 900 - nav.width, 600 - 42))

        data.enter()
        compare(host.view.currentPageId, 2)
        verify(!nav.visible)
        compare(findChild(host.view, "statusBar").height, 0)
        // The page takes the whole view: no strip left where the rail was.
        compare(pageArea(host.view), Qt.rect(0, 0, 900, 600))

        data.exit()
        compare(host.view.currentPageId, 2)
        verify(nav.visible)
        compare(findChild(host.view, "statusBar").height, 42)
        // The rail and the status bar come back beside and below the page, which covers neither.
        compare(pageArea(host.view), Qt.rect(nav.width, 0, 900 - nav.width, 600 - 42))
        compare(nav.x, 0)
        verify(nav.width > 0)
    }

    function test_railIconsAreSizedFromTheirHeight() {
        const host = makeView()
        for (const name of ["navSessions", "navDashboard", "navLogging", "navAlerts", "navSettings"]) {
            const icon = findChild(findChild(host.view, name), "navIcon")
            tryCompare(icon, "status", Image.Ready)
            fuzzyCompare(icon.paintedHeight, 42.5, 0.01)
            // As wide as the picture's aspect makes it at that height.
            fuzzyCompare(icon.paintedWidth, icon.paintedHeight * icon.implicitWidth / icon.implicitHeight, 0.01)
            verify(icon.paintedWidth > 40)
        }
    }
}
