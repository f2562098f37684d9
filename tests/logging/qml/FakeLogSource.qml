import QtQuick

// A data source for the timeline tests: ids from 1 shared by all requests, every request and cancel
// recorded, replies sent by the test (or after latencyMs when that is 0 or more).
QtObject {
    id: source

    property real rangeStartUs: 0
    property real rangeEndUs: 60000000
    property var signalNames: ["Demo::a", "Demo::b", "Demo::c"]
    property var gaps: []
    property int preferredCoalesceMs: 50
    property int latencyMs: -1

    property var requests: []
    property var cancelled: []
    property int _nextId: 1

    signal metadataChanged()
    signal rangeEndChanged()
    signal windowReady(real requestId, var series, var stats)
    signal windowFailed(real requestId, string reason)

    function _record(kind, names, t0, t1, maxPoints, originUs, unitUs) {
        const request = { kind: kind, id: _nextId++, names: names.slice(), t0: t0, t1: t1, maxPoints: maxPoints,
                          originUs: originUs, unitUs: unitUs, at: Date.now() }
        requests = requests.concat([request])
        if (latencyMs >= 0) {
            const timer = Qt.createQmlObject("import QtQuick; Timer { repeat: false }", source)
            timer.interval = latencyMs
            timer.triggered.connect(() => {
                if (cancelled.indexOf(request.id) < 0)
                    replyTo(request)
                timer.destroy()
            })
            timer.start()
        }
        return request.id
    }

    function requestWindow(names, t0, t1, maxPoints, originUs, unitUs) {
        return _record("window", names, t0, t1, maxPoints, originUs, unitUs)
    }

    function requestOverview(names, t0, t1, maxPoints, originUs, unitUs) {
        return _record("overview", names, t0, t1, maxPoints, originUs, unitUs)
    }

    function cancel(requestId) {
        cancelled = cancelled.concat([requestId])
    }

    function ofKind(kind) {
        return requests.filter(r => r.kind === kind)
    }

    function last(kind) {
        const list = ofKind(kind)
        return list.length > 0 ? list[list.length - 1] : null
    }

    // A straight line per signal over the request, with the reply shapes of the real sources.
    function replyTo(request, value) {
        const series = {}
        const perSignal = {}
        const v = value === undefined ? 1 : value
        for (let i = 0; i < request.names.length; ++i) {
            const name = request.names[i]
            const x0 = (request.t0 - request.originUs) / request.unitUs
            const x1 = (request.t1 - request.originUs) / request.unitUs
            const points = [Qt.point(x0, v + i), Qt.point(x1, v + i + 1)]
            series[name] = request.kind === "window" ? points : { lower: points, upper: points }
            perSignal[name] = { min: v + i, max: v + i + 1, count: 2 }
        }
        windowReady(request.id, series, { min: v, max: v + request.names.length, count: 2, samples: 2,
                                          perSignal: perSignal })
    }
}
