import QtQuick
import QtTest
import apps.alerts

// The monitor view over its sample alerts: counts, the active alerts and the history.
Item {
    id: host

    width: 1000
    height: 900

    Component {
        id: monitorComponent
        AlertMonitorView {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "Monitor"
        when: windowShown

        property var view

        function init() {
            view = createTemporaryObject(monitorComponent, host)
        }

        function levelTexts(strip) {
            const groups = findChild(strip, "levelGroups")
            const result = []
            for (let i = 0; i < groups.count; ++i) {
                const group = groups.itemAt(i)
                const label = findChild(group, "levelLabel")
                const count = findChild(group, "levelCount")
                result.push([label.text, count.text, String(count.color)])
            }
            return result
        }

        function test_summaryStrip() {
            const strip = findChild(view, "summaryStrip")
            compare(findChild(strip, "totalCount").text, "4")
            compare(levelTexts(strip), [["Critical", "2", "#ffffff"], ["Error", "1", "#ffffff"], ["Warning", "1", "#ffffff"]])
            strip.warningCount = 0
            compare(levelTexts(strip)[2], ["Warning", "0", "#b3b3b3"])
        }

        function test_activeAlerts() {
            const panel = findChild(view, "activeAlertsPanel")
            compare(findChild(panel, "countLabel").text, "4")
            compare(String(findChild(panel, "countPill").color), "#f44336")
            const list = findChild(panel, "alertsList")
            tryVerify(() => list.itemAtIndex(3) !== null)
            const row = (i) => list.itemAtIndex(i)
            verify(findChild(row(2), "ackTag").visible)
            verify(!findChild(row(0), "ackTag").visible)
            compare(findChild(row(0), "collapsedValue").text, "87.42")
            compare(findChild(row(2), "collapsedValue").text, "4823.00")

            mouseClick(row(2), 10, 10)
            compare(panel.expandedIndex, 2)
            mouseClick(row(0), 10, 10)
            compare(panel.expandedIndex, 0)
            compare(findChild(row(0), "expandedValue").text, "87.4200")
            mouseClick(row(0), 10, 10)
            compare(panel.expandedIndex, -1)

            panel.expandedIndex = 0
            const acknowledge = findChild(row(0), "acknowledgeButton")
            tryVerify(() => acknowledge.visible && acknowledge.height > 0)
            acknowledge.clicked()
            compare(findChild(row(0), "statusText").text, "Acknowledged")
            compare(acknowledge.text, "Acknowledged")
            verify(!acknowledge.enabled)
            compare(findChild(view, "totalCount").text, "4")
            compare(view._criticalCount, 2)
        }

        function test_editRuleOnlyLogs() {
            const panel = findChild(view, "activeAlertsPanel")
            panel.expandedIndex = 3
            const list = findChild(panel, "alertsList")
            tryVerify(() => list.itemAtIndex(3) !== null)
            const row = list.itemAtIndex(3)
            const edit = findChild(row, "editRuleButton")
            tryVerify(() => edit.visible && edit.height > 0)
            edit.clicked()
            compare(panel.expandedIndex, 3)
        }

        function test_history() {
            const panel = findChild(view, "historyPanel")
            compare(findChild(panel, "historyCount").text, "(6 events)")
            const list = findChild(panel, "historyList")
            tryVerify(() => list.itemAtIndex(1) !== null)
            const first = list.itemAtIndex(0)
            compare(findChild(first, "timeCell").text, "14:21:48")
            compare(findChild(first, "severityCell").severityText, "Critical")
            compare(findChild(first, "ruleCell").text, "Pack voltage low")
            compare(findChild(first, "signalCell").text, "battery.pack_voltage")
            compare(findChild(first, "valueCell").text, "41.20")
            compare(first.color.a, 0)
            const second = list.itemAtIndex(1)
            verify(second.color.a > 0.35 && second.color.a < 0.45)
        }
    }
}
