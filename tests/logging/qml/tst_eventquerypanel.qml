import QtQuick
import QtTest
import TestSupport
import apps.logging

// The event query panel on a plain state object; times in UTC (pinned by the test).
TestCase {
    id: testCase
    name: "EventQueryPanel"
    width: 400
    height: 900
    visible: true
    when: windowShown

    // The state lives and dies with the panel, as in the shell.
    Component {
        id: panelComponent
        Item {
            property alias panel: panel
            property alias state: state

            width: 320
            height: 800

            LogEventQueryState {
                id: state
                signalNames: ["a", "b"]
                conditions: [{ signal: "a", op: ">", rhs: "value", value: 1, rhsSignal: "" }]
            }
            LogEventQueryPanel {
                id: panel
                anchors.fill: parent
                state: state
            }
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function argsOf(signalSpy) {
        return signalSpy.signalArguments.map(args => Array.from(args))
    }

    function makePanel(stateProps) {
        const holder = createTemporaryObject(panelComponent, testCase)
        const props = stateProps ?? {}
        for (const key in props)
            holder.state[key] = props[key]
        return holder.panel
    }

    function findAll(item, name) {
        let found = []
        if (item.objectName === name)
            found.push(item)
        const children = Array.from(item.children)
        if (item.contentItem && item.contentItem !== item && children.indexOf(item.contentItem) < 0)
            children.push(item.contentItem)
        for (let i = 0; i < children.length; ++i)
            found = found.concat(findAll(children[i], name))
        return found
    }

    function test_summaryLine_data() {
        return [
            { tag: "none matched, truncated", summary: { count: 0, totalDurationUs: 0, truncated: true },
              text: "No events matched." },
            { tag: "truncated", summary: { count: 500, totalDurationUs: 9e9, truncated: true },
              text: "500 of many · raise the minimum duration" },
            { tag: "complete", summary: { count: 3, totalDurationUs: 4500000, truncated: false },
              text: "3 events · 4.50 s total" },
            { tag: "missing total", summary: { count: 2 }, text: "2 events · 0 ms total" },
            { tag: "one event", summary: { count: 1, totalDurationUs: 1500000, truncated: false },
              text: "1 event · 1.50 s total" },
        ]
    }

    function test_summaryLine(data) {
        const panel = makePanel({ summary: data.summary })
        const line = findChild(panel, "summaryLine")
        verify(line.visible)
        compare(line.text, data.text)
    }

    function test_summaryErrorAndStale() {
        const panel = makePanel()
        const line = findChild(panel, "summaryLine")
        const notice = findChild(panel, "staleNotice")
        const error = findChild(panel, "errorLine")
        verify(!line.visible, "never searched: no summary")
        panel.state.summary = { count: 0, totalDurationUs: 0, truncated: false }
        panel.state.stale = true
        verify(line.visible)
        verify(!notice.visible, "stale without events: no notice")
        compare(line.color, "#b3b3b3")
        panel.state.events = [{ startUs: 1700000000000000, endUs: 1700000001500000, durationUs: 1500000 }]
        panel.state.summary = { count: 1, totalDurationUs: 1500000, truncated: false }
        verify(notice.visible)
        compare(findChild(panel, "results").opacity, 0.5)
        panel.state.error = "unknown signal: <b>a</b>"
        verify(error.visible)
        verify(!line.visible, "an error hides the summary")
        compare(error.textFormat, Text.PlainText)
    }

    function test_findButton_data() {
        return [
            { tag: "ready", canRun: true, busy: false, enabled: true, text: "Find events" },
            { tag: "busy", canRun: true, busy: true, enabled: false, text: "Searching…" },
            { tag: "incomplete", canRun: false, busy: false, enabled: false, text: "Find events" },
        ]
    }

    function test_findButton(data) {
        const panel = makePanel({ canRun: data.canRun, busy: data.busy })
        const find = findChild(panel, "findButton")
        compare(find.enabled, data.enabled)
        compare(find.text, data.text)
        const requests = spy(panel, "findRequested")
        mouseClick(find)
        compare(requests.count, data.enabled ? 1 : 0)
    }

    function test_durationDisplay_data() {
        return [
            { tag: "1 s", us: 1000000, amount: "1", unit: "s" },
            { tag: "200 ms", us: 200000, amount: "200", unit: "ms" },
            { tag: "0", us: 0, amount: "0", unit: "min" },
            { tag: "90 s", us: 90000000, amount: "90", unit: "s" },
            { tag: "2 min", us: 120000000, amount: "2", unit: "min" },
            { tag: "0.25 ms", us: 250, amount: "0.25", unit: "ms" },
        ]
    }

    function test_durationDisplay(data) {
        const panel = makePanel({ minDurationUs: data.us })
        const field = findChild(panel, "minDurationField")
        compare(findChild(field, "amount").text, data.amount)
        compare(findChild(field, "unit").currentText, data.unit)
    }

    function test_durationEntry() {
        const panel = makePanel()
        const edits = spy(panel, "minDurationChanged")
        const field = findChild(panel, "minDurationField")
        const amount = findChild(field, "amount")
        const unit = findChild(field, "unit")
        compare(unit.currentText, "s")
        mouseClick(amount)
        amount.selectAll()
        keyClick(Qt.Key_Delete)
        compare(edits.count, 0, "empty text reports nothing")
        unit.activated(0)
        compare(edits.count, 0, "a unit change with empty text emits nothing")
        keyClick("2")
        compare(argsOf(edits), [[2000000]])
        unit.activated(0)
        compare(argsOf(edits)[1], [2000])
    }

    function test_mergeGapField() {
        const panel = makePanel()
        const edits = spy(panel, "mergeGapChanged")
        const field = findChild(panel, "mergeGapField")
        compare(findChild(field, "amount").text, "200")
        compare(findChild(field, "unit").currentText, "ms")
        findChild(field, "unit").activated(1)
        compare(argsOf(edits), [[200000000]])
    }

    function test_conditionBlocks() {
        const panel = makePanel()
        const added = spy(panel, "conditionAdded")
        const changed = spy(panel, "conditionChanged")
        const removed = spy(panel, "conditionRemoved")
        const matchAll = spy(panel, "matchAllChanged")
        verify(!findAll(panel, "connector")[0].visible)
        verify(!findChild(panel, "removeButton").visible)
        mouseClick(findChild(panel, "addConditionButton"))
        compare(added.count, 1)
        const blank = { signal: "", op: ">", rhs: "value", value: 0, rhsSignal: "" }
        panel.state.conditions = panel.state.conditions.concat([blank, blank])
        const connectors = findAll(panel, "connector").filter(c => c.visible)
        compare(connectors.length, 2)
        const boxes = findAll(panel, "matchBox").filter(b => b.visible)
        boxes[1].activated(1)
        compare(argsOf(matchAll), [[false]])
        const rows = findAll(panel, "conditionRow")
        compare(rows.length, 3)
        rows[2].changed("op", "isTrue")
        compare(argsOf(changed), [[2, "op", "isTrue"]])
        rows[1].removeRequested()
        compare(argsOf(removed), [[1]])
        panel.state.matchAll = false
        boxes.forEach(b => compare(b.currentIndex, 1))
    }

    function test_resultsAndCollapse() {
        const events = [
            { startUs: 1700000000000000, endUs: 1700000001500000, durationUs: 1500000 },
            { startUs: 1700000010000000, endUs: 1700000012000000, durationUs: 2000000 },
        ]
        const panel = makePanel({ events: events, summary: { count: 2, totalDurationUs: 3500000, truncated: false } })
        const activated = spy(panel, "eventActivated")
        verify(Waits.windowPolished(panel), "the event rows made")
        const rows = findAll(panel, "eventRow")
        compare(rows.length, 2)
        compare(findChild(rows[0], "eventStart").text, "14 Nov 22:13:20.000")
        compare(findChild(rows[0], "eventDuration").text, "1.50 s")
        mouseClick(rows[1])
        compare(argsOf(activated), [[1700000010000000, 1700000012000000]])

        mouseClick(findChild(panel, "collapseButton"))
        verify(!panel.expanded)
        const count = findChild(panel, "collapsedCount")
        verify(count.visible)
        compare(count.text, "2")
        panel.state.events = []
        verify(!count.visible)
        mouseClick(findChild(panel, "expandButton"))
        verify(panel.expanded)
    }

    function test_hintLine() {
        const panel = makePanel({ signalNames: [] })
        verify(findChild(panel, "hintLine").visible)
        panel.state.signalNames = ["a"]
        verify(!findChild(panel, "hintLine").visible)
    }

    // The panel's height in the program's window at 1600 x 800.
    readonly property int pageHeight: 726

    function inside(item, outer) {
        const box = item.mapToItem(outer, 0, 0)
        return item.visible && box.x >= 0 && box.y >= 0 && box.x + item.width <= outer.width + 0.5
                && box.y + item.height <= outer.height + 0.5
    }

    function test_manyConditions_data() {
        return [
            { tag: "one condition", count: 1 },
            { tag: "three conditions", count: 3 },
            { tag: "six conditions", count: 6 },
        ]
    }

    function test_manyConditions(data) {
        const condition = { signal: "a", op: ">", rhs: "value", value: 1, rhsSignal: "" }
        const events = Array.from({ length: 12 }, (_, i) => ({ startUs: 1700000000000000 + i * 1e7,
                                                             endUs: 1700000001000000 + i * 1e7, durationUs: 1e6 }))
        const holder = createTemporaryObject(panelComponent, testCase, { height: pageHeight })
        holder.state.conditions = Array.from({ length: data.count }, () => condition)
        holder.state.events = events
        holder.state.summary = { count: 12, totalDurationUs: 12e6, truncated: false }
        const panel = holder.panel
        panel.conditionAdded.connect(() => holder.state.conditions = holder.state.conditions.concat([condition]))
        verify(Waits.windowPolished(panel), "the panel laid out")

        // Find stays in view and the list shows at least five whole rows.
        verify(inside(findChild(panel, "findButton"), panel))
        const results = findChild(panel, "results")
        verify(inside(results, panel))
        verify(results.height >= 5 * panel.resultRowHeight, results.height)
        const shown = findAll(results, "eventRow").filter(row => row.y - results.contentY >= 0
                                                                  && row.y - results.contentY + row.height <= results.height)
        verify(shown.length >= 5, shown.length)
        // Rows that do not all fit are told by a scroll bar on show, not only while the list moves.
        if (results.contentHeight > results.height) {
            const bar = findChild(panel, "resultsScrollBar")
            verify(bar, "the results have a scroll bar")
            tryVerify(() => bar.visible && bar.contentItem.opacity > 0, 5000, "the results' scroll bar shows")
            verify(shown.every(row => row.width <= bar.x + 0.5), "the rows stand clear of the bar")
        }

        // The conditions that do not fit scroll; "+ condition" brings the new one into view.
        const view = findChild(panel, "conditionsView")
        verify(inside(view, panel))
        const blocks = findAll(view, "conditionBlock")
        compare(blocks.length, data.count)
        if (view.contentHeight <= view.height) {
            compare(view.height, view.contentHeight)
            verify(!findChild(panel, "conditionsBar").visible)
        } else {
            verify(findChild(panel, "conditionsBar").visible)
            view.contentY = view.contentHeight - view.height
            const last = blocks[blocks.length - 1]
            verify(last.mapToItem(view, 0, 0).y + last.height <= view.height + 0.5)
        }
        mouseClick(findChild(panel, "addConditionButton"))
        const added = findAll(view, "conditionBlock")
        compare(added.length, data.count + 1)
        tryVerify(() => {
            const last = added[added.length - 1]
            const top = last.mapToItem(view, 0, 0).y
            return top >= 0 && top + last.height <= view.height + 0.5
        })
        verify(inside(findChild(panel, "findButton"), panel))
    }
}
