import QtQuick
import QtQuick.Controls
import QtTest
import TestSupport
import apps.alerts

// The alerts area's lists, each given more rows than it shows: each shows its scroll bar while it
// rests, its rows' texts and controls stand clear of the bar, and notch after notch of a mouse wheel
// over the list brings its last row into view whole.
Item {
    id: host

    width: 1000
    height: 700

    Component {
        id: monitorComponent
        AlertMonitorView {
            anchors.fill: parent
        }
    }
    Component {
        id: rulesComponent
        AlertRulesView {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "Lists"
        when: windowShown

        function init_data() {
            return [
                { tag: "active alerts", view: monitorComponent, list: "alertsList", bar: "alertsScrollBar",
                  row: i => ({ ruleName: "Added alert " + i, signalName: "added.signal_" + i, severity: i % 3,
                               triggeredAt: "15:00:" + String(i).padStart(2, "0"), currentValue: i, state: "active" }) },
                { tag: "history", view: monitorComponent, list: "historyList", bar: "historyScrollBar",
                  row: i => ({ ruleName: "Added event " + i, signalName: "added.signal_" + i, severity: i % 3,
                               triggeredAt: "12:00:" + String(i).padStart(2, "0"), clearedAt: "", sessionId: "s",
                               triggeringValue: i }) },
                { tag: "rules", view: rulesComponent, list: "rulesList", bar: "rulesScrollBar",
                  row: i => ({ ruleId: "added-" + i, ruleName: "Added rule " + i, description: "", enabledRule: true,
                               interfaceName: "can0", signalName: "added.signal_" + i, severity: i % 4,
                               conditionJson: '{"type":0,"comparator":">","threshold":1,"lowerBound":0,"upperBound":0,"timeoutSeconds":5}',
                               actionsJson: "[]", debounceSamples: 1 }) }
            ]
        }

        // The descendants of a row a user reads or presses: texts and controls, shown.
        function contentOf(item) {
            let found = []
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible || child.width <= 0 || child.height <= 0)
                    continue
                if (child.lineCount !== undefined || child.focusPolicy !== undefined)
                    found.push(child)
                else
                    found = found.concat(contentOf(child))
            }
            return found
        }

        function shownWhole(row, list) {
            const top = row.mapToItem(list, 0, 0).y
            return row.visible && top >= -0.5 && top + row.height <= list.height + 0.5
        }

        function test_toTheEndByTheWheel(data) {
            const view = createTemporaryObject(data.view, host)
            const list = findChild(view, data.list)
            verify(list)
            for (let i = 0; i < 30; ++i)
                list.model.append(data.row(i))
            verify(Waits.windowPolished(list), "the list laid out its rows")
            verify(list.contentHeight > list.height, "the list holds more than it shows")

            const bar = findChild(list, data.bar)
            verify(bar, "the list has no scroll bar")
            // On show while the list rests: the style fades in the handle of a bar turned on.
            tryVerify(() => bar.visible && bar.contentItem.opacity > 0, 5000, "the scroll bar is not on show")
            const barLeft = bar.mapToItem(list, 0, 0).x
            for (let i = 0; i < list.count; ++i) {
                const row = list.itemAtIndex(i)
                if (!row || !row.visible)
                    continue
                for (const item of contentOf(row)) {
                    const right = item.mapToItem(list, item.width, 0).x
                    verify(right <= barLeft + 0.5, "row " + i + ": " + item + " ends at " + right
                           + ", under the scroll bar from " + barLeft)
                }
            }

            // Each notch is stamped later than the input before it, as a user's is: the list drops a
            // notch that seems to come no later.
            let notches = 0
            const last = () => list.itemAtIndex(list.count - 1)
            while (!(last() && shownWhole(last(), list)) && notches < 100) {
                const before = list.contentY
                mouseWheel(list, list.width / 2, list.height / 2, 0, -120, Qt.NoButton, Qt.NoModifier, 20)
                ++notches
                tryVerify(() => !list.moving, 5000, "the list comes to rest")
                verify(list.contentY > before || (last() && shownWhole(last(), list)),
                       "notch " + notches + " did not move the list from " + before)
                verify(bar.visible && bar.contentItem.opacity > 0, "after notch " + notches + " the bar is not on show")
            }
            verify(last() && shownWhole(last(), list), "the last row is not in view whole after " + notches + " notches")
        }
    }
}
