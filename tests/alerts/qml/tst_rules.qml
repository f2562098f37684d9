import QtQuick
import QtTest
import apps.alerts

// The rules view with its list and editor over the sample rules.
Item {
    id: host

    width: 1200
    height: 1000

    Component {
        id: rulesComponent
        AlertRulesView {
            anchors.fill: parent
        }
    }
    Component {
        id: editorComponent
        RuleEditorPanel {
            width: 700
            height: 900
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "Rules"
        when: windowShown

        function rowOf(view, ruleId) {
            const list = findChild(view, "rulesList")
            tryVerify(() => list.count > 0 && list.itemAtIndex(list.count - 1) !== null)
            for (let i = 0; i < list.count; ++i) {
                const row = list.itemAtIndex(i)
                if (row && row.ruleId === ruleId)
                    return row
            }
            return null
        }

        function test_editsShareUntouchedNestedObjects() {
            const condition = { type: 0, comparator: ">", threshold: 1, lowerBound: 0, upperBound: 0, timeoutSeconds: 5 }
            const actions = [{ type: "log", config: {} }]
            const given = { ruleId: "r", ruleName: "Name", description: "", enabledRule: true, interfaceName: "",
                            signalName: "x", severity: 3, condition: condition, actions: actions, debounceSamples: 0 }
            const panel = createTemporaryObject(editorComponent, host)
            panel.rule = given
            const emitted = []
            panel.ruleWasChanged.connect((updatedRule) => emitted.push(updatedRule))
            compare(findChild(panel, "debounceBox").value, 1)
            compare(findChild(panel, "severityBox").currentText, "")
            compare(findChild(panel, "interfaceLine").text, "Interface: —")
            const name = findChild(panel, "nameField")
            name.insert(name.length, "A")
            compare(emitted.length, 0)
            name.editingFinished()
            compare(emitted.length, 1)
            const updated = emitted[0]
            compare(updated.ruleName, "NameA")
            compare(JSON.stringify(updated.condition), JSON.stringify(condition))
            // The edited copy is a new object that shares the untouched nested objects.
            verify(panel._current !== given)
            verify(panel._current.condition === condition)
            verify(panel._current.actions === actions)
            compare(given.ruleName, "Name")
        }

        function test_newRule() {
            const view = createTemporaryObject(rulesComponent, host)
            mouseClick(findChild(view, "newRuleButton"))
            const model = findChild(view, "mockRules")
            compare(model.count, 6)
            const row = model.get(5)
            compare(row.ruleName, "New rule")
            compare(row.interfaceName, "can0")
            compare(row.signalName, "battery.cell1.temp_c")
            compare(row.severity, 1)
            compare(row.conditionJson, '{"type":0,"comparator":">","threshold":0,"lowerBound":0,"upperBound":0,"timeoutSeconds":5}')
            compare(row.actionsJson, "[]")
            compare(view.selectedRuleId, row.ruleId)
            const editor = findChild(view, "ruleEditorPanel")
            compare(editor.rule.ruleName, "New rule")
            verify(rowOf(view, row.ruleId).selected)
        }

        function test_selectionEditsAndDeletion() {
            const view = createTemporaryObject(rulesComponent, host)
            const editor = findChild(view, "ruleEditorPanel")
            verify(findChild(editor, "emptyState").visible)
            compare(findChild(editor, "emptyTitle").text, "Select a rule to edit")
            mouseClick(rowOf(view, "rule-2"), 20, 10)
            compare(editor.rule.ruleName, "Pack voltage low")
            const name = findChild(editor, "nameField")
            name.remove(0, name.length)
            name.insert(0, "Pack voltage very low")
            name.editingFinished()
            const model = findChild(view, "mockRules")
            compare(model.get(1).ruleName, "Pack voltage very low")
            mouseClick(rowOf(view, "rule-3"), 20, 10)
            compare(name.text, "Motor RPM unstable")
            mouseClick(rowOf(view, "rule-2"), 20, 10)
            compare(name.text, "Pack voltage very low")

            // The condition editor's edit comes back as compact JSON in the row.
            const threshold = findChild(editor, "thresholdField")
            threshold.text = "41.5"
            threshold.editingFinished()
            compare(model.get(1).conditionJson, '{"type":0,"comparator":"<","threshold":41.5,"lowerBound":0,"upperBound":0,"timeoutSeconds":5}')

            mouseClick(findChild(editor, "deleteButton"))
            compare(model.count, 4)
            compare(view.selectedRuleId, "")
            verify(findChild(editor, "emptyState").visible)
        }

        function test_search() {
            const view = createTemporaryObject(rulesComponent, host)
            const panel = findChild(view, "ruleListPanel")
            panel.searchText = "BATTERY"
            const visibleNames = () => {
                const names = []
                for (const id of ["rule-1", "rule-2", "rule-3", "rule-4", "rule-5"]) {
                    if (rowOf(view, id).visible)
                        names.push(rowOf(view, id).ruleName)
                }
                return names
            }
            compare(visibleNames(), ["Battery over-temperature", "Pack voltage low"])
            panel.searchText = "can0"
            compare(visibleNames(), [])
            verify(!findChild(panel, "emptyState").visible)
            compare(findChild(panel, "ruleCount").text, "(5)")
        }

        function test_toggleFromTheListReachesTheEditor() {
            const view = createTemporaryObject(rulesComponent, host)
            mouseClick(rowOf(view, "rule-1"), 20, 10)
            const editor = findChild(view, "ruleEditorPanel")
            verify(editor.rule.enabledRule)
            findChild(rowOf(view, "rule-1"), "loggingEnabledCheckBox").toggle()
            verify(!editor.rule.enabledRule)
            compare(view.selectedRuleId, "rule-1")
        }
    }
}
