import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import apps.alerts

// The alert rules over sample rows held in memory: the list on the left, the editor of the selected
// rule on the right. This view alone changes the rows and the selection.
Item {
    id: root

    property string selectedRuleId: ""
    readonly property var mockSignals: [
        { interfaceName: "can0", signalName: "battery.cell1.temp_c" },
        { interfaceName: "can0", signalName: "battery.pack_voltage" },
        { interfaceName: "can0", signalName: "battery.pack_current" },
        { interfaceName: "can0", signalName: "motor.rpm" },
        { interfaceName: "can0", signalName: "motor.temp_c" },
        { interfaceName: "modbus0", signalName: "thermal.coolant_in" },
        { interfaceName: "modbus0", signalName: "thermal.coolant_out" },
        { interfaceName: "modbus0", signalName: "aux.fan_speed" },
        { interfaceName: "serial0", signalName: "test.heartbeat" }
    ]
    // Bumped on every change of the rows, so that the editor's rule is built anew.
    property int _revision: 0

    function _findRuleIndex(ruleId) {
        for (let i = 0; i < mockRules.count; ++i) {
            if (mockRules.get(i).ruleId === ruleId)
                return i
        }
        return -1
    }

    function _selectedRule() {
        const index = _findRuleIndex(selectedRuleId)
        if (index < 0)
            return null
        const row = mockRules.get(index)
        return {
            ruleId: row.ruleId,
            ruleName: row.ruleName,
            description: row.description,
            enabledRule: row.enabledRule,
            interfaceName: row.interfaceName,
            signalName: row.signalName,
            severity: row.severity,
            condition: JSON.parse(row.conditionJson),
            actions: JSON.parse(row.actionsJson),
            debounceSamples: row.debounceSamples
        }
    }

    function _onRuleSelected(ruleId) {
        selectedRuleId = ruleId
    }

    function _onRuleToggled(ruleId, enabled) {
        const index = _findRuleIndex(ruleId)
        if (index >= 0 && mockRules.get(index).enabledRule !== enabled)
            mockRules.setProperty(index, "enabledRule", enabled)
    }

    function _onRuleChanged(updatedRule) {
        const index = _findRuleIndex(updatedRule.ruleId)
        if (index < 0)
            return
        mockRules.setProperty(index, "ruleName", updatedRule.ruleName)
        mockRules.setProperty(index, "description", updatedRule.description ? updatedRule.description : "")
        mockRules.setProperty(index, "enabledRule", updatedRule.enabledRule)
        mockRules.setProperty(index, "interfaceName", updatedRule.interfaceName)
        mockRules.setProperty(index, "signalName", updatedRule.signalName)
        mockRules.setProperty(index, "severity", updatedRule.severity)
        mockRules.setProperty(index, "conditionJson", JSON.stringify(updatedRule.condition))
        mockRules.setProperty(index, "actionsJson", JSON.stringify(updatedRule.actions))
        mockRules.setProperty(index, "debounceSamples", updatedRule.debounceSamples)
    }

    function _onDeleteRequested(ruleId) {
        const index = _findRuleIndex(ruleId)
        if (index < 0)
            return
        mockRules.remove(index)
        selectedRuleId = ""
    }

    function _onCreateRequested() {
        const ruleId = "rule-" + Date.now()
        const first = mockSignals.length > 0 ? mockSignals[0] : null
        mockRules.append({
            ruleId: ruleId,
            ruleName: qsTr("New rule"),
            description: "",
            enabledRule: true,
            interfaceName: first ? first.interfaceName : "",
            signalName: first ? first.signalName : "",
            severity: 1,
            conditionJson: JSON.stringify({ type: 0, comparator: ">", threshold: 0, lowerBound: 0, upperBound: 0, timeoutSeconds: 5 }),
            actionsJson: "[]",
            debounceSamples: 1
        })
        selectedRuleId = ruleId
    }

    ListModel {
        id: mockRules

        objectName: "mockRules"

        ListElement { ruleId: "rule-1"; ruleName: "Battery over-temperature"; description: "Critical shutdown threshold for cell temperatures"; enabledRule: true; interfaceName: "can0"; signalName: "battery.cell1.temp_c"; severity: 3; conditionJson: '{"type":0,"comparator":">","threshold":80,"lowerBound":0,"upperBound":0,"timeoutSeconds":5}'; actionsJson: '[{"type":"banner","config":{}},{"type":"sound","config":{}}]'; debounceSamples: 3 }
        ListElement { ruleId: "rule-2"; ruleName: "Pack voltage low"; description: ""; enabledRule: true; interfaceName: "can0"; signalName: "battery.pack_voltage"; severity: 2; conditionJson: '{"type":0,"comparator":"<","threshold":42,"lowerBound":0,"upperBound":0,"timeoutSeconds":5}'; actionsJson: '[{"type":"banner","config":{}}]'; debounceSamples: 5 }
        ListElement { ruleId: "rule-3"; ruleName: "Motor RPM unstable"; description: "Outside normal operating envelope"; enabledRule: true; interfaceName: "can0"; signalName: "motor.rpm"; severity: 1; conditionJson: '{"type":0,"comparator":"outside","threshold":0,"lowerBound":1000,"upperBound":6000,"timeoutSeconds":5}'; actionsJson: '[{"type":"log","config":{}}]'; debounceSamples: 10 }
        ListElement { ruleId: "rule-4"; ruleName: "Coolant flow stale"; description: "No update suggests sensor failure"; enabledRule: true; interfaceName: "modbus0"; signalName: "thermal.coolant_in"; severity: 2; conditionJson: '{"type":1,"comparator":">","threshold":0,"lowerBound":0,"upperBound":0,"timeoutSeconds":10}'; actionsJson: '[{"type":"banner","config":{}}]'; debounceSamples: 1 }
        ListElement { ruleId: "rule-5"; ruleName: "Test heartbeat missing"; description: ""; enabledRule: false; interfaceName: "serial0"; signalName: "test.heartbeat"; severity: 0; conditionJson: '{"type":1,"comparator":">","threshold":0,"lowerBound":0,"upperBound":0,"timeoutSeconds":30}'; actionsJson: "[]"; debounceSamples: 1 }
    }

    Connections {
        target: mockRules
        function onDataChanged() { root._revision++ }
        function onRowsInserted() { root._revision++ }
        function onRowsRemoved() { root._revision++ }
    }

    SplitView {
        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginLarge
        orientation: Qt.Horizontal

        RuleListPanel {
            objectName: "ruleListPanel"
            SplitView.preferredWidth: 320
            SplitView.minimumWidth: 240
            model: mockRules
            selectedRuleId: root.selectedRuleId
            onRuleSelected: (ruleId) => root._onRuleSelected(ruleId)
            onRuleToggled: (ruleId, enabled) => root._onRuleToggled(ruleId, enabled)
            onCreateRequested: root._onCreateRequested()
        }

        RuleEditorPanel {
            objectName: "ruleEditorPanel"
            SplitView.fillWidth: true
            SplitView.minimumWidth: 400
            rule: {
                root._revision
                return root._selectedRule()
            }
            availableSignals: root.mockSignals
            onRuleWasChanged: (updatedRule) => root._onRuleChanged(updatedRule)
            onDeleteRuleRequested: (ruleId) => root._onDeleteRequested(ruleId)
        }
    }
}
