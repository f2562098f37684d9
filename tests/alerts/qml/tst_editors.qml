import QtQuick
import QtTest
import apps.alerts

// The condition and action list editors on their own.
Item {
    id: host

    width: 700
    height: 700

    Component {
        id: conditionComponent
        ConditionEditor {
            width: 600
        }
    }
    Component {
        id: actionsComponent
        ActionListEditor {
            width: 600
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    TestCase {
        name: "Editors"
        when: windowShown

        function test_parseNumber_data() {
            return [
                { tag: "unit", text: "12.5 kg", value: 12.5 },
                { tag: "letters", text: "abc", value: 0 },
                { tag: "empty", text: "", value: 0 },
                { tag: "comma", text: "1,5", value: 1 },
                { tag: "exponent", text: "-3e2", value: -300 },
                { tag: "leading space", text: " 7", value: 7 },
                { tag: "negative zero", text: "-0", value: 0 },
                { tag: "Infinity", text: "Infinity", value: 0 },
                { tag: "overflow", text: "1e400", value: 0 },
            ]
        }

        function test_parseNumber(data) {
            const editor = createTemporaryObject(conditionComponent, host)
            const spy = createTemporaryObject(spyComponent, host, { target: editor, signalName: "conditionWasChanged" })
            const field = findChild(editor, "thresholdField")
            field.text = data.text
            field.editingFinished()
            compare(spy.count, 1)
            const announced = spy.signalArguments[0][0]
            compare(announced.threshold, data.value)
            verify(1 / announced.threshold !== -Infinity)
            compare(field.text, String(data.value))
            compare(JSON.stringify(announced),
                    JSON.stringify({ type: 0, comparator: ">", threshold: data.value, lowerBound: 0, upperBound: 0, timeoutSeconds: 5 }))
        }

        function test_betweenKeepsThresholdAndUnknownMembersSurvive() {
            const editor = createTemporaryObject(conditionComponent, host, {
                condition: { type: 0, comparator: ">", threshold: 80, lowerBound: 0, upperBound: 0, timeoutSeconds: 5, note: "mine" }
            })
            const spy = createTemporaryObject(spyComponent, host, { target: editor, signalName: "conditionWasChanged" })
            const comparator = findChild(editor, "comparatorCombo")
            comparator.currentIndex = 2
            comparator.activated(2)
            const announced = spy.signalArguments[0][0]
            compare(announced.comparator, "between")
            compare(announced.threshold, 80)
            compare(announced.note, "mine")
            tryVerify(() => findChild(editor, "lowerField").visible)
            verify(!findChild(editor, "thresholdField").visible)
            // Type 0 -> 1 -> 0 keeps comparator, threshold and bounds.
            const type = findChild(editor, "typeCombo")
            type.currentIndex = 1
            type.activated(1)
            type.currentIndex = 0
            type.activated(0)
            compare(spy.count, 3)
            const last = spy.signalArguments[2][0]
            compare(last.comparator, "between")
            compare(last.threshold, 80)
            compare(last.note, "mine")
        }

        function test_comingSoonTypeAnnouncesNothing() {
            const editor = createTemporaryObject(conditionComponent, host)
            const spy = createTemporaryObject(spyComponent, host, { target: editor, signalName: "conditionWasChanged" })
            const type = findChild(editor, "typeCombo")
            type.currentIndex = 3
            type.activated(3)
            compare(spy.count, 0)
            compare(type.currentIndex, 0)
            compare(type.currentText, "Threshold")
        }

        function test_unknownTypeShowsThePlaceholder() {
            const editor = createTemporaryObject(conditionComponent, host, { condition: { type: 9, comparator: ">" } })
            const type = findChild(editor, "typeCombo")
            compare(type.currentText, "Threshold")
            tryVerify(() => findChild(editor, "placeholderSubform") !== null)
            const spy = createTemporaryObject(spyComponent, host, { target: editor, signalName: "conditionWasChanged" })
            type.activated(0)
            compare(spy.signalArguments[0][0].type, 0)
            tryVerify(() => findChild(editor, "thresholdSubform") !== null)
        }

        function test_actions() {
            const editor = createTemporaryObject(actionsComponent, host)
            const spy = createTemporaryObject(spyComponent, host, { target: editor, signalName: "actionsWasChanged" })
            verify(findChild(editor, "emptyNote").visible)
            const add = findChild(editor, "addCombo")
            compare(add.displayText, "+ Add action…")
            add.activated(1)
            compare(JSON.stringify(spy.signalArguments[0][0]), '[{"type":"sound","config":{}}]')
            verify(!findChild(editor, "emptyNote").visible)
            compare(add.currentIndex, -1)
            compare(add.displayText, "+ Add action…")

            const first = { type: "banner", config: { a: 1 } }
            const middle = { type: "webhook", config: {} }
            const third = { type: "pager", config: {} }
            editor.actions = [first, middle, third]
            const emitted = []
            editor.actionsWasChanged.connect((list) => emitted.push(list))
            const repeater = findChild(editor, "actionRepeater")
            compare(findChild(repeater.itemAt(1), "actionLabel").text, "Webhook (coming soon)")
            compare(findChild(repeater.itemAt(2), "actionLabel").text, "pager")
            findChild(repeater.itemAt(1), "removeActionButton").clicked()
            compare(spy.count, 2)
            compare(JSON.stringify(emitted[0]), JSON.stringify([first, third]))
            // The list shown holds the very action objects it was given, configs included.
            compare(editor._shown.length, 2)
            verify(editor._shown[0] === first)
            verify(editor._shown[1] === third)
        }
    }
}
