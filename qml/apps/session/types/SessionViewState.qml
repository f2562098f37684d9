import QtQuick

// What the session details view shows. The page root binds the fields to its stores; the views
// only read them.
QtObject {
    // Session being viewed
    property int sessionId: -1
    property int viewedSessionId: -1
    // The session whose name and interfaces are on show: the viewed one once it has been read.
    property int shownSessionId: -1
    property string sessionName: ""
    property bool sessionIsLoading: false

    // Session list
    property var sessionsModel: null
    property int activeSessionId: -1
    property int currentPage: 0
    property int pageSize: 10
    property int totalCount: 0
    property bool sessionListLoading: false

    // Interfaces of the viewed session and the interface on show
    property var comInterfaceNames: []
    property var comInterfacesModel: null
    property int selectedTabIndex: 0
    property int selectionRevision: 0
    property string currentPluginType: ""
    property string currentInstanceName: ""
    // The session of the interface on show (the one its fields' values belong to).
    property int configSessionId: -1
    property var configFields: []
    property var configValues: ({})
    property var fieldsAwaitingConnect: []
    property bool canConnect: false
    property bool canDisconnect: false
    property bool configIsLoading: false
    property bool configHasData: false
    property var signalListModel: null
    property bool hasDataSignals: false
    property bool signalFileReading: false
    property bool signalsUnread: false
    property int signalDiscoveryMode: 0
    property bool requiresSignalFile: signalDiscoveryMode === 0
    property bool discoveryActive: false
    property var discoveryListModel: null

    // Recording
    property bool loggingEnabled: false
    property int recordingState: 0
    property string loggingStatus: qsTr("Idle")
    property string fileLogPath: ""
    // The session whose folder fileLogPath is.
    property int logFolderSessionId: -1
    property string logRootRefusal: ""
}
