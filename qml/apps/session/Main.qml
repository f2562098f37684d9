import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tandemix
import imports.utils 1.0 as TmUtils
import imports.commonstores 1.0 as TmStores
import imports.popups 1.0 as TmPopups
import apps.session

// The root of the sessions page: creates the page's stores and state records, lays out the
// session list and the details view, routes every request to the store that handles it and
// asks the session-level confirmations.
Item {
    id: root

    property SessionListStore sessionListStore: SessionListStore {}
    property SessionDetailsStore sessionDetailsStore: SessionDetailsStore {}
    property LoggingStore loggingStore: LoggingStore {}
    property int _pendingActiveSessionId: -1
    property int _pendingDeleteSessionId: -1
    property int _interfaceSelectionRevision: 0
    readonly property ComInterfaceConfigStore _configStore: sessionDetailsStore.comInterfaceConfigStore

    property SessionNavState navState: SessionNavState {
        sessionsModel: root.sessionListStore.sessionsModel
        activeSessionId: root.sessionListStore.activeSessionId
        selectedSessionId: root.sessionListStore.selectedSessionId
        currentPage: root.sessionListStore.currentPage
        pageSize: root.sessionListStore.pageSize
        totalCount: root.sessionListStore.totalCount
        loading: root.sessionListStore.loading
        readFailed: root.sessionListStore.readFailed
    }

    property SessionViewState sessionViewState: SessionViewState {
        sessionId: root.sessionDetailsStore.viewedSessionId
        viewedSessionId: root.sessionDetailsStore.viewedSessionId
        shownSessionId: root.sessionDetailsStore.shownSessionId
        sessionName: root.sessionDetailsStore.sessionName
        sessionIsLoading: root.sessionDetailsStore.isLoading
        sessionsModel: root.sessionListStore.sessionsModel
        activeSessionId: root.sessionListStore.activeSessionId
        currentPage: root.sessionListStore.currentPage
        pageSize: root.sessionListStore.pageSize
        totalCount: root.sessionListStore.totalCount
        sessionListLoading: root.sessionListStore.loading
        comInterfaceNames: root.sessionDetailsStore.comInterfaceNames
        comInterfacesModel: root.sessionDetailsStore.comInterfacesModel
        selectedTabIndex: root.sessionDetailsStore.selectedInterfaceIndex
        selectionRevision: root._interfaceSelectionRevision
        currentPluginType: root._configStore.currentPluginType
        currentInstanceName: root._configStore.currentInstanceName
        configSessionId: root._configStore.viewedSessionId
        configFields: root._configStore.configFields
        configValues: root._configStore.configValues
        fieldsAwaitingConnect: root._configStore.fieldsAwaitingConnect
        canConnect: root._configStore.canConnect
        canDisconnect: root._configStore.canDisconnect
        configIsLoading: root._configStore.isLoading
        configHasData: root._configStore.hasData
        signalListModel: root._configStore.signalListModel
        hasDataSignals: root._configStore.hasDataSignals
        signalFileReading: root._configStore.signalFileReading
        signalsUnread: root._configStore.signalsUnread
        signalDiscoveryMode: root._configStore.signalDiscoveryMode
        discoveryActive: root._configStore.discoveryActive
        discoveryListModel: root._configStore.discoveryListModel
        loggingEnabled: root.loggingStore.loggingEnabled
        recordingState: root.loggingStore.recordingState
        loggingStatus: root.loggingStore.loggingStatus
        fileLogPath: root.loggingStore.fileLogPath
        logFolderSessionId: root.loggingStore.folderSessionId
        logRootRefusal: root.loggingStore.logRootRefusal
    }

    // A name from the list as it goes into a dialog: on one line and, when longer than a line of the
    // dialog, shortened in its middle, so that its start and its end both show.
    function _dialogName(name) {
        dialogNameMetrics.text = TmUtils.NameFormat.line(name)
        return dialogNameMetrics.elidedText
    }

    TextMetrics {
        id: dialogNameMetrics

        font.pixelSize: 16
        elide: Text.ElideMiddle
        elideWidth: 360
    }

    function _activeSessionName() {
        const activeId = UiStateManager.activeSessionId
        const model = sessionListStore.sessionsModel
        for (let i = 0; i < model.count; ++i) {
            if (model.get(i).sessionId === activeId)
                return _dialogName(model.get(i).name)
        }
        return "Session " + activeId
    }

    // A running recording belongs to the active session: switching ends it first, so that the next
    // session's interfaces never write into it.
    function requestSetActiveSession(sessionId) {
        if (sessionId === UiStateManager.activeSessionId)
            return
        if (Backend.anyComInterfaceIsBusy || Backend.loggingEnabled) {
            _pendingActiveSessionId = sessionId
            confirmSwitchDialog.activeSessionName = _activeSessionName()
            confirmSwitchDialog.stopsRecording = Backend.loggingEnabled
            confirmSwitchDialog.disconnects = Backend.anyComInterfaceIsBusy
            confirmSwitchDialog.open()
            return
        }
        sessionListStore.setActiveSession(sessionId)
    }

    function _confirmSwitch() {
        // Stopped as from the status bar: the run is completed and archived.
        if (Backend.loggingEnabled)
            Backend.loggingEnabled = false
        if (Backend.anyComInterfaceIsBusy) {
            Backend.disconnectAll()
            return
        }
        sessionListStore.setActiveSession(_pendingActiveSessionId)
        _pendingActiveSessionId = -1
    }

    // Fills %1, %2, ... in one pass: a name that holds "%2" itself stays as it is.
    function _fill(text, values) {
        return text.replace(/%(\d)/g, (marker, digit) => digit > 0 && digit <= values.length ? values[digit - 1]
                                                                                             : marker)
    }

    // What deleting the session removes, in one sentence for the confirmation.
    function _deletionText(summary) {
        const names = summary.interfaces.map(name => _dialogName(name)).join(", ")
        const interfaces = summary.interfaces.length === 0 ? qsTr("no interfaces")
                         : _fill(summary.interfaces.length === 1 ? qsTr("its interface %1") : qsTr("its interfaces %1"),
                                 [names])
        const recordings = summary.recordings === 1 ? qsTr("1 recording")
                                                     : _fill(qsTr("%1 recordings"), [summary.recordings])
        return _fill(qsTr("Session \"%1\" is deleted with %2 and the list entries of its %3. The recording files stay "
                          + "on disk but are no longer listed."), [_dialogName(summary.name), interfaces, recordings])
    }

    function _requestSessionDelete(sessionId) {
        if (sessionId === UiStateManager.activeSessionId && Backend.anyComInterfaceIsBusy) {
            busyActiveSessionDialog.open()
            return
        }
        const summary = Backend.sessionDeletionSummary(sessionId)
        if (summary.recording) {
            noticeDialog.show(qsTr("Cannot Delete Session"),
                              qsTr("Session \"%1\" is recording. Stop the recording before deleting it.")
                              .arg(_dialogName(summary.name)))
            return
        }
        _pendingDeleteSessionId = sessionId
        const dialog = sessionId === UiStateManager.activeSessionId ? confirmDeleteActiveSessionDialog
                                                                     : confirmDeleteSessionDialog
        dialog.deletionText = _deletionText(summary)
        dialog.open()
    }

    function _confirmDelete() {
        _performSessionDelete(_pendingDeleteSessionId)
        _pendingDeleteSessionId = -1
    }

    function _performSessionDelete(sessionId) {
        sessionListStore.deleteSession(sessionId)
        const model = sessionListStore.sessionsModel
        if (model.count === 0)
            return
        let target = -1
        for (let i = 0; i < model.count; ++i) {
            if (model.get(i).sessionId === UiStateManager.activeSessionId) {
                target = model.get(i).sessionId
                break
            }
        }
        if (target < 0)
            target = model.get(0).sessionId
        sessionListStore.selectSession(target)
        sessionDetailsStore.loadSession(target)
    }

    function _createSession() {
        sessionListStore.createSession(Qt.formatDateTime(new Date(), "MMM dd, yyyy h:mm"))
    }

    function _selectInterfaceTab(index) {
        // Refilling the interface rows moves the tab bar through indexes nobody chose.
        if (sessionDetailsStore.refillingInterfaces)
            return
        const model = sessionDetailsStore.comInterfacesModel
        if (index < 0 || !model || index >= model.count)
            return
        const item = model.get(index)
        if (!item)
            return
        sessionDetailsStore.selectedInterfaceIndex = index
        if (item.instanceName === _configStore.currentInstanceName)
            return
        _configStore.loadPluginInstance(sessionDetailsStore.viewedSessionId, item.pluginType, item.instanceName)
    }

    function _removeInterface(instanceName) {
        // The session whose tabs are on show: the question names it, and the removal is done there
        // also when another session has come on show by the time the user answers.
        const sessionId = SessionDetailsManager.currentSession.id
        // A connected interface removed from its session would keep running out of reach.
        if (sessionId === UiStateManager.activeSessionId) {
            const state = Mediator.sendQuery("com.getComStateForInterface", { "instanceName": instanceName })
            if (typeof state === "number" && state !== Enums.ComState.DisConnected
                    && state !== Enums.ComState.ConnectError && state !== Enums.ComState.ConnectionLost) {
                noticeDialog.show(qsTr("Cannot Remove Interface"),
                                  qsTr("Disconnect \"%1\" before removing it.").arg(_dialogName(instanceName)))
                return
            }
        }
        const stored = Backend.readInterfaceSignals(sessionId, instanceName)
        const signalCount = stored.read ? stored.signals.length : -1
        confirmRemoveInterfaceDialog.instanceName = instanceName
        confirmRemoveInterfaceDialog.sessionId = sessionId
        confirmRemoveInterfaceDialog.removalText = _interfaceRemovalText(instanceName, signalCount)
        confirmRemoveInterfaceDialog.open()
    }

    // What removing the interface takes with it, in one sentence for the confirmation; a signal
    // count below 0 is a list that could not be read.
    function _interfaceRemovalText(instanceName, signalCount) {
        const signalList = signalCount < 0 ? qsTr("its signal list")
                         : signalCount === 0 ? qsTr("its empty signal list")
                         : signalCount === 1 ? qsTr("its signal list of 1 signal")
                                             : _fill(qsTr("its signal list of %1 signals"), [signalCount])
        return _fill(qsTr("Interface \"%1\" is removed from session \"%2\" with its configuration and %3. "
                          + "Recordings made with it stay."),
                     [_dialogName(instanceName), _dialogName(sessionDetailsStore.sessionName), signalList])
    }

    function _confirmRemoveInterface() {
        const instanceName = confirmRemoveInterfaceDialog.instanceName
        confirmRemoveInterfaceDialog.instanceName = ""
        if (instanceName !== "")
            sessionDetailsStore.removeComInterface(instanceName, confirmRemoveInterfaceDialog.sessionId)
    }

    Connections {
        target: Backend
        function onAllInterfacesDisconnected() {
            if (root._pendingActiveSessionId > 0) {
                root.sessionListStore.setActiveSession(root._pendingActiveSessionId)
                root._pendingActiveSessionId = -1
            }
        }
    }

    Connections {
        target: root.sessionListStore
        // The session made active is shown, and its row is the highlighted one.
        function onActiveSessionIdChanged() {
            const activeId = root.sessionListStore.activeSessionId
            if (activeId <= 0)
                return
            root.sessionListStore.selectSession(activeId)
            root.sessionDetailsStore.loadSession(activeId)
        }
        function onSessionCreated(sessionId) {
            root.sessionDetailsStore.loadSession(sessionId)
        }
        function onSessionsLoaded() {
            const id = UiStateManager.viewedSessionId > 0 ? UiStateManager.viewedSessionId
                                                           : UiStateManager.activeSessionId
            if (id > 0)
                root.sessionDetailsStore.loadSession(id)
        }
    }

    Connections {
        target: root.sessionDetailsStore
        function onInterfaceSelectionSettled() {
            root._interfaceSelectionRevision += 1
        }
    }

    Connections {
        target: root._configStore
        function onUserNotice(title, message) {
            noticeDialog.show(title, message)
        }
    }

    Connections {
        target: root.loggingStore
        function onUserNotice(title, message) {
            noticeDialog.show(title, message)
        }
    }

    Connections {
        target: SessionDetailsManager
        function onCurrentSessionChanged() {
            root.loggingStore.loadFromSession()
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        SessionNavPanel {
            id: navPanel

            objectName: "sessionNavPanel"
            Layout.fillHeight: true
            Layout.preferredWidth: TmUtils.Constants.leftPanelWidth
            Layout.minimumWidth: 180
            navState: root.navState

            onCreateSessionClicked: root._createSession()
            onSessionSelected: (sessionId) => {
                root.sessionListStore.selectSession(sessionId)
                root.sessionDetailsStore.loadSession(sessionId)
            }
            onSessionDeleteClicked: (sessionId) => root._requestSessionDelete(sessionId)
            onSetActiveSessionRequested: (sessionId) => root.requestSetActiveSession(sessionId)
            onNextPageRequested: root.sessionListStore.nextPage()
            onPreviousPageRequested: root.sessionListStore.previousPage()
            onSessionListPageSizeChanged: (newSize) => root.sessionListStore.setPageSize(newSize)
        }

        SessionDetailsView {
            id: sessionDetailsView

            objectName: "sessionDetailsView"
            Layout.fillHeight: true
            Layout.fillWidth: true
            viewState: root.sessionViewState

            onRenameRequested: (sessionId, name) => {
                if (root.sessionDetailsStore.renameSession(sessionId, name))
                    root.sessionListStore.sessionRenamed(sessionId, name)
            }
            onCancelRequested: console.debug("Main: Cancel requested")
            onAddInterfaceRequested: (pluginType, instanceName) =>
                                     root.sessionDetailsStore.createComInterface(instanceName, pluginType)
            onRemoveInterfaceRequested: (instanceName) => root._removeInterface(instanceName)
            onTabChanged: (index) => root._selectInterfaceTab(index)
            onFieldUpdated: (fieldId, value, sessionId, instanceName) =>
                            root._configStore.updateField(fieldId, value, sessionId, instanceName)
            onConnectRequested: root._configStore.connectInterface()
            onDisconnectRequested: root._configStore.disconnectInterface()
            onLoadSignalList: (path) => root._configStore.loadSignalListFilePath(path)
            onAppendSignalList: (path) => root._configStore.appendSignalListFilePath(path)
            onAddSignalRequested: (name, description, unit, valueKind, minValue, maxValue) =>
                                  root._configStore.addSignal(name, description, unit, valueKind, minValue, maxValue)
            onUpdateSignalRequested: (index, name, description, unit, valueKind, minValue, maxValue) =>
                                     root._configStore.updateSignal(index, name, description, unit, valueKind,
                                                                    minValue, maxValue)
            onRemoveSignalRequested: (index) => root._configStore.removeSignal(index)
            onDuplicateSignalRequested: (index) => root._configStore.duplicateSignal(index)
            onRemoveAllSignalsRequested: root._configStore.removeAllSignals()
            onStartDiscoveryRequested: root._configStore.startDiscovery()
            onStopDiscoveryRequested: root._configStore.stopDiscovery()
            onCommitDiscoveredSignalsRequested: (selectedItems) => root._configStore.commitDiscoveredSignals(selectedItems)
            onViewRawConsoleRequested: (instanceName) => TmStores.ConsoleContextStore.openTargeted(instanceName)
            onSetActiveSessionRequested: (sessionId) => root.requestSetActiveSession(sessionId)
            onLoggingEnabledToggled: (enabled) => root.loggingStore.setLoggingEnabled(enabled)
            onLogRootSelected: (path, sessionId) => root.loggingStore.setLogRoot(path, sessionId)
        }
    }

    TmPopups.TmDialog {
        id: confirmSwitchDialog

        objectName: "confirmSwitchDialog"
        property string activeSessionName: ""
        property bool stopsRecording: false
        property bool disconnects: true

        title: qsTr("Switch Active Session")
        modal: true
        focus: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        closePolicy: Popup.CloseOnEscape
        standardButtons: Dialog.Ok | Dialog.Cancel
        // The text's own width: its implicit width changes as it wraps and would feed back into the dialog's.
        width: Math.min(420 + leftPadding + rightPadding, roomWidth)
        onAccepted: root._confirmSwitch()
        onRejected: root._pendingActiveSessionId = -1

        DialogText {
            text: {
                const name = confirmSwitchDialog.activeSessionName
                if (!confirmSwitchDialog.stopsRecording)
                    return qsTr("Session \"%1\" has active connections. Disconnect all and switch active session?")
                           .arg(name)
                if (!confirmSwitchDialog.disconnects)
                    return qsTr("Session \"%1\" is recording. The recording is stopped and archived first. Switch "
                                + "active session?").arg(name)
                return qsTr("Session \"%1\" is recording and has active connections. The recording is stopped and "
                            + "archived first, then all interfaces are disconnected. Switch active session?").arg(name)
            }
        }
    }

    TmPopups.TmDialog {
        id: busyActiveSessionDialog

        objectName: "busyActiveSessionDialog"
        title: qsTr("Cannot Delete Session")
        modal: true
        focus: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        standardButtons: Dialog.Ok
        // The text's own width: its implicit width changes as it wraps and would feed back into the dialog's.
        width: Math.min(420 + leftPadding + rightPadding, roomWidth)

        DialogText {
            text: qsTr("The active session has live connections. Disconnect all interfaces before deleting it.")
        }
    }

    // The text of a dialog, wrapped within the dialog's width: the dialog takes its width from the
    // window and never from the text, a name too long for a line breaks anywhere instead of widening
    // the dialog, and a text too long for a small window scrolls.
    component DialogText: Item {
        property alias text: dialogLabel.text

        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        implicitHeight: textBody.implicitHeight

        TmPopups.TmDialogBody {
            id: textBody

            anchors.fill: parent

            ColumnLayout {
                width: parent.width

                Label {
                    id: dialogLabel

                    objectName: "dialogText"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
            }
        }
    }

    // Every deletion is asked for, naming what goes; the active session's says that it is active.
    component DeleteSessionDialog: TmPopups.TmDialog {
        id: deleteDialog

        property string question: ""
        property string deletionText: ""

        modal: true
        focus: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        closePolicy: Popup.NoAutoClose
        standardButtons: Dialog.Ok | Dialog.Cancel
        // The text's own width: its implicit width changes as it wraps and would feed back into the dialog's.
        width: Math.min(420 + leftPadding + rightPadding, roomWidth)

        DialogText {
            text: deleteDialog.question + "\n\n" + deleteDialog.deletionText
        }
    }

    DeleteSessionDialog {
        id: confirmDeleteSessionDialog

        objectName: "confirmDeleteSessionDialog"
        title: qsTr("Delete Session")
        question: qsTr("Are you sure you want to delete this session?")
        onAccepted: root._confirmDelete()
        onRejected: root._pendingDeleteSessionId = -1
    }

    DeleteSessionDialog {
        id: confirmDeleteActiveSessionDialog

        objectName: "confirmDeleteActiveSessionDialog"
        title: qsTr("Delete Active Session")
        question: qsTr("This is the active session. Are you sure you want to delete it?")
        onAccepted: root._confirmDelete()
        onRejected: root._pendingDeleteSessionId = -1
    }

    TmPopups.TmDialog {
        id: confirmRemoveInterfaceDialog

        objectName: "confirmRemoveInterfaceDialog"
        property string instanceName: ""
        // The session the interface belongs to, as the question names it.
        property int sessionId: -1
        property string removalText: ""

        title: qsTr("Remove Interface")
        modal: true
        focus: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        closePolicy: Popup.CloseOnEscape
        standardButtons: Dialog.Ok | Dialog.Cancel
        // The text's own width: its implicit width changes as it wraps and would feed back into the dialog's.
        width: Math.min(420 + leftPadding + rightPadding, roomWidth)
        onAccepted: root._confirmRemoveInterface()
        onRejected: instanceName = ""

        DialogText {
            text: qsTr("Are you sure you want to remove this interface?") + "\n\n" + confirmRemoveInterfaceDialog.removalText
        }
    }

    // Refusals of the page: an interface that is still connected, or busy in another session.
    TmPopups.TmDialog {
        id: noticeDialog

        objectName: "noticeDialog"
        property string message: ""

        function show(title, message) {
            noticeDialog.title = title
            noticeDialog.message = message
            open()
        }

        modal: true
        focus: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        standardButtons: Dialog.Ok
        // The text's own width: its implicit width changes as it wraps and would feed back into the dialog's.
        width: Math.min(420 + leftPadding + rightPadding, roomWidth)

        DialogText {
            text: noticeDialog.message
        }
    }
}
