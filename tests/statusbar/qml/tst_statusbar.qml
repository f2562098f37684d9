import QtQuick
import QtQuick.Controls
import QtTest
import TestSupport
import Tandemix
import imports.commonstores 1.0 as TmStores
import apps.statusbar 1.0 as TmStatusBar

TestCase {
    id: testCase
    name: "StatusBar"
    width: 1000
    height: 600
    visible: true
    when: windowShown

    // The interface store as the status bar uses it; records the requests it gets.
    component InterfaceStore: QtObject {
        property var activeSessionInterfacesModel: ListModel {}
        property var requests: []
        function connectInterface(name) { requests = requests.concat(["connect " + name]) }
        function disconnectInterface(name) { requests = requests.concat(["disconnect " + name]) }
    }

    // The session manager as the store reads it: the session it holds, id -1 before one is loaded.
    component SessionDetailsStandIn: QtObject {
        id: standIn
        property int sessionId: 1
        readonly property QtObject currentSession: QtObject {
            readonly property int id: standIn.sessionId
        }
    }

    component Reporter: QtObject {
        property bool enabled: false
        property int activeTargetCount: 0
        property bool anyFailing: false
        property string summaryText: "1 target, every 5 min"
    }

    Component {
        id: barComponent
        Item {
            id: host
            property alias bar: bar
            property alias backend: backend
            property alias interfaces: interfaces
            property alias sessionDetails: sessionDetails
            anchors.fill: parent
            RecordingBackend {
                id: backend
            }
            InterfaceStore {
                id: interfaces
            }
            SessionDetailsStandIn {
                id: sessionDetails
            }
            TmStatusBar.Main {
                id: bar
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 42
                store: TmStatusBar.RootStore {
                    backend: backend
                    interfaces: interfaces
                    sessionDetails: sessionDetails
                }
            }
        }
    }

    Component {
        id: reporterComponent
        Reporter {}
    }

    function init() {
        TmStores.EventLogModel.clear()
    }

    function createBar() {
        const host = createTemporaryObject(barComponent, testCase)
        verify(host)
        return host
    }

    function addInterface(host, name, state) {
        host.interfaces.activeSessionInterfacesModel.append({ name: name, comState: state, comStateStr: "state " + state,
                                                 isConnected: state === Enums.Connected })
    }

    // Per state: dot colour, blinking, and what the card's button does. Every busy state offers
    // to disconnect, so a reconnecting interface can be stopped and a busy one is never connected again.
    function test_interfaceStates_data() {
        return [
            { tag: "DisConnected", state: 0, color: "gray", blinks: false, button: "Connect" },
            { tag: "Connecting", state: 1, color: "lightblue", blinks: true, button: "Disconnect" },
            { tag: "Connected", state: 2, color: "green", blinks: false, button: "Disconnect" },
            { tag: "DisConnecting", state: 3, color: "blue", blinks: true, button: "Disconnect" },
            { tag: "ConnectError", state: 4, color: "red", blinks: false, button: "Connect" },
            { tag: "NotReceivingData", state: 5, color: "yellow", blinks: true, button: "Disconnect" },
            { tag: "ConnectionLost", state: 6, color: "red", blinks: false, button: "Connect" },
            { tag: "WaitingForData", state: 7, color: "lightblue", blinks: true, button: "Disconnect" },
            { tag: "Reconnecting", state: 8, color: "orange", blinks: true, button: "Disconnect" },
        ]
    }

    function test_interfaceStates(data) {
        const host = createBar()
        addInterface(host, "Demo <b>1</b>", data.state)
        const list = findChild(host.bar, "interfaceList")
        tryVerify(() => list.itemAtIndex(0) !== null)
        const delegate = list.itemAtIndex(0)
        compare(delegate.stateColor, data.color)
        compare(findChild(delegate, "blinkAnimation").running, data.blinks)
        compare(findChild(delegate, "nameLabel").textFormat, Text.PlainText)

        mousePress(delegate)
        const popover = findChild(delegate, "interfacePopover")
        tryCompare(popover, "opened", true)
        mouseRelease(delegate)
        const button = findChild(popover.contentItem, "connectionButton")
        compare(button.text, data.button)
        mouseClick(button)
        compare(host.interfaces.requests, [(data.button === "Connect" ? "connect " : "disconnect ") + "Demo <b>1</b>"])
        tryCompare(popover, "visible", false)
    }

    // The waiting ends while the dot is dimmed by its blink: the dot stops blinking and shows the
    // new state at the resting strength of a still dot, whatever the strength the blink was at.
    function test_dotRestsOnceTheWaitingEnds_data() {
        return [
            { tag: "Connecting to Connected", from: Enums.Connecting, to: Enums.Connected },
            { tag: "WaitingForData to Connected", from: Enums.WaitingForData, to: Enums.Connected },
            { tag: "NotReceivingData to Connected", from: Enums.NotReceivingData, to: Enums.Connected },
            { tag: "Reconnecting to Connected", from: Enums.Reconnecting, to: Enums.Connected },
            { tag: "DisConnecting to DisConnected", from: Enums.DisConnecting, to: Enums.DisConnected },
            { tag: "Connecting to ConnectError", from: Enums.Connecting, to: Enums.ConnectError },
            { tag: "Reconnecting to ConnectionLost", from: Enums.Reconnecting, to: Enums.ConnectionLost },
        ]
    }

    function test_dotRestsOnceTheWaitingEnds(data) {
        const host = createBar()
        addInterface(host, "Broker", data.from)
        const list = findChild(host.bar, "interfaceList")
        tryVerify(() => list.itemAtIndex(0) !== null)
        const dot = findChild(list.itemAtIndex(0), "statusIndicator")
        // The strength a dot is made with.
        const resting = 0.7
        tryVerify(() => dot.opacity < resting - 0.3, 5000, "the dot does not blink while the state is in transition")
        const model = host.interfaces.activeSessionInterfacesModel
        model.setProperty(0, "comState", data.to)
        model.setProperty(0, "isConnected", data.to === Enums.Connected)
        compare(findChild(list.itemAtIndex(0), "blinkAnimation").running, false)
        fuzzyCompare(dot.opacity, resting, 0.001)

        // A new wait blinks again, from where the dot rests.
        model.setProperty(0, "comState", data.from)
        tryVerify(() => dot.opacity < resting - 0.3, 5000, "the dot does not blink again")
    }

    // More interfaces than the strip holds: the wheel brings each one wholly into the strip.
    function test_wheelReachesEveryInterfaceOfALongStrip() {
        const host = createBar()
        for (let i = 1; i <= 13; ++i)
            addInterface(host, "Interface " + i, i % 3 === 0 ? Enums.Connected : Enums.DisConnected)
        const list = findChild(host.bar, "interfaceList")
        verify(Waits.windowPolished(list), "the strip laid out")
        tryVerify(() => list.contentWidth > list.width)
        for (let i = 0; i < 13; ++i) {
            let shown = () => {
                const item = list.itemAtIndex(i)
                if (!item)
                    return false
                const left = item.mapToItem(list, 0, 0).x
                return left >= -0.5 && left + item.width <= list.width + 0.5
            }
            for (let turn = 0; turn < 40 && !shown(); ++turn)
                mouseWheel(list, list.width / 2, list.height / 2, 0, i === 0 ? 120 : -120)
            verify(shown(), "interface " + (i + 1) + " is not reached by the wheel")
        }
    }

    function test_popoverStaysInsideAndAboveTheBar() {
        const host = createBar()
        addInterface(host, "Demo", Enums.Connected)
        const list = findChild(host.bar, "interfaceList")
        tryVerify(() => list.itemAtIndex(0) !== null)
        const delegate = list.itemAtIndex(0)
        const popover = findChild(delegate, "interfacePopover")
        const barTop = host.bar.mapToItem(popover.parent, 0, 0).y

        mousePress(delegate)
        tryCompare(popover, "opened", true)
        mouseRelease(delegate)
        compare(popover.x, Math.max(8, delegate.mapToItem(popover.parent, 0, 0).x))
        compare(popover.y + popover.height, barTop - 8)

        // Recording switched on while it is open: the gap warning appears, the card grows upwards.
        const heightBefore = popover.height
        const warning = findChild(popover.contentItem, "recordingGapWarning")
        verify(!warning.visible)
        delegate.loggingEnabled = true
        verify(warning.visible)
        tryVerify(() => popover.height > heightBefore)
        tryCompare(popover, "y", barTop - 8 - popover.height)
        keyClick(Qt.Key_Escape)
        tryCompare(popover, "visible", false)

        // A trigger at the right edge keeps the card 8 px inside the window, one at the left edge 8 px too.
        const stats = findChild(findChild(host.bar, "loggingIndicator"), "statsPopup")
        const edgeItem = createTemporaryQmlObject("import QtQuick; Item { width: 20; height: 20; y: 400 }", testCase)
        stats.trigger = edgeItem
        stats.clearOf = edgeItem
        for (const [x, expected] of [[testCase.width - 30, testCase.width - stats.width - 8], [0, 8]]) {
            edgeItem.x = x
            stats.open()
            tryCompare(stats, "opened", true)
            compare(stats.x, expected)
            compare(stats.y + stats.height, 400 - 8)
            stats.close()
            tryCompare(stats, "visible", false)
        }
    }

    function test_stopSummaryFollowsTheRecording() {
        const host = createBar()
        const backend = host.backend
        backend.loggingEnabled = true
        const dialog = findChild(host.bar, "stopRecordingDialog")
        compare(host.bar.stopSummary, "")
        backend.fileLogStats = { "Demo": { bytes: 512, path: "/logs/Demo-0.tdmx" } }
        backend.fileLogTotalBytes = 512
        compare(host.bar.stopSummary, "1 interface · 512 B recorded")
        compare(dialog.summary, host.bar.stopSummary)
        backend.fileLogStats = { "A": {}, "B": {}, "C": {} }
        backend.fileLogTotalBytes = 3221225472
        compare(dialog.summary, "3 interfaces · 3.00 GB recorded")
    }

    function test_stopIsConfirmed() {
        const host = createBar()
        host.backend.loggingEnabled = true
        const indicator = findChild(host.bar, "loggingIndicator")
        const dialog = findChild(host.bar, "stopRecordingDialog")
        indicator.stopRequested()
        tryCompare(dialog, "opened", true)
        verify(host.backend.loggingEnabled)

        // A click on the dimmed window keeps it open; Escape cancels.
        mouseClick(testCase, 10, 10)
        // A popup that closes is no longer opened from the click on; work the click queued has run.
        verify(Waits.periodsPassed(0, 2))
        verify(dialog.opened)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
        verify(host.backend.loggingEnabled)

        indicator.stopRequested()
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog.footer, "stopButton"))
        tryCompare(dialog, "visible", false)
        verify(!host.backend.loggingEnabled)
    }

    function test_newRunShortcut() {
        const host = createBar()
        const backend = host.backend
        keyClick(Qt.Key_N, Qt.ControlModifier | Qt.ShiftModifier)
        compare(backend.newRuns, 0)
        backend.loggingEnabled = true
        keyClick(Qt.Key_N, Qt.ControlModifier | Qt.ShiftModifier)
        compare(backend.newRuns, 1)
        // The indicator's request takes the same guarded way.
        backend.loggingEnabled = false
        findChild(host.bar, "loggingIndicator").newRunRequested()
        compare(backend.newRuns, 1)
    }

    function test_storeGuards() {
        const host = createBar()
        const store = host.bar.store
        verify(store.canStartLogging)
        store.startLogging()
        verify(host.backend.loggingEnabled)
        store.stopLogging()
        store.stopLogging()
        verify(!host.backend.loggingEnabled)
    }

    // A recording starts only once a session is loaded: before, the manager holds an empty session
    // (id -1), the core would refuse the recording, and the card says to load a session.
    function test_startNeedsALoadedSession_data() {
        return [
            { tag: "no session manager", manager: false, sessionId: 1 },
            { tag: "no session loaded yet", manager: true, sessionId: -1 },
        ]
    }

    function test_startNeedsALoadedSession(data) {
        const host = createBar()
        const store = host.bar.store
        const indicator = findChild(host.bar, "loggingIndicator")
        host.sessionDetails.sessionId = data.sessionId
        if (!data.manager)
            store.sessionDetails = null
        verify(!store.canStartLogging)
        verify(!indicator.canStart)
        store.startLogging()
        verify(!host.backend.loggingEnabled)
        if (!data.manager)
            return
        // Loaded, the session lets the recording start.
        host.sessionDetails.sessionId = 3
        verify(indicator.canStart)
        store.startLogging()
        verify(host.backend.loggingEnabled)
    }

    // Hidden without an active target; grey while reporting is off, even when failing.
    function test_statusReportDot_data() {
        return [
            { tag: "no target", enabled: true, targets: 0, failing: false, visible: false, color: "#1a1a1a",
              tip: "Status reporting\n1 target, every 5 min" },
            { tag: "off", enabled: false, targets: 1, failing: false, visible: true, color: "#1a1a1a",
              tip: "Status reporting is off" },
            { tag: "off and failing", enabled: false, targets: 1, failing: true, visible: true, color: "#1a1a1a",
              tip: "Status reporting is off" },
            { tag: "failing", enabled: true, targets: 2, failing: true, visible: true, color: "#ffc107",
              tip: "Status reporting is failing\n1 target, every 5 min" },
            { tag: "healthy", enabled: true, targets: 1, failing: false, visible: true, color: "#4caf50",
              tip: "Status reporting\n1 target, every 5 min" },
        ]
    }

    function test_statusReportDot(data) {
        const host = createBar()
        const dot = findChild(host.bar, "statusReportIndicator")
        compare(dot.reporter, null)
        verify(!dot.visible)
        const reporter = createTemporaryObject(reporterComponent, testCase, {
            enabled: data.enabled, activeTargetCount: data.targets, anyFailing: data.failing })
        dot.reporter = reporter
        compare(dot.visible, data.visible)
        compare(String(dot.targetColor), data.color)
        compare(dot.tooltipText, data.tip)
        tryCompare(dot, "color", dot.targetColor)
        tryCompare(dot, "scale", 1)
    }

    function test_unreadBadge_data() {
        return [
            { tag: "none", warnings: 0, errors: 0, visible: false, text: "0" },
            { tag: "one warning", warnings: 1, errors: 0, visible: true, text: "1", color: "#ff9800", textColor: "#000000" },
            { tag: "warning and error", warnings: 1, errors: 1, visible: true, text: "2", color: "#f44336", textColor: "#ffffff" },
            { tag: "99", warnings: 99, errors: 0, visible: true, text: "99", color: "#ff9800", textColor: "#000000" },
            { tag: "100", warnings: 100, errors: 0, visible: true, text: "99+", color: "#ff9800", textColor: "#000000" },
        ]
    }

    function test_unreadBadge(data) {
        const host = createBar()
        const log = TmStores.EventLogModel
        log.log("Test", "information", 0)
        log.log("Test", "success", 1)
        for (let i = 0; i < data.warnings; ++i)
            log.log("Test", "warning " + i, 2)
        for (let i = 0; i < data.errors; ++i)
            log.log("Test", "error " + i, 3)
        const badge = findChild(host.bar, "unreadBadge")
        const label = findChild(host.bar, "badgeLabel")
        compare(badge.visible, data.visible)
        compare(label.text, data.text)
        if (!data.visible)
            return
        compare(String(badge.color), data.color)
        compare(String(label.color), data.textColor)
        compare(badge.height, 14)
        compare(badge.width, Math.max(14, label.implicitWidth + 6))
    }

    function test_eventLogButtonToggles() {
        const host = createBar()
        const log = TmStores.EventLogModel
        const button = findChild(host.bar, "eventLogButton")
        const badge = findChild(host.bar, "unreadBadge")
        const popup = findChild(host.bar, "eventLogPopup")
        log.log("Test", "warning", 2)
        verify(badge.visible)

        mouseClick(button)
        tryCompare(popup, "opened", true)
        verify(!badge.visible)
        // Entries that arrive while the log is shown are read at once.
        log.log("Test", "error while open", 3)
        verify(!badge.visible)

        // A click on the button while it is open closes it and leaves it closed.
        mouseClick(button)
        tryCompare(popup, "visible", false)
        verify(Waits.periodsPassed(0, 2))
        verify(!popup.visible)

        log.log("Test", "warning after", 2)
        compare(log.unreadCount, 1)
        verify(badge.visible)
        mouseClick(button)
        tryCompare(popup, "opened", true)
        keyClick(Qt.Key_Escape)
        tryCompare(popup, "visible", false)
        compare(log.unreadCount, 0)
    }

    function test_eventLogPopupGeometry_data() {
        return [
            { tag: "small window", w: 700, h: 500, width: 660, height: 380 },
            { tag: "large window", w: 1400, h: 900, width: 760, height: 440 },
        ]
    }

    function test_eventLogPopupGeometry(data) {
        const host = createBar()
        const popup = findChild(host.bar, "eventLogPopup")
        const frame = createTemporaryQmlObject("import QtQuick; Item {}", testCase)
        frame.width = data.w
        frame.height = data.h
        popup.parent = frame
        compare(popup.width, data.width)
        compare(popup.height, data.height)
        popup.open()
        tryCompare(popup, "opened", true)
        compare(popup.x + popup.width, data.w - 16)
        compare(popup.y + popup.height, data.h - 42 - 8)
        popup.close()
        tryCompare(popup, "visible", false)
    }
}
