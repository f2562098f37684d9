.pragma library

// Helpers shared by the session page tests: they talk to the real core directly.

function allSessions(mediator) {
    const reply = mediator.sendQuery("session.getPaginated", { "page": 0, "pageSize": 1000 })
    return reply ? reply.items : []
}

function deleteAllSessions(backend, mediator) {
    const items = allSessions(mediator)
    for (let i = 0; i < items.length; ++i)
        backend.deleteSession(items[i].sessionId)
}

function sessionIdByName(mediator, name) {
    const items = allSessions(mediator)
    for (let i = 0; i < items.length; ++i) {
        if (items[i].name === name)
            return items[i].sessionId
    }
    return -1
}

// Creates sessions "<prefix> 1" ... "<prefix> n" and returns their ids in creation order.
function createSessions(backend, mediator, prefix, n) {
    const ids = []
    for (let i = 1; i <= n; ++i) {
        backend.createSession(prefix + " " + i)
        ids.push(sessionIdByName(mediator, prefix + " " + i))
    }
    return ids
}

function signalNames(model) {
    const names = []
    const all = model.getAllSignals()
    for (let i = 0; i < all.length; ++i)
        names.push(all[i].name)
    return names
}

function storedSignalNames(backend, sessionId, instanceName) {
    const stored = backend.loadInterfaceSignals(sessionId, instanceName)
    const names = []
    for (let i = 0; i < stored.length; ++i)
        names.push(stored[i].name)
    return names
}

// The arguments of one recorded emission as a plain list.
function args(spy, i) {
    return Array.prototype.slice.call(spy.signalArguments[i])
}
