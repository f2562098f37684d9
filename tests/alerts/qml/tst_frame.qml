import QtQuick
import QtTest
import apps.alerts
import imports.commonstores 1.0 as TmStores

// The alerts frame with its overlay, and the application-log view.
Item {
    id: host

    width: 1200
    height: 800

    Component {
        id: frameComponent
        Main {
            anchors.fill: parent
        }
    }
    Component {
        id: logComponent
        AppLogView {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "Frame"
        when: windowShown

        function test_monitorFirstAndTheOverlayTakesClicks() {
            const frame = createTemporaryObject(frameComponent, host)
            compare(frame.currentViewIndex, 0)
            const monitor = findChild(frame, "navItem0")
            tryVerify(() => String(monitor.color) === "#383838")
            verify(findChild(monitor, "navTitle").font.bold)
            const appLog = findChild(frame, "navItem2")
            verify(!findChild(appLog, "navTitle").font.bold)
            mouseClick(appLog)
            compare(frame.currentViewIndex, 0)
            verify(findChild(frame, "monitorView").visible)
        }

        function test_viewsKeepTheirStateWhenSwitched() {
            const frame = createTemporaryObject(frameComponent, host)
            findChild(frame, "navItem2").clicked()
            compare(frame.currentViewIndex, 2)
            verify(findChild(frame, "appLogView").visible)
            tryVerify(() => String(findChild(frame, "navItem2").color) === "#383838")
        }

        function test_clearEmptiesTheSharedLog() {
            TmStores.EventLogModel.log("Test", "one entry", 2, "")
            const view = createTemporaryObject(logComponent, host)
            const clear = findChild(view, "clearButton")
            tryVerify(() => clear.enabled)
            mouseClick(clear)
            compare(TmStores.EventLogModel.unreadCount, 0)
            compare(TmStores.EventLogModel.rowCount(), 0)
            const list = findChild(view, "eventList")
            tryCompare(list, "count", 0)
        }
    }
}
