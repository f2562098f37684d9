import QtQuick
import QtTest
import Tandemix
import imports.utils 1.0 as TmUtils
import apps.statusbar 1.0 as TmStatusBar

TestCase {
    id: testCase
    name: "RecordingIndicator"
    width: 800
    height: 500
    visible: true
    when: windowShown

    Component {
        id: backendComponent
        RecordingBackend {}
    }

    Component {
        id: indicatorComponent
        Item {
            id: host
            property alias indicator: indicator
            property alias backend: backend
            anchors.fill: parent
            RecordingBackend {
                id: backend
            }
            Rectangle {
                id: bar
                objectName: "bar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 42
                TmStatusBar.LoggingStatusIndicator {
                    id: indicator
                    x: 200
                    anchors.verticalCenter: parent.verticalCenter
                    backend: backend
                    popoverClearOf: bar
                    canStart: true
                    newRunShortcutText: "Ctrl+Shift+N"
                }
            }
        }
    }

    function createIndicator() {
        return createTemporaryObject(indicatorComponent, testCase)
    }

    function test_formatBytes_data() {
        return [
            { tag: "null", input: null, shown: "0 B" },
            { tag: "undefined", input: undefined, shown: "0 B" },
            { tag: "0", input: 0, shown: "0 B" },
            { tag: "1023", input: 1023, shown: "1023 B" },
            { tag: "1024", input: 1024, shown: "1.0 KB" },
            { tag: "1280", input: 1280, shown: "1.3 KB" },
            { tag: "1048575", input: 1048575, shown: "1024.0 KB" },
            { tag: "1048576", input: 1048576, shown: "1.0 MB" },
            { tag: "524288000", input: 524288000, shown: "500.0 MB" },
            { tag: "1073741823", input: 1073741823, shown: "1024.0 MB" },
            { tag: "1073741824", input: 1073741824, shown: "1.00 GB" },
            { tag: "1207959552", input: 1207959552, shown: "1.13 GB" },
            { tag: "1099511627776", input: 1099511627776, shown: "1024.00 GB" },
        ]
    }

    function test_formatBytes(data) {
        compare(createIndicator().indicator.formatBytes(data.input), data.shown)
    }

    function test_formatElapsed_data() {
        return [
            { tag: "negative", input: -5000, shown: "00:00:00" },
            { tag: "999", input: 999, shown: "00:00:00" },
            { tag: "1000", input: 1000, shown: "00:00:01" },
            { tag: "59999", input: 59999, shown: "00:00:59" },
            { tag: "hour", input: 3600000, shown: "01:00:00" },
            { tag: "mixed", input: 45296000, shown: "12:34:56" },
            { tag: "100 hours", input: 360000000, shown: "100:00:00" },
        ]
    }

    function test_formatElapsed(data) {
        compare(createIndicator().indicator.formatElapsed(data.input), data.shown)
    }

    // Dot colour, tooltip, card title and state text for each recording situation.
    function test_displayedStates_data() {
        const awaiting = Enums.AwaitingData
        return [
            { tag: "off", active: false, archiving: false, state: Enums.Idle, busy: false, files: 0,
              color: "#1a1a1a", tip: "Logging: Off — click to start recording", title: "Logging", text: "Idle" },
            { tag: "off, converting", active: false, archiving: true, state: Enums.Idle, busy: false, files: 0,
              color: "#2196f3", tip: "Archiving recordings — click for details", title: "Archiving", text: "Converting" },
            { tag: "nothing written", active: true, archiving: false, state: Enums.NothingWritten, busy: true, files: 0,
              color: "#f44336", tip: "Logging: Recording failed — click for details", title: "Recording", text: "Failed" },
            { tag: "degraded", active: true, archiving: false, state: Enums.Degraded, busy: true, files: 1,
              color: "#ff9800", tip: "Logging: Some interfaces failed — click for details", title: "Recording", text: "Degraded" },
            { tag: "recording, idle interfaces", active: true, archiving: false, state: Enums.Recording, busy: false, files: 1,
              color: "#4caf50", tip: "Logging: Waiting for connection...", title: "Recording", text: "Waiting for connection" },
            { tag: "awaiting data", active: true, archiving: false, state: awaiting, busy: true, files: 0,
              color: "#ffc107", tip: "Logging: Active — click for details", title: "Recording", text: "Waiting for data" },
            { tag: "healthy", active: true, archiving: true, state: Enums.Recording, busy: true, files: 1,
              color: "#4caf50", tip: "Logging: Active — click for details", title: "Recording", text: "Healthy" },
        ]
    }

    function test_displayedStates(data) {
        const host = createIndicator()
        const backend = host.backend
        backend.loggingEnabled = data.active
        backend.archiving = data.archiving
        backend.recordingState = data.state
        backend.anyComInterfaceIsBusy = data.busy
        backend.fileLogStats = data.files ? { "Demo": { bytes: 10, path: "/tmp/Demo-0.tdmx" } } : {}
        const indicator = host.indicator
        compare(String(indicator.displayColor), data.color)
        compare(indicator.tooltipText, data.tip)
        const popup = findChild(indicator, "statsPopup")
        compare(popup.title, data.title)
        compare(popup.stateText, data.text)
        tryCompare(findChild(indicator, "recordingDot"), "width", data.archiving ? 10 : 18)
    }

    // A backlog is a warning of its own, beside the files and apart from the failures, and it goes
    // when the recording has caught up.
    function test_backlogIsAWarningThatGoes() {
        const host = createIndicator()
        const backend = host.backend
        const indicator = host.indicator
        backend.loggingEnabled = true
        backend.anyComInterfaceIsBusy = true
        backend.recordingState = Enums.Recording
        backend.fileLogStats = { "U": { bytes: 10, path: "/tmp/U-000.tdmx" } }
        backend.recordingBacklog = { "U": 600000 }
        const popup = findChild(indicator, "statsPopup")
        popup.open()
        tryCompare(popup, "opened", true)
        compare(String(indicator.displayColor), "#ff9800")
        compare(indicator.tooltipText, "Logging: Falling behind — click for details")
        compare(popup.stateText, "Falling behind")
        const backlog = findChild(indicator, "backlogList")
        verify(backlog.visible)
        verify(!findChild(indicator, "failureList").visible)
        verify(findChild(indicator, "interfaceList").visible)

        backend.recordingBacklog = {}
        verify(!backlog.visible)
        compare(String(indicator.displayColor), "#4caf50")
        compare(popup.stateText, "Healthy")
    }

    function test_freeDiskColour_data() {
        return [
            { tag: "unknown", bytes: -1, shown: false, color: "" },
            { tag: "zero", bytes: 0, shown: true, color: "#f44336" },
            { tag: "just below 500 MB", bytes: 524287999, shown: true, color: "#f44336" },
            { tag: "500 MB", bytes: 524288000, shown: true, color: "#ff9800" },
            { tag: "just below 2 GB", bytes: 2147483647, shown: true, color: "#ff9800" },
            { tag: "2 GB", bytes: 2147483648, shown: true, color: "#e0e0e0" },
        ]
    }

    function test_freeDiskColour(data) {
        const host = createIndicator()
        host.backend.loggingEnabled = true
        host.backend.logFreeBytes = data.bytes
        const popup = findChild(host.indicator, "statsPopup")
        popup.open()
        tryCompare(popup, "opened", true)
        const label = findChild(host.indicator, "freeDiskLabel")
        compare(label.visible, data.shown)
        if (data.shown)
            compare(String(label.color), data.color)
    }

    function test_runClockAndInterfaceRows() {
        const host = createIndicator()
        const backend = host.backend
        const label = findChild(host.indicator, "elapsedLabel")
        verify(!label.visible)
        backend.runStartTime = new Date(Date.now() - 3723000)
        verify(!label.visible)
        backend.loggingEnabled = true
        verify(label.visible)
        tryVerify(() => label.elapsed.startsWith("01:02:0"))
        backend.fileLogStats = { "b": { bytes: 1280, path: "/logs/b-0.tdmx" }, "A": { bytes: 512, path: "/logs/A-0.tdmx" } }
        compare(host.indicator.logInterfaces, ["A", "b"])
        backend.loggingEnabled = false
        verify(!label.visible)
        compare(host.indicator.implicitWidth, 18)
    }

    function test_popoverActionsEmitRequests() {
        const host = createIndicator()
        const indicator = host.indicator
        const popup = findChild(indicator, "statsPopup")
        const start = spy(indicator, "startRequested")
        const stop = spy(indicator, "stopRequested")
        const newRun = spy(indicator, "newRunRequested")

        mouseClick(indicator)
        tryCompare(popup, "opened", true)
        const startStop = findChild(popup.contentItem, "startStopButton")
        compare(startStop.text, "Start recording")
        verify(!findChild(popup.contentItem, "newRunButton").visible)
        mouseClick(startStop)
        compare(start.count, 1)
        tryCompare(popup, "visible", false)

        host.backend.loggingEnabled = true
        mouseClick(indicator)
        tryCompare(popup, "opened", true)
        const newRunButton = findChild(popup.contentItem, "newRunButton")
        compare(newRunButton.text, "New recording (Ctrl+Shift+N)")
        compare(startStop.text, "Stop recording…")
        verify(findChild(popup.contentItem, "emptyHint").visible)
        // The row lays the newly shown button out on the next polish.
        tryVerify(() => newRunButton.width > 0 && startStop.x >= newRunButton.x + newRunButton.width)
        mouseClick(newRunButton)
        compare(newRun.count, 1)
        tryCompare(popup, "visible", false)
        mouseClick(indicator)
        tryCompare(popup, "opened", true)
        mouseClick(startStop)
        compare(stop.count, 1)
        compare(start.count, 1)
    }

    // A recording of many interfaces fills a card taller than the window: the card keeps its top
    // inside the window and its buttons in reach, and its body scrolls through the rows.
    function test_tallCardStaysInsideTheWindow() {
        const host = createIndicator()
        const stats = {}
        for (let i = 0; i < 40; ++i)
            stats["Interface " + (i < 10 ? "0" : "") + i] = { bytes: 1024 * i, path: "/logs/Interface-" + i + "-0.tdmx" }
        host.backend.loggingEnabled = true
        host.backend.anyComInterfaceIsBusy = true
        host.backend.recordingState = Enums.Recording
        host.backend.fileLogStats = stats
        const popup = findChild(host.indicator, "statsPopup")
        mouseClick(host.indicator)
        tryCompare(popup, "opened", true)
        const body = findChild(popup.contentItem, "popoverBodyScroll")
        tryVerify(() => body.contentHeight > body.height, 5000, "the body does not scroll")
        verify(popup.y >= 0, "the card's top stands at " + popup.y)
        verify(popup.y + popup.height <= testCase.height - 42, "the card reaches " + (popup.y + popup.height))
        const startStop = findChild(popup.contentItem, "startStopButton")
        const at = startStop.mapToItem(testCase, 0, 0)
        verify(at.y >= 0 && at.y + startStop.height <= testCase.height, "the button stands at " + at.y)
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }

    // A spy connects when its target and signal name change, so both are set after creation.
    function spy(target, signalName) {
        const result = createTemporaryObject(signalSpyComponent, testCase)
        result.target = target
        result.signalName = signalName
        return result
    }
}
