import QtQuick
import QtTest
import apps.logging

TestCase {
    id: testCase
    name: "SignalSelectionStore"

    Component {
        id: storeComponent
        SignalSelectionStore {}
    }

    function fill(store, panes, active) {
        store.panes = panes
        store.activePaneIndex = active
    }

    function test_changes_data() {
        return [
            { tag: "full pane", panes: [["a", "b", "c", "d", "e", "f"]], active: 0,
              change: s => s.addSignal(0, "g"), panesAfter: [["a", "b", "c", "d", "e", "f"]], activeAfter: 0 },
            { tag: "toggle into a full active pane", panes: [["a", "b", "c", "d", "e", "f"]], active: 0,
              change: s => s.toggleSignal("g", true), panesAfter: [["a", "b", "c", "d", "e", "f"]], activeAfter: 0 },
            { tag: "index 3", panes: [["a"], [], []], active: 0,
              change: s => s.addSignal(3, "x"), panesAfter: [["a"], [], []], activeAfter: 0 },
            { tag: "index -1", panes: [["a"]], active: 0,
              change: s => s.addSignal(-1, "x"), panesAfter: [["a"]], activeAfter: 0 },
            { tag: "name in another pane", panes: [["a"], ["b"]], active: 1,
              change: s => s.addSignal(1, "a"), panesAfter: [["a"], ["b"]], activeAfter: 1 },
            { tag: "add to the end", panes: [["a"], ["b"]], active: 1,
              change: s => s.toggleSignal("c", true), panesAfter: [["a"], ["b", "c"]], activeAfter: 1 },
            { tag: "remove leaves an empty pane", panes: [["a"], ["b"]], active: 0,
              change: s => s.removeSignal("a"), panesAfter: [[], ["b"]], activeAfter: 0 },
            { tag: "remove an unknown name", panes: [["a"]], active: 0,
              change: s => s.toggleSignal("zz", false), panesAfter: [["a"]], activeAfter: 0 },
            { tag: "addPane with 3 panes", panes: [["a"], ["b"], ["c"]], active: 0,
              change: s => s.addPane(), panesAfter: [["a"], ["b"], ["c"]], activeAfter: 0 },
            { tag: "addPane makes it active", panes: [["a"]], active: 0,
              change: s => s.addPane(), panesAfter: [["a"], []], activeAfter: 1 },
            { tag: "removePane 0 of one", panes: [["a"]], active: 0,
              change: s => s.removePane(0), panesAfter: [["a"]], activeAfter: 0 },
            { tag: "removePane A with active 1", panes: [["A"], ["B"], ["C"]], active: 1,
              change: s => s.removePane(0), panesAfter: [["B"], ["C"]], activeAfter: 1 },
            { tag: "removePane C with active 2", panes: [["A"], ["B"], ["C"]], active: 2,
              change: s => s.removePane(2), panesAfter: [["A"], ["B"]], activeAfter: 1 },
            { tag: "clear", panes: [["A"], ["B"]], active: 1,
              change: s => s.clear(), panesAfter: [[]], activeAfter: 0 },
        ]
    }

    function test_changes(data) {
        const store = createTemporaryObject(storeComponent, testCase)
        const original = JSON.stringify(data.panes)
        fill(store, JSON.parse(original), data.active)
        const before = store.panes
        let notifications = 0
        store.panesChanged.connect(() => ++notifications)
        data.change(store)
        compare(store.panes, data.panesAfter)
        compare(store.activePaneIndex, data.activeAfter)
        if (notifications > 0)
            verify(store.panes !== before, "a change assigns a new list")
        compare(JSON.stringify(before), original, "the old list is never edited in place")
    }

    function test_selectedSignalsFollowPaneOrder() {
        const store = createTemporaryObject(storeComponent, testCase)
        fill(store, [["b"], ["a", "c"]], 0)
        compare(store.selectedSignals, ["b", "a", "c"])
        compare(store.paneOf("c"), 1)
        compare(store.paneOf("x"), -1)
    }
}
