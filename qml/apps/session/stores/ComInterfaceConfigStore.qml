import QtQuick
import Tandemix
import apps.session

// The one interface open in the session details view: its plug-in type and name, the fields of
// that type with the interface's values, whether it may be connected now, its signal list and the
// discovery of signals on it. Every edit is stored at once.
QtObject {
    id: root

    property string currentPluginType: ""
    property string currentInstanceName: ""
    property int viewedSessionId: -1
    property int activeSessionId: UiStateManager.activeSessionId
    property var configFields: []
    property var configValues: ({})
    property bool canConnect: false
    property bool canDisconnect: false
    property bool hasData: false
    property bool isLoading: false
    property SignalListModel signalListModel: SignalListModel {}
    readonly property bool hasDataSignals: signalListModel.signalCount > 0
    property int signalDiscoveryMode: 0
    readonly property bool requiresSignalFile: signalDiscoveryMode === 0
    readonly property bool discoversOnConnect: signalDiscoveryMode === 2
    property bool discoveryActive: false
    property DiscoveryListModel discoveryListModel: DiscoveryListModel {}
    property var _appendPendingSignals: []
    // A signal-list file is being read for the open interface.
    property bool signalFileReading: false
    // The stored signal list could not be read (another program holds the database): nothing
    // stands in for it and nothing replaces it until it has been read.
    property bool signalsUnread: false
    // The file the user chose last; it becomes the interface's "configFilePath" once its list is
    // in place, never for a file that was refused.
    property string _chosenSignalFile: ""
    // The fields whose shown value the connected interface does not run with: a plug-in takes an
    // interface's values when it connects it, so these take effect at the next connect.
    property var fieldsAwaitingConnect: []
    // Signal-list files still being read for interfaces that are no longer open, by instance name:
    // {sessionId, path, append}. The list a file gives goes to the interface it was chosen for,
    // never to the one open by the time it comes, which may bear the same name in another session.
    property var _readsLeftBehind: ({})
    // Merges and stores the list of a file read for an interface that is no longer open.
    property SignalListModel _leftBehindList: SignalListModel {}
    property bool sessionLoadInFlight: false
    property var _committedKeys: ({})

    // Something the user asked for was refused; the page shows it.
    signal userNotice(string title, string message)

    property int _lastSignalCount: 0
    property Connections _signalCountWatcher: Connections {
        target: root.signalListModel
        // A list handed over again (as a connect does) changes no count and keeps the buttons.
        function onSignalCountChanged() {
            if (root.signalListModel.signalCount === root._lastSignalCount)
                return
            root._lastSignalCount = root.signalListModel.signalCount
            root._updateConnectionButtons()
        }
    }

    property Connections _backendConnections: Connections {
        target: Backend
        // The report itself decides: the core announces Connecting and DisConnecting before it
        // records them, and a query would still answer with the state before.
        function onComStateChanged(instanceName, state) {
            if (instanceName !== root.currentInstanceName)
                return
            root._updateConnectionButtons(state)
            root._updateFieldsAwaitingConnect()
        }
        // The lists as configurations, not maps: see Backend::signalConfigsChanged.
        function onSignalConfigsChanged(lists) {
            root._onSignalListReported(lists)
        }
        function onDiscoveryEnded(instanceName) {
            if (instanceName === root.currentInstanceName)
                root.discoveryActive = false
        }
        function onDiscoveryItemFound(instanceName, item) {
            root._onDiscoveryItemFound(instanceName, item)
        }
        function onSignalFileRead(instanceName, path, accepted) {
            root._onSignalFileRead(instanceName, path, accepted)
        }
        function onDatabaseAnswersAgain() {
            if (root.signalsUnread && root.currentInstanceName !== "")
                root._showStoredSignals()
        }
    }

    onActiveSessionIdChanged: {
        _updateConnectionButtons()
        _updateFieldsAwaitingConnect()
    }
    onViewedSessionIdChanged: {
        _updateConnectionButtons()
        _updateFieldsAwaitingConnect()
    }
    onConfigValuesChanged: _updateFieldsAwaitingConnect()

    // Instances are known to the core by name alone: only the active session's interface is the one
    // that runs.
    function _updateFieldsAwaitingConnect() {
        const runs = currentInstanceName !== "" && viewedSessionId === activeSessionId
        const ids = runs ? Backend.fieldsAwaitingConnect(currentInstanceName, currentPluginType, configValues) : []
        if (ids.join("\n") !== fieldsAwaitingConnect.join("\n"))
            fieldsAwaitingConnect = ids
    }

    function loadPluginInstance(sessionId, pluginType, instanceName) {
        _settleReportedList()
        if (discoveryActive)
            stopDiscovery()
        // Signals kept for an append, and a chosen file, belong to the interface that asked: a file
        // still being read is followed for it while another interface is open.
        _leaveSignalFileRead()
        const resumed = _readsLeftBehind[instanceName]
        if (resumed !== undefined && resumed.sessionId === sessionId) {
            _appendPendingSignals = resumed.append
            _chosenSignalFile = resumed.path
            _forgetReadLeftBehind(instanceName)
        }
        signalFileReading = _isReadingFileFor(sessionId, instanceName)
        // The form's rows go with the interface they were made for, and the fields handed in below
        // make them once for this one, also where its type is the same.
        configFields = []
        viewedSessionId = sessionId
        currentPluginType = pluginType
        currentInstanceName = instanceName
        // After the names: a typed value that the form commits as its values go is not taken for
        // one of this interface's.
        configValues = ({})
        signalDiscoveryMode = Backend.getSignalDiscoveryMode(pluginType)
        isLoading = true
        signalListModel.clear()

        const response = Backend.getConfigFieldsAsVariant(pluginType)
        if (Array.isArray(response)) {
            configFields = response
            _loadSavedConfigValues(instanceName)
            _showStoredSignals()
            _updateConnectionButtons()
            hasData = true
        } else {
            console.warn("ComInterfaceConfigStore: No config fields returned for pluginType:", pluginType)
            reset()
        }
        isLoading = false
    }

    function _showStoredSignals() {
        const stored = Backend.readInterfaceSignals(viewedSessionId, currentInstanceName)
        signalsUnread = !stored.read
        if (signalsUnread)
            return
        if (stored.signals.length > 0)
            signalListModel.setSignalListFromVariant(stored.signals)
        else if (!_autoReloadSignalFile())
            _seedDefaultSignals()
    }

    function reset() {
        _settleReportedList()
        _leaveSignalFileRead()
        signalsUnread = false
        currentPluginType = ""
        currentInstanceName = ""
        configFields = []
        configValues = ({})
        canConnect = false
        canDisconnect = false
        hasData = false
        isLoading = false
        signalDiscoveryMode = 0
        _appendPendingSignals = []
        _chosenSignalFile = ""
        signalFileReading = false
        signalListModel.clear()
        discoveryActive = false
        discoveryListModel.clear()
    }

    function resetToDefaults() {
        const values = {}
        for (let i = 0; i < configFields.length; ++i)
            values[configFields[i].id] = configFields[i].defaultValue
        configValues = values
    }

    function _isSecretField(fieldId) {
        for (let i = 0; i < configFields.length; ++i) {
            if (configFields[i].id === fieldId)
                return configFields[i].type === "password"
        }
        return false
    }

    function _loadSavedConfigValues(instanceName) {
        const saved = SessionDetailsManager.getInterfaceConfig(instanceName)
        if (saved && Object.keys(saved).length > 0)
            configValues = _withDefaults(saved)
        else
            resetToDefaults()
    }

    // A field that the stored values lack shows its default, so Connect is given that default as
    // well (a serial port field shows the first port found). Secrets stay with the keychain.
    function _withDefaults(saved) {
        const values = Object.assign({}, saved)
        for (let i = 0; i < configFields.length; ++i) {
            const field = configFields[i]
            if (values[field.id] === undefined && field.type !== "password")
                values[field.id] = field.defaultValue
        }
        return values
    }

    function _autoReloadSignalFile() {
        const path = configValues["configFilePath"]
        if (!path)
            return false
        if (_instanceBusyElsewhere()) {
            // The file is read when the running interface of that name is free again.
            console.warn("ComInterfaceConfigStore: not reloading the signal file of", currentInstanceName,
                         "- an interface of that name is running in the active session")
            return true
        }
        loadSignalListFilePath(path)
        return true
    }

    // The program's own change, not the user's: a database that refuses it leaves the list as it is
    // stored (empty), the user is not told, and the defaults are given again when the interface is
    // next shown, or, where another program held the database, once it answers.
    function _seedDefaultSignals() {
        const defaults = Backend.getDefaultSignals(currentPluginType)
        if (defaults.length === 0)
            return
        if (viewedSessionId > 0) {
            const seeded = Backend.storeDefaultSignals(viewedSessionId, currentInstanceName, currentPluginType)
            if (!seeded.stored) {
                signalsUnread = seeded.held
                return
            }
        }
        signalListModel.setSignalListFromVariant(defaults)
    }

    // Values given while the page is being told of a change of the values (a row whose pending
    // edit is committed as the values change under it, or as it goes) wait here, and are shown
    // once that telling has ended: set at once, the page's bindings on the values would be asked
    // again while they are still being told, and the later value lost on the page.
    property var _valuesToShowNext: null

    function _showValue(fieldId, value) {
        if (_valuesToShowNext !== null) {
            _valuesToShowNext[fieldId] = value
            return
        }
        _valuesToShowNext = ({})
        let values = Object.assign({}, configValues)
        values[fieldId] = value
        configValues = values
        while (Object.keys(_valuesToShowNext).length > 0) {
            values = Object.assign({}, configValues, _valuesToShowNext)
            _valuesToShowNext = ({})
            configValues = values
        }
        _valuesToShowNext = null
    }

    // A value goes to the interface it was given for (sessionId and instanceName, the open one when
    // not given), also when another interface or session has been opened since: a value typed in a
    // field is committed only when the typing ends, which may be after the page moved on.
    function updateField(fieldId, value, sessionId, instanceName) {
        const session = sessionId === undefined ? viewedSessionId : sessionId
        const instance = instanceName === undefined ? currentInstanceName : instanceName
        if (instance === "") {
            console.warn("ComInterfaceConfigStore: no instance selected, dropping update for", fieldId)
            return
        }
        if (session === viewedSessionId && instance === currentInstanceName)
            _showValue(fieldId, value)
        const stored = SessionDetailsManager.updateInterfaceFieldOf(session, instance, fieldId, value)
        if (!stored.isSuccess)
            userNotice(qsTr("Value Not Saved"),
                       qsTr("The value entered for \"%1\" was not saved: its session or the interface is gone, or "
                            + "the database could not be read.").arg(instance))
    }

    function _isIdleState(state) {
        return state === Enums.ComState.DisConnected || state === Enums.ComState.ConnectError || state === Enums.ComState.ConnectionLost
    }

    function _currentState() {
        const reply = Mediator.sendQuery("com.getComStateForInterface", { "instanceName": currentInstanceName })
        return typeof reply === "number" ? reply : Enums.ComState.DisConnected
    }

    // Instances are known to the core by name alone: while the open interface belongs to another
    // session than the active one, a busy instance of that name is the active session's.
    function _instanceBusyElsewhere() {
        return currentInstanceName !== "" && viewedSessionId !== activeSessionId
                && !_isIdleState(_currentState())
    }

    function _refuseWhileBusyElsewhere() {
        if (!_instanceBusyElsewhere())
            return false
        userNotice(qsTr("Interface In Use"),
                   qsTr("\"%1\" is running in the active session. Disconnect it there first.")
                       .arg(currentInstanceName))
        return true
    }

    function _updateConnectionButtons(reportedState) {
        if (currentInstanceName === "" || viewedSessionId !== activeSessionId) {
            canConnect = false
            canDisconnect = false
            return
        }
        const state = typeof reportedState === "number" ? reportedState : _currentState()
        if (_isIdleState(state)) {
            canConnect = signalListModel.signalCount > 0 || discoversOnConnect
            canDisconnect = false
        } else if (state === Enums.ComState.Connected || state === Enums.ComState.NotReceivingData
                   || state === Enums.ComState.WaitingForData || state === Enums.ComState.Reconnecting) {
            canConnect = false
            canDisconnect = true
        } else {
            canConnect = false
            canDisconnect = false
        }
    }

    function connectInterface() {
        canConnect = false
        canDisconnect = false
        Backend.connect(configValues, currentInstanceName, currentPluginType, viewedSessionId)
    }

    function disconnectInterface() {
        canConnect = false
        canDisconnect = false
        Backend.disConnect(currentInstanceName)
    }

    // Stores the list; when the database refuses it, the list on show goes back to the stored
    // one (the core has told the user why), so that later edits start from what is stored.
    function _persistSignals() {
        _persistPendingFlag = false
        _persistTimer.stop()
        if (viewedSessionId <= 0)
            return true
        if (signalsUnread)
            return false
        // The rows go to the core as they are: no map per signal, however long the list.
        const result = Backend.saveInterfaceSignalConfigs(viewedSessionId, currentInstanceName,
                                                          signalListModel.signalConfigs())
        if (result.isSuccess)
            return true
        console.warn("ComInterfaceConfigStore: Failed to store the signal list:", result.message)
        signalListModel.setSignalListFromVariant(Backend.loadInterfaceSignals(viewedSessionId, currentInstanceName))
        return false
    }

    // The first name of the series first, numbered(2), numbered(3), ... that neither a signal of
    // the list nor one of the extra names has.
    function _firstFreeName(extra, first, numbered) {
        const taken = name => signalListModel.hasSignalNamed(name) || (extra && extra.indexOf(name) >= 0)
        if (!taken(first))
            return first
        for (let n = 2; ; ++n) {
            const candidate = numbered(n)
            if (!taken(candidate))
                return candidate
        }
    }

    function addSignal(name, description, unit, valueKind, minValue, maxValue) {
        signalListModel.addSignal(name, description, unit, valueKind, minValue, maxValue)
        _persistSignals()
    }

    function updateSignal(index, name, description, unit, valueKind, minValue, maxValue) {
        signalListModel.updateSignalAt(index, name, description, unit, valueKind, minValue, maxValue)
        _persistSignals()
    }

    function removeSignal(index) {
        signalListModel.removeSignalAt(index)
        _persistSignals()
    }

    function duplicateSignal(index) {
        const s = signalListModel.getSignalAt(index)
        if (!s || !s.name)
            return
        const copy = Object.assign({}, s)
        copy.name = _firstFreeName([], s.name + " (copy)", n => s.name + " (copy " + n + ")")
        signalListModel.addSignalFromConfig(copy)
        _persistSignals()
    }

    function removeAllSignals() {
        signalListModel.clear()
        _persistSignals()
        if (configValues["configFilePath"])
            updateField("configFilePath", "")
    }

    function _onSignalListReported(list) {
        if (sessionLoadInFlight)
            return
        if (!list || !(currentInstanceName in list))
            return
        // A report for a busy instance of another session would overwrite this session's list.
        if (_instanceBusyElsewhere())
            return
        // Nor is a file's list read for the interface of this name in another session this one's.
        if (_readsLeftBehind[currentInstanceName] !== undefined)
            return
        _reportedList = list[currentInstanceName]
        _reportTimer.restart()
    }

    // A reported list is taken in steps of its own, apart from the pages' work on the same report,
    // so that a list of thousands of signals is not handled in one go: it is shown from one timer
    // event and stored from the next (two events of the loop, though no frame need come between
    // them). Both are done at once before another interface opens or another file is asked for; an
    // edit in between counts as made before the report.
    property var _reportedList: null
    property var _fileReadAfterReport: null
    property Timer _reportTimer: Timer {
        interval: 0
        onTriggered: root._applyReportedList()
    }
    property Timer _persistTimer: Timer {
        interval: 0
        onTriggered: root._persistPending()
    }
    property bool _persistPendingFlag: false

    function _applyReportedList() {
        _reportTimer.stop()
        if (_reportedList === null)
            return
        const reported = _reportedList
        _reportedList = null
        // A list reported as it was shown (as every connect reports it) is not stored again: stored
        // again while another program holds the database, it would wait there as a change of the user's.
        let changed = signalListModel.setSignalListFromVariant(reported)
        if (_appendPendingSignals.length > 0) {
            for (let i = 0; i < _appendPendingSignals.length; ++i) {
                const signal = _appendPendingSignals[i]
                if (!signalListModel.hasSignalNamed(signal.name)) {
                    signalListModel.addSignalFromConfig(signal)
                    changed = true
                }
            }
            _appendPendingSignals = []
        }
        if (changed) {
            _persistPendingFlag = true
            _persistTimer.restart()
        }
        if (_fileReadAfterReport !== null) {
            const read = _fileReadAfterReport
            _fileReadAfterReport = null
            _onSignalFileRead(read.instanceName, read.path, read.accepted)
        }
    }

    function _persistPending() {
        if (_persistPendingFlag)
            _persistSignals()
    }

    function _settleReportedList() {
        _applyReportedList()
        _persistPending()
    }

    // A plain load replaces the list: signals kept by an earlier append whose file gave no list
    // are dropped here.
    function loadSignalListFilePath(path) {
        _settleReportedList()
        _appendPendingSignals = []
        _requestSignalFile(path)
    }

    function appendSignalListFilePath(path) {
        _settleReportedList()
        _appendPendingSignals = signalListModel.getAllSignals()
        _requestSignalFile(path)
    }

    // The plug-in reads the file off the GUI thread; its list arrives through onSignalConfigsChanged
    // and the end of the read through onSignalFileRead.
    function _requestSignalFile(path) {
        if (_refuseWhileBusyElsewhere()) {
            _appendPendingSignals = []
            return
        }
        // Only the newest read of an instance is answered: the one still running for the interface
        // of this name in another session would be lost.
        const running = _readsLeftBehind[currentInstanceName]
        if (running !== undefined) {
            _appendPendingSignals = []
            userNotice(qsTr("Signal List Still Being Read"),
                       qsTr("The signal list of \"%1\" in another session is still being read. Load the file when "
                            + "it is in.").arg(currentInstanceName))
            return
        }
        _chosenSignalFile = path
        signalFileReading = true
        const result = Backend.setSignalListFilePath(path, currentInstanceName, currentPluginType)
        if (!result.isSuccess) {
            console.warn("ComInterfaceConfigStore: Failed to load signal list:", result.message)
            _appendPendingSignals = []
            _chosenSignalFile = ""
            signalFileReading = Backend.isReadingSignalFile(currentInstanceName)
        }
    }

    function _onSignalFileRead(instanceName, path, accepted) {
        if (_readsLeftBehind[instanceName] !== undefined) {
            _storeReadLeftBehind(instanceName, path, accepted)
            if (instanceName === currentInstanceName)
                signalFileReading = _isReadingFileFor(viewedSessionId, currentInstanceName)
            return
        }
        if (instanceName !== currentInstanceName)
            return
        // For the page a read ends once its list is shown.
        if (_reportedList !== null) {
            _fileReadAfterReport = { instanceName: instanceName, path: path, accepted: accepted }
            return
        }
        signalFileReading = Backend.isReadingSignalFile(instanceName)
        if (path !== _chosenSignalFile)
            return
        _chosenSignalFile = ""
        if (!accepted) {
            _appendPendingSignals = []
            return
        }
        if (configValues["configFilePath"] !== path)
            updateField("configFilePath", path)
    }

    // The interface being left still waits for a file: its read is followed for it.
    function _leaveSignalFileRead() {
        if (_chosenSignalFile !== "" && currentInstanceName !== "" && Backend.isReadingSignalFile(currentInstanceName)) {
            const reads = Object.assign({}, _readsLeftBehind)
            reads[currentInstanceName] = { "sessionId": viewedSessionId, "path": _chosenSignalFile,
                                           "append": _appendPendingSignals }
            _readsLeftBehind = reads
        }
        _appendPendingSignals = []
        _chosenSignalFile = ""
    }

    function _forgetReadLeftBehind(instanceName) {
        const reads = Object.assign({}, _readsLeftBehind)
        delete reads[instanceName]
        _readsLeftBehind = reads
    }

    // A file is being read for this interface, not for one of the same name in another session.
    function _isReadingFileFor(sessionId, instanceName) {
        const elsewhere = _readsLeftBehind[instanceName]
        return Backend.isReadingSignalFile(instanceName) && (elsewhere === undefined || elsewhere.sessionId === sessionId)
    }

    // The file chosen for an interface that is no longer open has been read: its list, as the
    // plug-in took it, becomes that interface's stored list (with the signals an append keeps), and
    // the file its "configFilePath". A refused file has been reported by the core.
    function _storeReadLeftBehind(instanceName, path, accepted) {
        const read = _readsLeftBehind[instanceName]
        _forgetReadLeftBehind(instanceName)
        if (!accepted || read.path !== path)
            return
        const lists = Backend.signalConfigs()
        if (!(instanceName in lists))
            return
        _leftBehindList.setSignalListFromVariant(lists[instanceName])
        for (let i = 0; i < read.append.length; ++i) {
            if (!_leftBehindList.hasSignalNamed(read.append[i].name))
                _leftBehindList.addSignalFromConfig(read.append[i])
        }
        const stored = Backend.saveInterfaceSignalConfigs(read.sessionId, instanceName, _leftBehindList.signalConfigs())
        _leftBehindList.clear()
        if (!stored.isSuccess) {
            console.warn("ComInterfaceConfigStore: Failed to store the signal list of", instanceName, ":", stored.message)
            return
        }
        SessionDetailsManager.updateInterfaceFieldOf(read.sessionId, instanceName, "configFilePath", path)
    }

    function _committedKey(topic, jsonPath) {
        return (topic === null || topic === undefined ? "" : topic) + "\n"
                + (jsonPath === null || jsonPath === undefined ? "" : jsonPath)
    }

    function _rebuildCommittedKeys() {
        const keys = {}
        const all = signalListModel.getAllSignals()
        for (let i = 0; i < all.length; ++i)
            keys[_committedKey(all[i].topic, all[i].jsonPath)] = true
        _committedKeys = keys
    }

    function startDiscovery() {
        if (_refuseWhileBusyElsewhere())
            return
        discoveryListModel.clear()
        _rebuildCommittedKeys()
        discoveryActive = true
        Backend.startDiscovery(configValues, currentInstanceName, currentPluginType, viewedSessionId)
    }

    function stopDiscovery() {
        discoveryActive = false
        Backend.stopDiscovery(currentInstanceName)
    }

    function _onDiscoveryItemFound(instanceName, item) {
        if (instanceName !== currentInstanceName || !discoveryActive)
            return
        if (_committedKeys[_committedKey(item.topic, item.jsonPath)])
            return
        discoveryListModel.upsertItem(item)
    }

    function commitDiscoveredSignals(selectedItems) {
        const keys = []
        const added = []
        for (let i = 0; i < selectedItems.length; ++i) {
            const item = selectedItems[i]
            const label = item.label || ""
            const name = _firstFreeName(added, label, n => label + " (" + n + ")")
            added.push(name)
            signalListModel.addSignalFromConfig({
                "name": name,
                "description": "",
                "unit": "",
                "dataType": "float64",
                "minValue": 0,
                "maxValue": 100,
                "topic": item.topic,
                "jsonPath": item.jsonPath ? item.jsonPath : ""
            })
            keys.push(item.key)
        }
        _persistSignals()
        _rebuildCommittedKeys()
        discoveryListModel.removeByKeys(keys)
        // Adding ends the browse: the signal list shows what was added, and the interface can be
        // connected at once. Discovering again offers what is not in the list yet.
        if (discoveryActive)
            stopDiscovery()
    }
}
