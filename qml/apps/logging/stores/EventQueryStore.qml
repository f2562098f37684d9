import QtQuick
import LogAnalysis

// The event search of the logging page: the conditions on recorded signals, how they combine, the
// shortest event and the merge gap, the time window, and the outcome of the last search. At most one
// request is in flight; only the reply to the request sent last is applied.
//
// Condition records are never edited in place: every change assigns a new list of copied records.
QtObject {
    id: store

    property var source: null
    property var signalNames: []
    property var conditions: [blankCondition()]
    property bool matchAll: true
    property real minDurationUs: 1000000
    property real mergeGapUs: 200000
    property bool wholeSession: true
    property var events: []
    property var summary: ({})
    property string error: ""
    property bool busy: false
    property bool stale: false
    property real _inFlight: 0
    // The signals that the search in flight, or the one whose outcome is shown, was asked about.
    property var _searchedSignals: []
    // The parameters changed after run(): the reply then answers a query the user no longer sees.
    property bool _editedSinceRun: false

    readonly property bool canRun: source !== null && conditions.length > 0
                                   && conditions.every(c => _isComplete(c))

    function blankCondition() {
        return { signal: "", op: ">", rhs: "value", value: 0, rhsSignal: "" }
    }

    function isUnary(op) {
        return op === "isTrue" || op === "isFalse"
    }

    function _isComplete(condition) {
        return condition.signal !== "" && (isUnary(condition.op) || condition.rhs !== "signal"
                                           || condition.rhsSignal !== "")
    }

    function addCondition() {
        conditions = conditions.concat([blankCondition()])
        _markStale()
    }

    function removeCondition(index) {
        if (index < 0 || index >= conditions.length || conditions.length <= 1)
            return
        const list = conditions.slice()
        list.splice(index, 1)
        conditions = list
        if (list.length === 1)
            matchAll = true
        _markStale()
    }

    function setCondition(index, field, value) {
        if (index < 0 || index >= conditions.length)
            return
        const list = conditions.map(c => Object.assign({}, c))
        const changed = list[index]
        changed[field] = value
        if (field === "op" && isUnary(value)) {
            changed.rhs = "value"
            changed.rhsSignal = ""
            changed.value = 0
        }
        if (field === "rhs" && value === "value")
            changed.rhsSignal = ""
        if (field === "rhsSignal" && value !== "")
            changed.rhs = "signal"
        conditions = list
        _markStale()
    }

    function _markStale() {
        _editedSinceRun = true
        if (events.length > 0 || error !== "")
            stale = true
    }

    function run(viewStartUs, viewEndUs) {
        if (!canRun)
            return
        if (_inFlight !== 0)
            source.cancel(_inFlight)
        error = ""
        busy = true
        _editedSinceRun = false
        const t0Us = wholeSession ? source.rangeStartUs : viewStartUs
        const t1Us = wholeSession ? source.rangeEndUs : viewEndUs
        const query = {
            conditions: conditions,
            matchAll: matchAll,
            minDurationUs: minDurationUs,
            mergeGapUs: mergeGapUs
        }
        _searchedSignals = conditions.reduce((names, c) => names.concat([c.signal, c.rhsSignal]), [])
                                     .filter(name => name !== "")
        _inFlight = source.requestEvents(query, t0Us, t1Us)
    }

    function clear() {
        if (_inFlight !== 0 && source)
            source.cancel(_inFlight)
        _inFlight = 0
        _searchedSignals = []
        events = []
        summary = {}
        error = ""
        busy = false
        stale = false
        _editedSinceRun = false
    }

    // The names change when a recording is opened or closed, and also when the source leaves a file
    // that failed out of the recording it has open (with the same names or fewer). A search, in
    // flight or shown, stays as long as every signal it was asked about is still there.
    function _cleanUpNames() {
        const known = signalNames ?? []
        const isKnown = name => name === "" || known.indexOf(name) >= 0
        if (conditions.some(c => !isKnown(c.signal) || !isKnown(c.rhsSignal))) {
            conditions = conditions.map(c => {
                const copy = Object.assign({}, c)
                if (!isKnown(copy.signal))
                    copy.signal = ""
                if (!isKnown(copy.rhsSignal))
                    copy.rhsSignal = ""
                return copy
            })
        }
        if (!_searchedSignals.every(isKnown))
            clear()
    }

    function _applyReply(replyEvents, replySummary, reason) {
        const edited = _editedSinceRun
        _inFlight = 0
        busy = false
        _editedSinceRun = false
        events = replyEvents
        summary = replySummary
        error = reason
        // A reply to parameters the user has changed since is shown, but as the previous query's.
        stale = edited && (events.length > 0 || error !== "")
    }

    onSignalNamesChanged: _cleanUpNames()
    // The results belong to the recording they were found in: a new source or a newly opened
    // recording (the same source object is reused across archives) forgets them. The request in
    // flight belonged to the previous source; its id may name another request of the new one, so it
    // is forgotten, not cancelled there.
    onSourceChanged: {
        _inFlight = 0
        clear()
    }
    onMatchAllChanged: _markStale()
    onMinDurationUsChanged: _markStale()
    onMergeGapUsChanged: _markStale()
    onWholeSessionChanged: _markStale()

    property Connections _sourceConnections: Connections {
        target: store.source
        ignoreUnknownSignals: true

        function onEventsReady(requestId, replyEvents, replySummary) {
            if (requestId !== store._inFlight)
                return
            store._applyReply(replyEvents ?? [], replySummary ?? {}, "")
        }
        function onEventsFailed(requestId, reason) {
            if (requestId !== store._inFlight)
                return
            store._applyReply([], {}, reason)
        }
    }

    property Connections _managerConnections: Connections {
        target: LogAnalysisManager

        function onOpened() {
            store.clear()
        }
    }
}
