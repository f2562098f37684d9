import QtQuick
import QtTest
import LogAnalysis
import apps.logging

// The event search store against a scripted data source that records requests and cancellations.
TestCase {
    id: testCase
    name: "EventQueryStore"

    Component {
        id: sourceComponent
        QtObject {
            property real rangeStartUs: 1000000
            property real rangeEndUs: 9000000
            property var requests: []
            property var cancelled: []
            property int _next: 1

            signal eventsReady(real requestId, var events, var summary)
            signal eventsFailed(real requestId, string reason)

            function requestEvents(query, t0Us, t1Us) {
                const id = _next++
                requests = requests.concat([{ id: id, query: query, t0Us: t0Us, t1Us: t1Us }])
                return id
            }
            function cancel(requestId) {
                cancelled = cancelled.concat([requestId])
            }
        }
    }
    Component {
        id: storeComponent
        EventQueryStore {}
    }

    readonly property var oneEvent: [{ startUs: 2000000, endUs: 3500000, durationUs: 1500000, sampleCount: 16,
                                       minValue: 1, maxValue: 2 }]
    readonly property var oneSummary: ({ count: 1, totalDurationUs: 1500000, truncated: false })

    // A store on a fresh source whose recording holds a and b, with "a > 1" as its one condition.
    function makeReadyStore() {
        const source = createTemporaryObject(sourceComponent, testCase)
        const store = createTemporaryObject(storeComponent, testCase, { source: source, signalNames: ["a", "b"] })
        store.setCondition(0, "signal", "a")
        store.setCondition(0, "value", 1)
        verify(store.canRun)
        return store
    }

    function test_newStore() {
        const store = createTemporaryObject(storeComponent, testCase)
        compare(store.conditions, [{ signal: "", op: ">", rhs: "value", value: 0, rhsSignal: "" }])
        verify(!store.canRun)
        verify(store.matchAll)
        compare(store.minDurationUs, 1000000)
        compare(store.mergeGapUs, 200000)
        verify(store.wholeSession)
        compare(store.events, [])
        compare(store.summary, {})
        compare(store.error, "")
        verify(!store.busy && !store.stale)
    }

    function test_addAndRemoveConditions() {
        const store = createTemporaryObject(storeComponent, testCase)
        store.removeCondition(0)
        compare(store.conditions.length, 1)
        store.addCondition()
        store.addCondition()
        store.matchAll = false
        const before = store.conditions
        store.removeCondition(1)
        compare(store.conditions.length, 2)
        verify(!store.matchAll)
        verify(store.conditions !== before, "a new list, never the old one edited")
        compare(before.length, 3)
        store.removeCondition(5)
        store.removeCondition(-1)
        compare(store.conditions.length, 2)
        store.removeCondition(0)
        compare(store.conditions.length, 1)
        verify(store.matchAll, "one condition left: back to the all-mode")
    }

    function test_setConditionInvariants_data() {
        return [
            { tag: "unary op resets the right-hand side",
              start: { signal: "a", op: ">", rhs: "signal", value: 3, rhsSignal: "b" }, field: "op", value: "isTrue",
              expected: { signal: "a", op: "isTrue", rhs: "value", value: 0, rhsSignal: "" }, complete: true },
            { tag: "rhs signal stays incomplete",
              start: { signal: "a", op: ">", rhs: "value", value: 3, rhsSignal: "" }, field: "rhs", value: "signal",
              expected: { signal: "a", op: ">", rhs: "signal", value: 3, rhsSignal: "" }, complete: false },
            { tag: "rhsSignal switches rhs",
              start: { signal: "a", op: ">", rhs: "value", value: 3, rhsSignal: "" }, field: "rhsSignal", value: "b",
              expected: { signal: "a", op: ">", rhs: "signal", value: 3, rhsSignal: "b" }, complete: true },
            { tag: "rhs value empties rhsSignal",
              start: { signal: "a", op: "<", rhs: "signal", value: 3, rhsSignal: "b" }, field: "rhs", value: "value",
              expected: { signal: "a", op: "<", rhs: "value", value: 3, rhsSignal: "" }, complete: true },
        ]
    }

    function test_setConditionInvariants(data) {
        const source = createTemporaryObject(sourceComponent, testCase)
        const store = createTemporaryObject(storeComponent, testCase, { source: source, signalNames: ["a", "b"] })
        for (const field of ["signal", "op", "rhs", "value", "rhsSignal"])
            store.setCondition(0, field, data.start[field])
        compare(store.conditions[0], data.start)
        const old = store.conditions[0]
        store.setCondition(0, data.field, data.value)
        compare(store.conditions[0], data.expected)
        compare(store.canRun, data.complete)
        compare(old, data.start, "the old record is left as it was")
        if (data.field === "rhs" && data.value === "signal") {
            store.setCondition(0, "rhsSignal", "b")
            verify(store.canRun)
        }
    }

    function test_runSendsTheQuery_data() {
        return [
            { tag: "whole session ignores the view", whole: true, t0: 1000000, t1: 9000000 },
            { tag: "current view", whole: false, t0: 4000000, t1: 5000000 },
        ]
    }

    function test_runSendsTheQuery(data) {
        const store = makeReadyStore()
        store.wholeSession = data.whole
        store.minDurationUs = 2000000
        store.run(4000000, 5000000)
        const requests = store.source.requests
        compare(requests.length, 1)
        compare(requests[0].t0Us, data.t0)
        compare(requests[0].t1Us, data.t1)
        compare(requests[0].query, { conditions: [{ signal: "a", op: ">", rhs: "value", value: 1, rhsSignal: "" }],
                                     matchAll: true, minDurationUs: 2000000, mergeGapUs: 200000 })
        verify(store.busy)
        compare(store._inFlight, 1)
    }

    function test_runWithoutSourceOrIncomplete() {
        const store = createTemporaryObject(storeComponent, testCase)
        store.run(0, 1)
        verify(!store.busy)
        const source = createTemporaryObject(sourceComponent, testCase)
        store.source = source
        store.run(0, 1)
        verify(!store.busy)
        compare(source.requests.length, 0)
    }

    function test_secondRunSupersedesTheFirst() {
        const store = makeReadyStore()
        const source = store.source
        store.run(0, 1)
        store.run(0, 1)
        compare(source.cancelled, [1])
        source.eventsReady(1, oneEvent, oneSummary)
        verify(store.busy, "the late reply of the cancelled request is ignored")
        compare(store.events, [])
        source.eventsReady(2, [], { count: 0, totalDurationUs: 0, truncated: false })
        verify(!store.busy)
        compare(store.summary.count, 0)
        source.eventsReady(2, oneEvent, oneSummary)
        compare(store.events, [], "a reply is applied once")
    }

    function test_clearDuringSearch() {
        const store = makeReadyStore()
        store.run(0, 1)
        store.clear()
        verify(!store.busy)
        compare(store.source.cancelled, [1])
        store.source.eventsReady(1, oneEvent, oneSummary)
        compare(store.events, [])
        compare(store.summary, {})
    }

    function test_staleness_data() {
        return [
            { tag: "events, then an edit", reply: "events", expectStale: true },
            { tag: "no events, then an edit", reply: "empty", expectStale: false },
            { tag: "an error, then an edit", reply: "error", expectStale: true },
        ]
    }

    function test_staleness(data) {
        const store = makeReadyStore()
        store.run(0, 1)
        if (data.reply === "events")
            store.source.eventsReady(1, oneEvent, oneSummary)
        else if (data.reply === "empty")
            store.source.eventsReady(1, [], { count: 0, totalDurationUs: 0, truncated: false })
        else
            store.source.eventsFailed(1, "unknown signal: a")
        verify(!store.stale)
        store.mergeGapUs = 100000
        compare(store.stale, data.expectStale)
        store.setCondition(9, "value", 2)
        compare(store.stale, data.expectStale)
    }

    function test_failureShowsTheReason() {
        const store = makeReadyStore()
        store.run(0, 1)
        store.source.eventsReady(1, oneEvent, oneSummary)
        store.matchAll = false
        verify(store.stale)
        store.run(0, 1)
        compare(store.events, oneEvent, "results stay until the reply")
        store.source.eventsFailed(2, "source is not open")
        compare(store.error, "source is not open")
        compare(store.events, [])
        compare(store.summary, {})
        verify(!store.stale && !store.busy)
    }

    // A reply to a query that was edited after run() answers the old parameters: shown, but stale.
    function test_replyToAnEditedQueryIsStale_data() {
        return [
            { tag: "edited, events", edit: true, events: true, stale: true },
            { tag: "edited, no events", edit: true, events: false, stale: false },
            { tag: "not edited", edit: false, events: true, stale: false },
        ]
    }

    function test_replyToAnEditedQueryIsStale(data) {
        const store = makeReadyStore()
        store.run(0, 1)
        if (data.edit)
            store.setCondition(0, "value", 5)
        compare(store.source.requests.length, 1, "an edit neither cancels nor restarts")
        store.source.eventsReady(1, data.events ? oneEvent : [],
                                 data.events ? oneSummary : { count: 0, totalDurationUs: 0, truncated: false })
        verify(!store.busy)
        compare(store.stale, data.stale)
        store.run(0, 1)
        store.source.eventsReady(2, oneEvent, oneSummary)
        verify(!store.stale, "run() starts afresh")
    }

    function test_signalNamesCleanUp() {
        const store = makeReadyStore()
        store.addCondition()
        store.setCondition(1, "signal", "b")
        store.setCondition(1, "rhsSignal", "a")
        store.run(0, 1)
        store.source.eventsReady(1, oneEvent, oneSummary)
        store.signalNames = ["b", "c"]
        compare(store.conditions, [{ signal: "", op: ">", rhs: "value", value: 1, rhsSignal: "" },
                                   { signal: "b", op: ">", rhs: "signal", value: 0, rhsSignal: "" }])
        verify(!store.canRun)
        compare(store.events, [])
        verify(!store.stale)
    }

    // The source reports its names again when it leaves a failing file out of the open recording:
    // a search in flight, or shown, goes only with a signal it was asked about.
    function test_searchOutlivesNamesThatKeepItsSignals_data() {
        return [
            { tag: "the same names again", names: ["a", "b"], kept: true },
            { tag: "another signal gone", names: ["a"], kept: true },
            { tag: "its signal gone", names: ["b"], kept: false },
            { tag: "its second signal gone", names: ["a"], rhsSignal: "b", kept: false },
        ]
    }

    function test_searchOutlivesNamesThatKeepItsSignals(data) {
        for (const shown of [false, true]) {
            const store = makeReadyStore()
            if (data.rhsSignal)
                store.setCondition(0, "rhsSignal", data.rhsSignal)
            store.run(0, 1)
            if (shown)
                store.source.eventsReady(1, oneEvent, oneSummary)
            store.signalNames = data.names.slice()
            if (!shown)
                store.source.eventsReady(1, oneEvent, oneSummary)
            compare(store.events, data.kept ? oneEvent : [], shown ? "shown" : "in flight")
            compare(store.busy, false)
            compare(store.source.cancelled, data.kept || shown ? [] : [1])
            compare(store.canRun, data.kept)
        }
    }

    // Two recordings with equal signal names: a new source, or the same source reopened, forgets the
    // results of the previous one.
    function test_resultsBelongToTheirRecording() {
        const store = makeReadyStore()
        const first = store.source
        store.run(0, 1)
        first.eventsReady(1, oneEvent, oneSummary)
        compare(store.events.length, 1)
        const second = createTemporaryObject(sourceComponent, testCase)
        store.run(0, 1)
        store.source = second
        compare(store.events, [])
        verify(!store.busy)
        compare(second.cancelled, [], "the old id is not cancelled on the new source")
        first.eventsReady(2, oneEvent, oneSummary)
        compare(store.events, [])

        store.run(0, 1)
        second.eventsReady(1, oneEvent, oneSummary)
        compare(store.events.length, 1)
        LogAnalysisManager.opened()
        compare(store.events, [], "a recording opened in the same source object")
        compare(store.summary, {})
    }
}
