import QtQuick
import QtTest
import TestSupport
import Tandemix
import imports.utils 1.0 as TmUtils
import apps.session
import SessionTest
import "SessionTestUtils.js" as Utils

// The interface configuration and recording stores behind the sessions page, against the real
// core with the simulated plug-in.
TestCase {
    id: testCase
    name: "ConfigStore"
    width: 1200
    height: 800
    visible: true
    when: windowShown

    property int activeId: -1

    Component {
        id: mainComponent
        Main {
            width: testCase.width
            height: testCase.height
        }
    }

    SignalSpy {
        id: toastSpy
        target: Backend
        signalName: "notificationRequested"
    }

    function initTestCase() {
        TmUtils.WindowContext.updateDimensions(width, height)
        Backend.tryInitialize()
        verify(Backend.initialized)
    }

    function init() {
        Backend.loggingEnabled = false
        Backend.disconnectAll()
        tryVerify(() => !Backend.anyComInterfaceIsBusy, 5000)
        Utils.deleteAllSessions(Backend, Mediator)
        activeId = sessionWithDemo("Default")
        UiStateManager.activeSessionId = activeId
        UiStateManager.viewedSessionId = activeId
    }

    function sessionWithDemo(name) {
        Backend.createSession(name)
        const id = Utils.sessionIdByName(Mediator, name)
        verify(Backend.createComInterface(id, "Demo", "Simulated").isSuccess)
        return id
    }

    function createMain() {
        const main = createTemporaryObject(mainComponent, testCase)
        verify(main)
        verify(Waits.windowPolished(main), "the page laid out")
        const store = main.sessionDetailsStore.comInterfaceConfigStore
        compare(store.currentInstanceName, "Demo")
        return main
    }

    function configStore(main) {
        return main.sessionDetailsStore.comInterfaceConfigStore
    }

    function fileUrlPath(name) {
        return Qt.resolvedUrl("data/" + name).toString().replace(/^file:\/\//, "")
    }

    function test_connectionButtonsFollowTheState() {
        const main = createMain()
        const store = configStore(main)
        // Opening seeds the simulated defaults, so Demo can be connected.
        verify(store.hasDataSignals)
        compare([store.canConnect, store.canDisconnect], [true, false])

        store.connectInterface()
        compare([store.canConnect, store.canDisconnect], [false, false])
        tryVerify(() => store.canDisconnect, 5000)
        verify(!store.canConnect)

        store.disconnectInterface()
        compare([store.canConnect, store.canDisconnect], [false, false])
        tryVerify(() => store.canConnect, 5000)
        verify(!store.canDisconnect)

        // An interface of a session that is not the active one offers neither.
        UiStateManager.activeSessionId = -1
        compare([store.canConnect, store.canDisconnect], [false, false])
        UiStateManager.activeSessionId = activeId
        store.removeAllSignals()
        compare([store.canConnect, store.canDisconnect], [false, false])
        store.addSignal("One", "", "", 1, 0, 10)
        compare([store.canConnect, store.canDisconnect], [true, false])
    }

    function test_signalEditsAreKeptAcrossReopening() {
        let main = createMain()
        const store = configStore(main)
        const defaults = Utils.signalNames(store.signalListModel)
        store.addSignal("Extra", "d", "u", 0, 1, 2)
        store.removeSignal(0)
        const expected = defaults.slice(1).concat(["Extra"])
        compare(Utils.storedSignalNames(Backend, activeId, "Demo"), expected)
        main.destroy()
        main = createMain()
        compare(Utils.signalNames(configStore(main).signalListModel), expected)
    }

    function test_appendingAFileKeepsTheOtherSignals() {
        const main = createMain()
        const store = configStore(main)
        store.removeAllSignals()
        store.addSignal("B", "mine", "", 1, 0, 1)
        store.addSignal("C", "mine", "", 1, 0, 1)
        store.appendSignalListFilePath(fileUrlPath("ab.json"))
        verify(store.signalFileReading)
        tryCompare(store, "signalFileReading", false)
        compare(Utils.signalNames(store.signalListModel), ["A", "B", "C"])
        compare(store.signalListModel.getSignalAt(1).description, "from file")
        compare(store.signalListModel.getSignalAt(2).description, "mine")
        // A reported list is stored on the next turn of the event loop.
        tryVerify(() => String(Utils.storedSignalNames(Backend, activeId, "Demo")) === String(["A", "B", "C"]))
        compare(Utils.storedSignalNames(Backend, activeId, "Demo"), ["A", "B", "C"])
        compare(store._appendPendingSignals.length, 0)
    }

    function test_pendingSignalsOfAnAppendDoNotOutliveIt() {
        const main = createMain()
        const store = configStore(main)
        store.removeAllSignals()
        store.addSignal("Kept", "", "", 1, 0, 1)
        store.appendSignalListFilePath(fileUrlPath("broken.json"))
        tryCompare(store, "signalFileReading", false)
        compare(Utils.signalNames(store.signalListModel), ["Kept"])
        // The refused file drops the signals kept for it, and is not recorded as the list's file.
        compare(store._appendPendingSignals.length, 0)
        verify(!store.configValues["configFilePath"])

        // A later plain load replaces the list; nothing of the failed append comes back.
        store.removeSignal(0)
        store.loadSignalListFilePath(fileUrlPath("ab.json"))
        tryCompare(store, "signalFileReading", false)
        compare(Utils.signalNames(store.signalListModel), ["A", "B"])
        compare(store.configValues["configFilePath"], fileUrlPath("ab.json"))

        // Opening another interface drops signals still waiting for an append.
        store._appendPendingSignals = [{ "name": "Stale", "dataType": "float64" }]
        store.loadPluginInstance(activeId, "Simulated", "Demo")
        compare(store._appendPendingSignals.length, 0)
    }

    function test_duplicatingTwiceGivesFreeNames() {
        const main = createMain()
        const store = configStore(main)
        store.removeAllSignals()
        store.addSignal("X", "", "", 1, 0, 1)
        store.duplicateSignal(0)
        store.duplicateSignal(0)
        store.duplicateSignal(7)
        compare(Utils.signalNames(store.signalListModel), ["X", "X (copy)", "X (copy 2)"])
        compare(Utils.storedSignalNames(Backend, activeId, "Demo"), ["X", "X (copy)", "X (copy 2)"])
        // Edits after the duplicates are still stored.
        store.addSignal("Y", "", "", 1, 0, 1)
        compare(Utils.storedSignalNames(Backend, activeId, "Demo").length, 4)
    }

    function test_aRefusedSignalListReachesTheUser() {
        const main = createMain()
        const store = configStore(main)
        store.removeAllSignals()
        store.addSignal("X", "", "", 1, 0, 1)
        toastSpy.clear()
        ignoreWarning(/Error inserting signal/)
        ignoreWarning(/Failed to store the signal list/)
        store.addSignal("X", "", "", 1, 0, 1)
        compare(toastSpy.count, 1)
        verify(toastSpy.signalArguments[0][0].indexOf("\"X\"") >= 0)
        compare(Utils.signalNames(store.signalListModel), ["X"])
    }

    DatabaseLock {
        id: databaseLock
    }

    // An interface opened while another program holds the database: its stored list cannot be
    // read, so nothing stands in for it (no defaults stored over it) and nothing replaces it; the
    // list fills in once the database answers.
    function test_anUnreadSignalListIsNeitherShownEmptyNorReplaced() {
        const main = createMain()
        const store = configStore(main)
        store.removeAllSignals()
        store.addSignal("Kept", "", "", 1, 0, 1)

        verify(databaseLock.hold())
        ignoreWarning(/loadSignalList.*database is locked/)
        // As choosing the interface in the session's list does.
        store.loadPluginInstance(activeId, "Simulated", "Demo")
        verify(store.signalsUnread)
        compare(store.signalListModel.signalCount, 0)
        const view = findChild(main, "signalListView")
        verify(!view.enabled)
        verify(findChild(view, "noSignalsLabel").text.indexOf("cannot be read yet") >= 0)
        verify(!findChild(main, "loadConfigButton").enabled)
        verify(!findChild(main, "signalHintAlert").visible)

        verify(databaseLock.release())
        tryVerify(() => !store.signalsUnread, 10000)
        compare(Utils.signalNames(store.signalListModel), ["Kept"])
        compare(Utils.storedSignalNames(Backend, activeId, "Demo"), ["Kept"])
        verify(view.enabled)
    }

    // A list saved while the database is held waits for it and is stored once it answers.
    function test_aSignalListSavedDuringALockIsStoredAfter() {
        const main = createMain()
        const store = configStore(main)
        store.removeAllSignals()
        store.addSignal("First", "", "", 1, 0, 1)
        verify(databaseLock.hold())
        ignoreWarning(/saveSignalList - Error saving the signals of .*database is locked/)
        store.addSignal("Second", "", "", 1, 0, 1)
        compare(Utils.signalNames(store.signalListModel), ["First", "Second"])
        verify(databaseLock.release())
        tryVerify(() => Utils.storedSignalNames(Backend, activeId, "Demo").join() === "First,Second", 10000)
    }

    // A configuration field edited while another program holds the database is stored once it
    // answers, not lost.
    function test_aFieldEditedDuringALockIsStoredAfter() {
        const main = createMain()
        const store = configStore(main)
        verify(databaseLock.hold())
        ignoreWarning(/updateSession - Error updating session: .*database is locked/)
        store.updateField("configFilePath", "/tmp/held-signals.json")
        verify(databaseLock.release())
        tryVerify(() => {
            SessionDetailsManager.loadSession(activeId)
            return SessionDetailsManager.getInterfaceConfig("Demo").configFilePath === "/tmp/held-signals.json"
        }, 10000)
    }

    Component {
        id: commitOnChangeComponent
        // A row whose pending edit is committed when the values on show change under it (its value
        // changed, or the row goes because a field it depends on changed).
        Connections {
            property var store
            property bool committed: false
            function onConfigValuesChanged() {
                if (committed)
                    return
                committed = true
                store.updateField("configFilePath", "/tmp/committed-meanwhile.json")
            }
        }
    }

    // A commit set off while the values of another commit are being told to the page is stored and
    // shown once that telling has ended, without the page's values being asked for again meanwhile
    // (a binding loop).
    function test_aCommitSetOffByAnotherOneIsShownAfterIt() {
        const main = createMain()
        const store = configStore(main)
        createTemporaryObject(commitOnChangeComponent, testCase, { target: main.sessionViewState, store: store })
        store.updateField("updateRate", 7)
        compare(main.sessionViewState.configValues["updateRate"], 7)
        compare(main.sessionViewState.configValues["configFilePath"], "/tmp/committed-meanwhile.json")
        compare(store.configValues["configFilePath"], "/tmp/committed-meanwhile.json")
        tryVerify(() => {
            SessionDetailsManager.loadSession(activeId)
            const stored = SessionDetailsManager.getInterfaceConfig("Demo")
            return stored.configFilePath === "/tmp/committed-meanwhile.json" && Number(stored.updateRate) === 7
        }, 10000)
    }

    function test_discovery() {
        const main = createMain()
        const store = configStore(main)
        store.removeAllSignals()
        store.signalListModel.addSignalFromConfig({ "name": "Temp", "dataType": "float64", "topic": "plant/temp" })
        store.startDiscovery()
        verify(store.discoveryActive)
        const item = (key, label, topic) => ({ "key": key, "label": label, "preview": "1", "lastSeenMs": 1,
                                               "topic": topic, "retained": false })
        Backend.discoveryItemFound("Demo", item("k1", "Temp", "plant/temp"))
        Backend.discoveryItemFound("Demo", item("k2", "Temp", "hall/temp"))
        Backend.discoveryItemFound("Demo", item("k3", "Pressure", "plant/p"))
        Backend.discoveryItemFound("Other", item("k4", "Elsewhere", "x"))
        compare(store.discoveryListModel.itemCount, 2)

        store.commitDiscoveredSignals([item("k2", "Temp", "hall/temp"), item("k3", "Pressure", "plant/p")])
        compare(Utils.signalNames(store.signalListModel), ["Temp", "Temp (2)", "Pressure"])
        compare(store.signalListModel.getSignalAt(1).topic, "hall/temp")
        compare(store.signalListModel.getSignalAt(1).dataType, "float64")
        compare(store.discoveryListModel.itemCount, 0)
        compare(Utils.storedSignalNames(Backend, activeId, "Demo"), ["Temp", "Temp (2)", "Pressure"])
        // Adding ends the discovery: the signal list shows what was added.
        verify(!store.discoveryActive)

        // Discovering again offers only what the list does not hold yet.
        store.startDiscovery()
        Backend.discoveryItemFound("Demo", item("k2", "Temp", "hall/temp"))
        compare(store.discoveryListModel.itemCount, 0)
        Backend.discoveryItemFound("Demo", item("k5", "Flow", "plant/flow"))
        compare(store.discoveryListModel.itemCount, 1)

        Backend.discoveryEnded("Demo")
        verify(!store.discoveryActive)
    }

    function test_aBusyInstanceOfTheActiveSessionIsLeftAlone() {
        const other = sessionWithDemo("Viewed")
        const main = createMain()
        const store = configStore(main)
        store.connectInterface()
        tryVerify(() => store.canDisconnect, 5000)

        main.sessionDetailsStore.loadSession(other)
        compare(store.viewedSessionId, other)
        const before = Utils.storedSignalNames(Backend, other, "Demo")

        // A report of the running "Demo" is the active session's list, not this one's.
        Backend.signalConfigsChanged({ "Demo": [{ "name": "Foreign", "dataType": "float64" }] })
        compare(Utils.storedSignalNames(Backend, other, "Demo"), before)
        verify(Utils.signalNames(store.signalListModel).indexOf("Foreign") < 0)

        const notice = findChild(main, "noticeDialog")
        store.loadSignalListFilePath(fileUrlPath("ab.json"))
        tryVerify(() => notice.opened)
        compare(notice.title, "Interface In Use")
        notice.close()
        compare(Utils.storedSignalNames(Backend, other, "Demo"), before)
        compare(Utils.storedSignalNames(Backend, activeId, "Demo").indexOf("A"), -1)

        store.startDiscovery()
        verify(!store.discoveryActive)
        tryVerify(() => notice.opened)
        notice.close()
    }

    function reportedList(prefix, count) {
        const list = []
        for (let i = 0; i < count; ++i)
            list.push({ "name": prefix + i, "dataType": "float64", "unit": "V", "description": "d" + i,
                        "minValue": 0, "maxValue": 100, "simulationBehavior": "sine", "updateRateMs": 100 })
        return list
    }

    // The largest list a signal file may hold is shown whole, in its order, and stored whole.
    function test_aReportedListOfTwoThousandIsShownAndStoredWhole() {
        const main = createMain()
        const store = configStore(main)
        Backend.signalConfigsChanged({ "Demo": reportedList("Signal", 2000) })
        tryCompare(store.signalListModel, "signalCount", 2000)
        const shown = Utils.signalNames(store.signalListModel)
        compare([shown[0], shown[1234], shown[1999]], ["Signal0", "Signal1234", "Signal1999"])
        compare(store.signalListModel.getSignalAt(1999).simulationBehavior, "sine")
        tryVerify(() => Utils.storedSignalNames(Backend, activeId, "Demo").length === 2000)
        compare(String(Utils.storedSignalNames(Backend, activeId, "Demo")), String(shown))
    }

    // A reported list is shown and stored a turn later; opening another interface or session
    // before then shows and stores it first, under the interface it was reported for, and not
    // under the new one.
    function test_aReportedListIsStoredBeforeAnotherInterfaceOpens_data() {
        return [
            { tag: "another session", otherInterface: false },
            { tag: "another interface", otherInterface: true }
        ]
    }

    function test_aReportedListIsStoredBeforeAnotherInterfaceOpens(data) {
        const other = sessionWithDemo("Other")
        verify(Backend.createComInterface(activeId, "Second", "Simulated").isSuccess)
        const main = createMain()
        const store = configStore(main)
        Backend.signalConfigsChanged({ "Demo": reportedList("Reported", 3) })
        if (data.otherInterface)
            store.loadPluginInstance(activeId, "Simulated", "Second")
        else
            store.loadPluginInstance(other, "Simulated", "Demo")
        compare(Utils.storedSignalNames(Backend, activeId, "Demo"), ["Reported0", "Reported1", "Reported2"])
        // The interface opened holds its own list (its defaults), not the reported one.
        verify(Utils.storedSignalNames(Backend, other, "Demo").indexOf("Reported0") < 0)
        verify(Utils.storedSignalNames(Backend, activeId, "Second").indexOf("Reported0") < 0)
        verify(Utils.signalNames(store.signalListModel).indexOf("Reported0") < 0)
    }

    function test_recordingStaysInTheActiveSessionsFolder() {
        const other = sessionWithDemo("Viewed")
        const base = Backend.defaultLogPath()
        const activeFolder = base + "active-root"
        const viewedFolder = base + "viewed-root"
        const main = createMain()
        const store = configStore(main)
        main.loggingStore.setLogRoot(activeFolder)

        main.sessionDetailsStore.loadSession(other)
        compare(main.sessionViewState.fileLogPath, main.loggingStore.fileLogPath)
        main.loggingStore.setLogRoot(viewedFolder)
        compare(Backend.storedLogRoot(other), viewedFolder)
        compare(Backend.storedLogRoot(activeId), activeFolder)

        main.sessionDetailsStore.loadSession(activeId)
        compare(main.loggingStore.fileLogPath, activeFolder)
        store.connectInterface()
        tryVerify(() => store.canDisconnect, 5000)
        main.sessionDetailsStore.loadSession(other)
        compare(main.loggingStore.fileLogPath, viewedFolder)

        main.loggingStore.setLoggingEnabled(true)
        tryVerify(() => Backend.fileLogStats["Demo"] !== undefined && Backend.fileLogStats["Demo"].bytes > 0, 10000)
        const path = Backend.fileLogStats["Demo"].path
        verify(path.indexOf(activeFolder) === 0, path)
        main.loggingStore.setLoggingEnabled(false)
    }
}
