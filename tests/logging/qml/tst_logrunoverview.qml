import QtQuick
import QtTest
import apps.logging

// The recording overview on plain run states; times in UTC (pinned by the test).
TestCase {
    id: testCase
    name: "LogRunOverviewPanel"
    width: 700
    height: 900
    visible: true
    when: windowShown

    // The run state lives and dies with the panel, as in the detail view.
    Component {
        id: panelComponent
        Item {
            property alias panel: panel
            property alias state: state

            width: 600
            height: 800

            LogRunState {
                id: state
            }
            LogRunOverviewPanel {
                id: panel
                width: 600
                logRunState: state
            }
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    readonly property int start: 1700000000

    function makePanel(runProps) {
        const holder = createTemporaryObject(panelComponent, testCase)
        const props = runProps ?? {}
        for (const key in props)
            holder.state[key] = props[key]
        return holder.panel
    }

    function test_statusPill_data() {
        return [
            { tag: "active", status: 0, text: "Active", color: "#4caf50" },
            { tag: "paused", status: 1, text: "Paused", color: "#ff9800" },
            { tag: "completed", status: 2, text: "Completed", color: "#2196f3" },
            { tag: "interrupted", status: 3, text: "Interrupted", color: "#f44336" },
            { tag: "none", status: -1, text: "Unknown", color: "#2d2d2d" },
            { tag: "out of range", status: 7, text: "Unknown", color: "#2d2d2d" },
        ]
    }

    function test_statusPill(data) {
        const panel = makePanel({ status: data.status })
        const pill = findChild(panel, "statusPill")
        const label = findChild(panel, "pillLabel")
        compare(label.text, data.text)
        compare(pill.color, data.color)
        compare(pill.implicitWidth, label.implicitWidth + 16)
    }

    function test_nothingSelected() {
        const panel = makePanel()
        compare(findChild(panel, "runName").text, "")
        compare(findChild(panel, "intervalLine").text, "")
        verify(!findChild(panel, "locationRow").visible)
        verify(!findChild(panel, "locationCaption").visible)
        verify(!findChild(panel, "conversionButton").visible)
        verify(!findChild(panel, "clock").running)
    }

    function test_intervalLine_data() {
        const converted = [{ name: "a-000.tdmx", archived: true, firstTUs: (start + 10) * 1000000,
                             lastTUs: (start + 90) * 1000000 },
                           { name: "b-000.tdmx", archived: false, firstTUs: start * 1000000,
                             lastTUs: (start + 900) * 1000000 },
                           { name: "c-000.tdmx", archived: true, firstTUs: (start + 12) * 1000000,
                             lastTUs: (start + 30) * 1000000 }]
        return [
            { tag: "closed", status: 2, end: start + 125, recs: [],
              text: "2023-11-14 22:13 — 2023-11-14 22:15 · 2 m 05 s" },
            // The stored start and end are whole seconds: so is a length taken from them.
            { tag: "active with end: closed", status: 0, end: start + 5, recs: [],
              text: "2023-11-14 22:13 — 2023-11-14 22:13 · 5 s" },
            // The span of the archived samples, as ANALYSIS shows it, where there is one.
            { tag: "closed with converted files", status: 2, end: start + 6,
              recs: [{ name: "a-000.tdmx", archived: true, firstTUs: start * 1000000 + 400000,
                       lastTUs: start * 1000000 + 3000000 },
                     { name: "b-000.tdmx", archived: true, firstTUs: start * 1000000 + 410000,
                       lastTUs: start * 1000000 + 5690000 },
                     { name: "c-000.tdmx", archived: false }],
              text: "2023-11-14 22:13 — 2023-11-14 22:13 · 5.29 s" },
            { tag: "paused without end", status: 1, end: undefined, recs: [], text: "2023-11-14 22:13 — ongoing" },
            { tag: "interrupted, nothing converted", status: 3, end: null,
              recs: [{ name: "a-000.tdmx", archived: false, lastTUs: (start + 50) * 1000000 }], text: "2023-11-14 22:13 — interrupted" },
            { tag: "interrupted, converted files only", status: 3, end: null, recs: converted,
              text: "2023-11-14 22:13 — interrupted · 1 m 20 s captured" },
            { tag: "interrupted, converted files without their first sample time", status: 3, end: null,
              recs: [{ name: "a-000.tdmx", archived: true, lastTUs: (start + 90) * 1000000 + 700000 }],
              text: "2023-11-14 22:13 — interrupted · ~1 m 30 s captured" },
        ]
    }

    function test_intervalLine(data) {
        const panel = makePanel({ status: data.status, startTime: start, endTime: data.end,
                                  artifacts: { recordings: data.recs } })
        compare(findChild(panel, "intervalLine").text, data.text)
        verify(!findChild(panel, "clock").running || data.status === 0)
    }

    function test_noStartNoLine() {
        const panel = makePanel({ status: 2, endTime: start })
        compare(findChild(panel, "intervalLine").text, "")
    }

    function test_activeRunTicks() {
        const now = Math.floor(Date.now() / 1000)
        const panel = makePanel({ status: 0, startTime: now - 3 })
        const line = findChild(panel, "intervalLine")
        verify(findChild(panel, "clock").running)
        verify(line.text.indexOf(" — recording · ") > 0, line.text)
        const first = line.text
        tryVerify(() => line.text !== first, 3000)
        panel.logRunState.status = 2
        verify(!findChild(panel, "clock").running)
        compare(line.text.indexOf(" — ongoing") > 0, true)
    }

    function test_conversionButton_data() {
        return [
            { tag: "active run", status: 0, recs: [{ name: "f.tdmx", archived: false }], visible: false },
            { tag: "convert now", status: 2, recs: [{ name: "f.tdmx", archived: true }, { name: "f.tdmx", archived: false }], visible: true,
              text: "Convert now" },
            { tag: "retry", status: 1, recs: [{ name: "f.tdmx", archived: false }, { name: "f.tdmx", archived: false, failed: true }], visible: true,
              text: "Retry conversion" },
            { tag: "all converted", status: 2, recs: [{ name: "f.tdmx", archived: true }, { name: "f.tdmx", archived: true, failed: true }],
              visible: false },
            { tag: "no files", status: 3, recs: [], visible: false },
            { tag: "no recordings key", status: 3, recs: undefined, visible: false },
        ]
    }

    function test_conversionButton(data) {
        const artifacts = data.recs === undefined ? {} : { recordings: data.recs }
        const panel = makePanel({ status: data.status, startTime: start, endTime: start + 60, artifacts: artifacts })
        const button = findChild(panel, "conversionButton")
        compare(button.visible, data.visible)
        if (data.visible) {
            compare(button.text, data.text)
            const retries = createTemporaryObject(spyComponent, testCase,
                                                  { target: panel, signalName: "archiveRetryRequested" })
            mouseClick(button)
            compare(retries.count, 1)
        }
    }

    function test_factsAndFolders() {
        const panel = makePanel({ status: 2, startTime: start, endTime: start + 60, name: "<b>run</b>",
                                  parentSessionName: "Line A", measurement: "rig-7",
                                  artifacts: { logRoot: "/data/logs/a/very/long/path/to/the/log/root", recordings: [],
                                               recordingDir: "/data/logs/sessions/r1" } })
        compare(findChild(panel, "runName").textFormat, Text.PlainText)
        compare(findChild(panel, "sessionValue").text, "Line A")
        compare(findChild(panel, "deviceValue").text, "rig-7")
        verify(findChild(panel, "locationRow").visible)
        compare(findChild(panel, "locationPath").elide, Text.ElideLeft)
        const folders = createTemporaryObject(spyComponent, testCase, { target: panel, signalName: "openFolderRequested" })
        mouseClick(findChild(panel, "locationButton"))
        findChild(panel, "fileList").openFolderRequested("/data/logs/sessions/r1")
        compare(folders.signalArguments.map(a => a[0]),
                ["/data/logs/a/very/long/path/to/the/log/root", "/data/logs/sessions/r1"])
    }
}
