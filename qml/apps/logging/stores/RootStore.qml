import QtQuick
import Tandemix
import LogAnalysis
import apps.logging
import imports.commonstores 1.0 as TmStores

// Everything the logging page knows: the recordings and external folders, the selection and its
// details, the signals of the open data and the plotted-signal panes. Reads Backend; never opens
// recorded data itself.
QtObject {
    id: root

    property LoggingArchiveModel archiveModel: LoggingArchiveModel {}
    property var externalLogFoldersModel: []
    property var _archive: []
    property string selectedRunId: ""
    property var selectedRun: ({})
    property var selectedRunArtifacts: ({})
    property var selectedRunEvents: []
    property string selectedRunExternalUrl: ""
    property string selectedRunArchivePath: ""
    // The selected recording could not be read (the database is held); it is read again once it answers.
    property bool selectedRunUnread: false
    readonly property var comStatusModel: TmStores.ComInterfacesStore.interfacesModel
    // While the source opens another folder it still holds the recording shown before, whose signals
    // are no choice for the folder on its way.
    readonly property var _shownSource: LogAnalysisManager.activeLogDataSource
                                        && LogAnalysisManager.activeLogDataSource.opening !== true
                                        ? LogAnalysisManager.activeLogDataSource : null
    readonly property var signalNames: _shownSource ? _shownSource.signalNames : []
    readonly property var signalUnits: _shownSource ? _shownSource.signalUnits : ({})
    readonly property var interfaces: _shownSource ? _shownSource.interfaces : []
    property SignalSelectionStore signalSelection: SignalSelectionStore {
        signalNames: root.signalNames
    }
    property EventQueryStore eventQuery: EventQueryStore {
        source: LogAnalysisManager.activeLogDataSource
        signalNames: root.signalNames
    }
    property bool _didDefaultSelect: false

    property Connections _analysisConnections: Connections {
        target: LogAnalysisManager

        function onOpened() {
            root.signalSelection.clear()
        }
        function onOpenFailed(reason) {
            console.warn("RootStore: could not open log session: " + reason)
            root.signalSelection.clear()
        }
        function onActiveLogDataSourceChanged() {
            if (!LogAnalysisManager.activeLogDataSource)
                root.signalSelection.clear()
        }
    }

    // The signals plotted from the recording shown before do not carry over to the folder that opens.
    property Connections _openingConnections: Connections {
        target: LogAnalysisManager.activeLogDataSource
        ignoreUnknownSignals: true

        function onOpeningChanged() {
            if (LogAnalysisManager.activeLogDataSource.opening === true)
                root.signalSelection.clear()
        }
    }

    property Connections _loggingConnections: Connections {
        target: Backend

        function onLoggingEnabledChanged() {
            root._reload()
        }
        function onNewRunStarted() {
            root._reload()
        }
        function onRunDropped(runId) {
            root._reload()
        }
        function onArchivingChanged() {
            if (!Backend.archiving)
                root._reload()
        }
        function onInitCompleted() {
            root.loadArchiveFromBackend()
        }
        function onDatabaseAnswersAgain() {
            root.refreshExternalLogFolders()
            root._reload()
        }
        // The list heads its recordings with their session's name, which a rename changes.
        function onSessionUpdated(sessionId) {
            root.refreshArchive()
        }
        // Its recordings are no longer listed; one of them that was selected is let go.
        function onSessionDeleted(sessionId) {
            root._dropDeletedSession()
        }
    }

    Component.onCompleted: {
        if (Backend.initialized)
            loadArchiveFromBackend()
    }

    // The run's details are read before its id is set: the id builds the OVERVIEW, whose file and
    // event rows then come from this run at once and are not replaced while the view switches.
    function selectRun(runId) {
        _loadRunDetail(runId)
        selectedRunId = runId
    }

    function selectExternalPath(path) {
        selectedRunExternalUrl = path
        selectedRunArchivePath = ""
        selectedRunId = "external"
    }

    // A list that could not be read keeps what was shown and is read again when the database answers.
    function refreshArchive() {
        const answer = Backend.readLoggingArchive()
        if (!answer.read) {
            archiveModel.markReadFailed()
            return
        }
        _archive = answer.groups
        archiveModel.setArchive(_archive)
    }

    // Folders that could not be read stay as shown; they are read again when the database answers.
    function refreshExternalLogFolders() {
        const answer = Backend.readExternalLogFolders()
        if (answer.read)
            externalLogFoldersModel = answer.folders
    }

    function loadArchiveFromBackend() {
        refreshArchive()
        refreshExternalLogFolders()
    }

    function openFolder(path) {
        Backend.openFolder(path)
    }

    function retryArchiving() {
        if (selectedRunId !== "" && selectedRunId !== "external")
            Backend.retryArchiving(selectedRunId)
    }

    function registerExternalLogSession(path) {
        if (Backend.registerExternalLogSession(path))
            refreshExternalLogFolders()
    }

    function unregisterExternalLogSession(path) {
        if (!Backend.unregisterExternalLogSession(path))
            return
        if (selectedRunId === "external" && selectedRunExternalUrl === path) {
            selectRun("")
            LogAnalysisManager.close()
        }
        refreshExternalLogFolders()
    }

    function applyDefaultSelection() {
        if (_didDefaultSelect)
            return
        const id = _pickDefaultRunId()
        if (id === "")
            return
        _didDefaultSelect = true
        selectRun(id)
    }

    function _pickDefaultRunId() {
        if (!_archive || _archive.length === 0)
            return ""
        const active = UiStateManager.activeSessionId
        if (active > 0) {
            for (let i = 0; i < _archive.length; ++i) {
                const group = _archive[i]
                if (group.sessionId === active && group.runs && group.runs.length > 0)
                    return group.runs[0].runId
            }
        }
        for (let i = 0; i < _archive.length; ++i) {
            const group = _archive[i]
            if (group.runs && group.runs.length > 0)
                return group.runs[0].runId
        }
        return ""
    }

    function _loadRunDetail(runId) {
        if (!runId) {
            selectedRun = {}
            selectedRunArtifacts = {}
            selectedRunEvents = []
            selectedRunExternalUrl = ""
            selectedRunArchivePath = ""
            selectedRunUnread = false
            return
        }
        const answer = Backend.readLoggingRun(runId)
        selectedRunUnread = !answer.read
        selectedRun = answer.run
        selectedRunArtifacts = answer.artifacts
        selectedRunEvents = answer.events
        selectedRunExternalUrl = ""
        selectedRunArchivePath = answer.archivePath
    }

    function _dropDeletedSession() {
        refreshArchive()
        if (selectedRunId === "" || selectedRunId === "external" || archiveModel.readFailed || _isListed(selectedRunId))
            return
        selectRun("")
        LogAnalysisManager.close()
    }

    function _reload() {
        refreshArchive()
        if (selectedRunId === "" || selectedRunId === "external")
            return
        // A recording no longer listed (one that ended holding nothing is not kept) leaves the selection.
        if (!archiveModel.readFailed && !_isListed(selectedRunId)) {
            selectRun("")
            return
        }
        _loadRunDetail(selectedRunId)
    }

    function _isListed(runId) {
        return (_archive ?? []).some(group => (group.runs ?? []).some(run => run.runId === runId))
    }
}
