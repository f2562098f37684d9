import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import apps.alerts

// The alert monitor over sample records: counts per severity, the active alerts and the history.
Item {
    id: root

    readonly property int _warningCount: _countBySeverity(0)
    readonly property int _errorCount: _countBySeverity(1)
    readonly property int _criticalCount: _countBySeverity(2)

    function _countBySeverity(severity) {
        let count = 0
        for (let i = 0; i < mockActiveAlerts.count; ++i) {
            if (mockActiveAlerts.get(i).severity === severity)
                ++count
        }
        return count
    }

    function _onAcknowledge(index) {
        mockActiveAlerts.setProperty(index, "state", "acknowledged")
    }

    function _onEditRule(index) {
        console.debug("Edit rule requested for: " + mockActiveAlerts.get(index).ruleName)
    }

    ListModel {
        id: mockActiveAlerts

        objectName: "mockActiveAlerts"

        ListElement { ruleName: "Battery over-temperature"; signalName: "battery.cell1.temp_c"; severity: 2; triggeredAt: "14:23:11"; currentValue: 87.42; state: "active" }
        ListElement { ruleName: "Pack voltage low"; signalName: "battery.pack_voltage"; severity: 2; triggeredAt: "14:21:48"; currentValue: 41.2; state: "active" }
        ListElement { ruleName: "Motor RPM unstable"; signalName: "motor.rpm"; severity: 1; triggeredAt: "14:19:02"; currentValue: 4823; state: "acknowledged" }
        ListElement { ruleName: "Auxiliary fan reporting"; signalName: "aux.fan_speed"; severity: 0; triggeredAt: "14:17:33"; currentValue: 1200; state: "active" }
    }

    ListModel {
        id: mockHistory

        ListElement { ruleName: "Pack voltage low"; signalName: "battery.pack_voltage"; severity: 2; triggeredAt: "14:21:48"; clearedAt: ""; sessionId: "session-2026-05-21-a"; triggeringValue: 41.2 }
        ListElement { ruleName: "Coolant temperature high"; signalName: "thermal.coolant_in"; severity: 1; triggeredAt: "14:18:55"; clearedAt: "14:19:42"; sessionId: "session-2026-05-21-a"; triggeringValue: 71.8 }
        ListElement { ruleName: "CAN bus error rate"; signalName: "can0.error_rate"; severity: 2; triggeredAt: "14:12:03"; clearedAt: "14:12:31"; sessionId: "session-2026-05-21-a"; triggeringValue: 12 }
        ListElement { ruleName: "Motor RPM unstable"; signalName: "motor.rpm"; severity: 1; triggeredAt: "14:05:22"; clearedAt: "14:05:55"; sessionId: "session-2026-05-21-a"; triggeringValue: 4910 }
        ListElement { ruleName: "Test signal stale"; signalName: "test.heartbeat"; severity: 0; triggeredAt: "13:58:17"; clearedAt: "13:58:24"; sessionId: "session-2026-05-21-a"; triggeringValue: 0 }
        ListElement { ruleName: "Pack voltage low"; signalName: "battery.pack_voltage"; severity: 2; triggeredAt: "13:42:08"; clearedAt: "13:43:21"; sessionId: "session-2026-05-21-a"; triggeringValue: 40.9 }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginLarge
        spacing: TmUtils.Sizing.spacingMedium

        AlertSummaryStrip {
            objectName: "summaryStrip"
            Layout.fillWidth: true
            warningCount: root._warningCount
            errorCount: root._errorCount
            criticalCount: root._criticalCount
        }

        SplitView {
            id: contentSplit

            Layout.fillWidth: true
            Layout.fillHeight: true
            orientation: Qt.Vertical

            ActiveAlertsPanel {
                objectName: "activeAlertsPanel"
                SplitView.preferredHeight: contentSplit.height * 0.55
                SplitView.minimumHeight: 200
                model: mockActiveAlerts
                onAcknowledgeRequested: (index) => root._onAcknowledge(index)
                onRuleEditRequested: (index) => root._onEditRule(index)
            }

            AlertHistoryPanel {
                objectName: "historyPanel"
                SplitView.minimumHeight: 150
                model: mockHistory
            }
        }
    }
}
