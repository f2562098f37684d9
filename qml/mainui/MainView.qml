import QtQuick
import imports.utils 1.0 as TmUtils
import apps.statusbar 1.0 as TmStatusBar
import "./pages" as TmPages

// The working surface once start-up succeeded: navigation rail, five pages switched with a
// cross-fade, and the status bar along the foot. Every page lives as long as the view.
Item {
    id: root

    property bool hasUnsavedSettingsChanges: false
    property int currentPageId: TmUtils.Constants.sessionsPageId
    // The height the status bar takes at the foot of the view (0 in zen mode); the window's
    // toasts stand above it.
    readonly property real statusBarHeight: statusBar.height
    // Whether the page first on show has been made: until then the view stands empty.
    readonly property bool shownPageReady: pageContainer.shownPageReady

    function onNavButtonClicked(id) {
        if (hasUnsavedSettingsChanges && id !== TmUtils.Constants.settingsPageId
                && currentPageId === TmUtils.Constants.settingsPageId)
            console.warn("Left settings without saving")
        navigateToPage(id)
    }

    function navigateToPage(id) {
        pageContainer.showPage(id)
        currentPageId = id
    }

    anchors.fill: parent

    // A page made asynchronously in the page container: the page on show at once, every other one
    // once the page on show is made (or as soon as it is asked for). A page stands in the scene while
    // it is being made, so the loader hides it until it is complete; from then on it comes visible
    // only when it is the one on show, and fades and visibility apply to the page itself. A page
    // once begun is made to the end, also when the user moves on to another page first: a loader
    // that goes inactive drops the page half made, to begin it again later, and the engine keeps
    // counting the creations it left open. Once the program quits no page is begun any more: the
    // quit makes the pages already begun to the end (Startup::finishPendingCreations), and only those.
    component PageLoader: Loader {
        required property int pageId
        readonly property bool _asked: !parent.quitting && (pageId === parent.currentIndex || parent.shownPageReady)

        function _beginWhenAsked() {
            if (_asked)
                active = true
        }

        anchors.fill: parent
        asynchronous: true
        visible: status === Loader.Ready
        active: false
        on_AskedChanged: _beginWhenAsked()
        Component.onCompleted: _beginWhenAsked()
        onLoaded: {
            item.visible = pageId === parent.currentIndex
            if (item.visible)
                parent.shownPageReady = true
        }
    }

    Connections {
        target: Qt.application
        function onAboutToQuit() {
            pageContainer.quitting = true
        }
    }

    Connections {
        target: TmUtils.WindowContext
        function onZenModeChanged() {
            if (TmUtils.WindowContext.zenMode)
                root.navigateToPage(TmUtils.Constants.dashboardPageId)
        }
    }

    Rectangle {
        id: mainRect

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: statusBar.top
        color: TmUtils.Colors.background

        // Plain anchors, not a row layout: one zen change alters the rail's visibility and the
        // status bar's height at once, and a layout then settles one state behind.
        MainNav {
            id: mainNav
            objectName: "mainNav"
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            width: implicitWidth
            activePageId: root.currentPageId
            visible: !TmUtils.WindowContext.zenMode
            onNavItemChanged: (index) => root.onNavButtonClicked(index)
        }

        Item {
            id: pageContainer

            property int currentIndex: TmUtils.Constants.sessionsPageId
            // Set once the page first on show is made; the other pages are made then.
            property bool shownPageReady: false
            // Set as the program's event loop ends.
            property bool quitting: false

            // A switch that starts while the fades of the previous one still run first
            // ends that switch: only the page on show stays visible, at full opacity.
            function _settle() {
                if (!fadeOut.running && !fadeIn.running)
                    return
                fadeOut.stop()
                fadeIn.stop()
                const shown = getPageAtIndex(currentIndex)
                for (const loader of [sessionsPageItem, dashboardPageItem, loggingPageItem,
                                      alertPageItem, settingsPageItem]) {
                    const page = loader.item
                    if (!page)
                        continue
                    if (page === shown) {
                        page.opacity = 1
                    } else {
                        page.visible = false
                        page.opacity = 0
                    }
                }
            }

            function showPage(index) {
                console.debug("pageContainer - showPage - index ", index, ", currentIndex ", currentIndex)
                if (index === currentIndex)
                    return
                _settle()
                const oldPage = getPageAtIndex(currentIndex)
                const newPage = getPageAtIndex(index)
                if (oldPage) {
                    fadeOut.target = oldPage
                    fadeOut.start()
                }
                currentIndex = index
                if (newPage) {
                    newPage.visible = true
                    fadeIn.target = newPage
                    fadeIn.start()
                }
            }

            function getPageAtIndex(index) {
                if (index === TmUtils.Constants.sessionsPageId)
                    return sessionsPageItem.item
                if (index === TmUtils.Constants.dashboardPageId)
                    return dashboardPageItem.item
                if (index === TmUtils.Constants.loggingPageId)
                    return loggingPageItem.item
                if (index === TmUtils.Constants.alertPageId)
                    return alertPageItem.item
                if (index === TmUtils.Constants.settingsPageId)
                    return settingsPageItem.item
                return null
            }

            objectName: "pageContainer"
            anchors.left: mainNav.visible ? mainNav.right : parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: parent.bottom

            // The fades run on the scene graph's own thread. Driven from this thread, each of their
            // frames had to wait here until the render thread drew the frame before, and the first
            // frame of a page never shown before (shaders made on first use) held the window for a
            // good part of a second when the switch also made a session active.
            OpacityAnimator {
                id: fadeOut
                from: 1
                to: 0
                duration: 300
                easing.type: Easing.InOutQuad
                onFinished: {
                    if (target)
                        target.visible = false
                }
            }

            OpacityAnimator {
                id: fadeIn
                from: 0
                to: 1
                duration: 300
                easing.type: Easing.InOutQuad
            }

            // Each page is made between the window's frames, the one on show first, so that the
            // switch from the splash screen never stops the window for the whole view at once.
            PageLoader {
                id: sessionsPageItem
                objectName: "sessionsPageLoader"
                pageId: TmUtils.Constants.sessionsPageId
                sourceComponent: TmPages.SessionsPage {}
            }
            PageLoader {
                id: dashboardPageItem
                objectName: "dashboardPageLoader"
                pageId: TmUtils.Constants.dashboardPageId
                sourceComponent: TmPages.DashboardPage {}
            }
            PageLoader {
                id: loggingPageItem
                objectName: "loggingPageLoader"
                pageId: TmUtils.Constants.loggingPageId
                sourceComponent: TmPages.LoggingPage {}
            }
            PageLoader {
                id: alertPageItem
                objectName: "alertsPageLoader"
                pageId: TmUtils.Constants.alertPageId
                sourceComponent: TmPages.AlertsPage {}
            }
            PageLoader {
                id: settingsPageItem
                objectName: "settingsPageLoader"
                pageId: TmUtils.Constants.settingsPageId
                sourceComponent: TmPages.SettingsPage {}
            }
        }
    }

    TmStatusBar.Main {
        id: statusBar

        objectName: "statusBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !TmUtils.WindowContext.zenMode
        height: TmUtils.WindowContext.zenMode ? 0 : 42
    }
}
