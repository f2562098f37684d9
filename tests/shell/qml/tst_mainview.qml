import QtQuick
import QtTest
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

    function visiblePages(view) {
        const all = pages(view)
        return Object.keys(all).filter(id => all[id].visible).map(Number)
    }

    function init() {
        failOnWarning(/.?/)
        TmUtils.WindowContext.exitZen()
    }

    function test_startsOnSessions() {
        const host = createTemporaryObject(viewComponent, testCase)
        compare(host.view.currentPageId, 1)
        compare(visiblePages(host.view), [1])
        verify(findChild(host.view, "navSessions").checked)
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
        const host = createTemporaryObject(viewComponent, testCase)
        const button = findChild(host.view, data.button)
        mouseClick(button)
        compare(host.view.currentPageId, data.id)
        tryCompare(pages(host.view)[1], "visible", false)
        compare(visiblePages(host.view), [data.id])
        compare(pages(host.view)[data.id].opacity, 1)
        verify(button.checked)
    }

    // A -> B -> A within the fade: the last page ends visible at full opacity, the other hidden.
    function test_quickSwitchNeverLeavesABlankPage_data() {
        return [
            { tag: "back within the fade", path: [2, 1] },
            { tag: "three switches", path: [2, 3, 2] },
            { tag: "to an unknown id and back", path: [42, 1] }
        ]
    }

    function test_quickSwitchNeverLeavesABlankPage(data) {
        const host = createTemporaryObject(viewComponent, testCase)
        for (const id of data.path) {
            host.view.navigateToPage(id)
            wait(60)
        }
        const last = data.path[data.path.length - 1]
        wait(500)
        compare(visiblePages(host.view), [last])
        compare(pages(host.view)[last].opacity, 1)
    }

    function test_unsavedSettingsWarnOnlyWhenLeavingSettings() {
        const host = createTemporaryObject(viewComponent, testCase)
        host.view.hasUnsavedSettingsChanges = true
        host.view.onNavButtonClicked(2)
        host.view.onNavButtonClicked(5)
        ignoreWarning(/Left settings without saving/)
        host.view.onNavButtonClicked(2)
        compare(host.view.currentPageId, 2)
    }

    function test_zenModeShowsDashboardWithoutChrome() {
        const host = createTemporaryObject(viewComponent, testCase)
        TmUtils.WindowContext.enterZen(false)
        compare(host.view.currentPageId, 2)
        verify(!findChild(host.view, "mainNav").visible)
        compare(findChild(host.view, "statusBar").height, 0)
        TmUtils.WindowContext.exitZen()
        compare(host.view.currentPageId, 2)
        verify(findChild(host.view, "mainNav").visible)
        compare(findChild(host.view, "statusBar").height, 42)
    }
}
