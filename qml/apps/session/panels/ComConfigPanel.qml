import QtQuick
import QtQuick.Controls
import imports.popups 1.0 as TmPopups
import QtCore
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import imports.commonstores 1.0 as TmStores
import apps.session

// One interface of the viewed session: its fields, its signal list or the discovery results,
// what stands between the user and connecting, and the file, discovery, connection and console
// actions. It reads its state record and reports every request as a signal.
Item {
    id: root

    required property SessionViewState viewState
    readonly property bool isViewingActiveSession: viewState.viewedSessionId > 0
                                                   && viewState.viewedSessionId === viewState.activeSessionId
    property string pendingImportPath: ""
    // The audio-file plug-in makes its signals from the audio file and reads no signal-list file:
    // its page neither offers one nor speaks of one.
    readonly property bool _readsSignalFiles: viewState.currentPluginType !== "Audio File"
    // The fields beside the list in the desktop layout where the widest of them fits in its half of
    // the width, above the list otherwise.
    readonly property bool _sideBySide: TmUtils.ScreenUtils.isDesktopView
                                        && (width - contentLayout.columnSpacing) / 2 >= _formLeastWidth
    readonly property real _formLeastWidth: configFieldsListView.leastWidth
                                            + configFieldsListView.Layout.leftMargin
                                            + configFieldsListView.Layout.rightMargin

    signal fieldUpdated(string fieldId, var value, int sessionId, string instanceName)
    signal connectRequested()
    signal disconnectRequested()
    signal loadSignalList(string path)
    signal appendSignalList(string path)
    signal setActiveSessionRequested(int sessionId)
    signal addSignalRequested(string name, string description, string unit, int valueKind, real minValue, real maxValue)
    signal updateSignalRequested(int index, string name, string description, string unit, int valueKind, real minValue, real maxValue)
    signal removeSignalRequested(int index)
    signal duplicateSignalRequested(int index)
    signal removeAllSignalsRequested()
    signal startDiscoveryRequested()
    signal stopDiscoveryRequested()
    signal commitDiscoveredSignalsRequested(var selectedItems)
    signal viewRawConsoleRequested(string instanceName)

    // The file becomes the interface's "configFilePath" only once its list is in place (the store
    // records it then), so that a refused or cancelled file is never read again on the next open.
    function _acceptFile(fileUrl) {
        const path = TmUtils.FileUrl.toLocalPath(fileUrl)
        if (viewState.hasDataSignals) {
            pendingImportPath = path
            console.debug("ComConfigPanel - fileDialog - root.pendingImportPath changed to ", path)
        } else {
            loadSignalList(path)
        }
    }

    implicitHeight: mainColumn.implicitHeight

    Connections {
        target: activationAlert.actionButton
        function onClicked() {
            root.setActiveSessionRequested(root.viewState.viewedSessionId)
        }
    }

    Connections {
        target: signalHintAlert.actionButton
        function onClicked() {
            fileDialog.open()
        }
    }

    // A file chosen for one interface is never loaded into another: the file chooser and the
    // replace-or-append question close when another interface opens, of this session or of another
    // one (also an interface of the same name, once a session that was slow to load comes).
    function _dropFileChoice() {
        pendingImportPath = ""
        fileDialog.close()
    }

    Connections {
        target: root.viewState
        function onCurrentInstanceNameChanged() {
            root._dropFileChoice()
        }
        function onConfigSessionIdChanged() {
            root._dropFileChoice()
        }
        function onViewedSessionIdChanged() {
            root.pendingImportPath = ""
        }
    }

    ColumnLayout {
        id: mainColumn

        anchors.fill: parent
        spacing: 0

        Row {
            Layout.fillWidth: true
            Layout.bottomMargin: 20
            spacing: 6

            Label {
                objectName: "instanceLabel"
                text: TmUtils.NameFormat.line(root.viewState.currentInstanceName)
                textFormat: Text.PlainText
                color: TmUtils.Colors.textSecondary
                font.bold: true
                font.pixelSize: 16
            }

            Label {
                objectName: "pluginTypeLabel"
                text: "(" + root.viewState.currentPluginType + ")"
                textFormat: Text.PlainText
                color: TmUtils.Colors.textDisabled
                font.pixelSize: 14
            }
        }

        // The fields and the list are a layout of their own, not rows of this column: a layout
        // nested in another is arranged again only when its size changes, and kept the columns of
        // the width before after a resize had changed their number. On its own it is arranged anew
        // at every change; its holder tells this column the least height the fields and the list take.
        Item {
            objectName: "fieldsAndListArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: {
                const fields = configFieldsListView.Layout.minimumHeight
                const list = root.viewState.discoveryActive ? discoveryListViewItem.Layout.minimumHeight
                                                            : signalListViewItem.Layout.minimumHeight
                return root._sideBySide ? Math.max(fields, list) : fields + contentLayout.rowSpacing + list
            }
            implicitWidth: contentLayout.implicitWidth
            implicitHeight: contentLayout.implicitHeight

            GridLayout {
                id: contentLayout

                anchors.fill: parent
                columns: root._sideBySide ? 2 : 1

                ComConfigListView {
                    id: configFieldsListView

                    objectName: "configFieldsListView"
                    Layout.fillWidth: true
                    // Beside the list the form takes the whole height; above it, no more than its rows
                    // need, and less where the window is short: it scrolls then, and the list and the
                    // buttons below it stay in the window.
                    Layout.fillHeight: true
                    Layout.maximumHeight: root._sideBySide ? Number.POSITIVE_INFINITY : implicitHeight
                    Layout.minimumHeight: 60
                    Layout.leftMargin: 60
                    Layout.rightMargin: 60
                    configFields: root.viewState.configFields
                    configValues: root.viewState.configValues
                    fieldsAwaitingConnect: root.viewState.fieldsAwaitingConnect
                    sessionId: root.viewState.configSessionId
                    instanceName: root.viewState.currentInstanceName
                    onFieldUpdated: (fieldId, value, sessionId, instanceName) => root.fieldUpdated(fieldId, value, sessionId, instanceName)
                }

                ComSignalsListView {
                    id: signalListViewItem

                    objectName: "signalListView"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // Never shorter than what keeps the editor's form buttons whole.
                    Layout.minimumHeight: Math.max(60, minimumHeight)
                    Layout.leftMargin: 60
                    Layout.rightMargin: 60
                    visible: !root.viewState.discoveryActive
                    signalListModel: root.viewState.signalListModel
                    currentPluginType: root.viewState.currentPluginType
                    sessionId: root.viewState.configSessionId
                    instanceName: root.viewState.currentInstanceName
                    hasDataSignals: root.viewState.hasDataSignals
                    pendingImportPath: root.pendingImportPath
                    signalFileReading: root.viewState.signalFileReading
                    signalsUnread: root.viewState.signalsUnread
                    // What is on show is not the stored list: nothing may replace that until it is read.
                    enabled: !root.viewState.signalsUnread

                    onLoadSignalList: (path) => {
                        root.pendingImportPath = ""
                        root.loadSignalList(path)
                    }
                    onAppendSignalList: (path) => {
                        root.pendingImportPath = ""
                        root.appendSignalList(path)
                    }
                    onImportCancelled: root.pendingImportPath = ""
                    onAddSignalRequested: (name, description, unit, valueKind, minValue, maxValue) =>
                                          root.addSignalRequested(name, description, unit, valueKind, minValue, maxValue)
                    onUpdateSignalRequested: (index, name, description, unit, valueKind, minValue, maxValue) =>
                                             root.updateSignalRequested(index, name, description, unit, valueKind,
                                                                        minValue, maxValue)
                    onRemoveSignalRequested: (index) => root.removeSignalRequested(index)
                    onDuplicateSignalRequested: (index) => root.duplicateSignalRequested(index)
                    onRemoveAllSignalsRequested: root.removeAllSignalsRequested()
                }

                ComDiscoveryListView {
                    id: discoveryListViewItem

                    objectName: "discoveryListView"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // Never shorter than what keeps its buttons whole.
                    Layout.minimumHeight: Math.max(60, minimumHeight)
                    Layout.leftMargin: 60
                    Layout.rightMargin: 60
                    visible: root.viewState.discoveryActive
                    discoveryListModel: root.viewState.discoveryListModel
                    currentPluginType: root.viewState.currentPluginType
                    onStopDiscoveryRequested: root.stopDiscoveryRequested()
                    onCommitSelectedRequested: (selectedItems) => root.commitDiscoveredSignalsRequested(selectedItems)
                }
            }
        }

        TmControls.Alert {
            id: activationAlert

            objectName: "activationAlert"
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            Layout.topMargin: 8
            variant: TmControls.Alert.Variant.Outlined
            visible: !root.isViewingActiveSession
            text: qsTr("Set this session as <b>active</b> to connect")
            severity: TmControls.Alert.Severity.Info
            actionButton.text: qsTr("Set as Active")
        }

        TmControls.Alert {
            id: signalHintAlert

            objectName: "signalHintAlert"
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            Layout.topMargin: 8
            variant: TmControls.Alert.Variant.Outlined
            // A list that could not be read yet is no missing list: nothing is offered to replace it.
            visible: root.isViewingActiveSession && !root.viewState.hasDataSignals && !root.viewState.signalsUnread
            // Every form of the notice points to the user documentation of signal lists.
            text: {
                const guide = qsTr("Signal lists are explained in docs/signal-lists.md.")
                switch (root.viewState.signalDiscoveryMode) {
                case 1: return qsTr("Discover at least one signal to connect") + ". " + guide
                case 2: return root._readsSignalFiles
                               ? qsTr("Press Connect and the signal list is read from the device. Loading a file is optional — it adds units and ranges.") + " " + guide
                               : qsTr("Press Connect and the signal list is made from the audio file.")
                default: return qsTr("Load or add at least one signal to connect") + ". " + guide
                }
            }
            severity: root.viewState.signalDiscoveryMode === 2 ? TmControls.Alert.Severity.Info
                                                               : TmControls.Alert.Severity.Warning
            actionButton.text: root.viewState.signalDiscoveryMode === 1 || !root._readsSignalFiles ? "" : qsTr("Load signals")
        }

        Flow {
            id: flowItem

            Layout.fillWidth: true
            padding: 10
            spacing: 10

            TmControls.TmButton {
                id: loadConfigButton

                objectName: "loadConfigButton"
                text: "Load signals"
                visible: root.viewState.signalDiscoveryMode !== 1 && root._readsSignalFiles
                enabled: !signalListViewItem.detailVisible && !root.viewState.signalFileReading
                         && !root.viewState.signalsUnread
                customBackground: TmUtils.Colors.accent
                customForeground: TmUtils.Colors.accentText
                useCustomColors: !root.viewState.hasDataSignals && !signalListViewItem.detailVisible
                onClicked: fileDialog.open()
            }

            TmControls.TmButton {
                id: browseSignalsButton

                objectName: "browseSignalsButton"
                text: root.viewState.currentPluginType === "Bluetooth LE" ? "Browse Characteristics" : "Discover Signals"
                visible: root.viewState.signalDiscoveryMode === 1
                enabled: !root.viewState.discoveryActive && !root.viewState.signalsUnread
                onClicked: root.startDiscoveryRequested()
            }

            TmControls.TmButton {
                id: connectButton

                objectName: "connectButton"
                text: "Connect"
                enabled: root.viewState.canConnect && !root.viewState.discoveryActive
                customBackground: TmUtils.Colors.accent
                customForeground: TmUtils.Colors.accentText
                useCustomColors: enabled
                onClicked: root.connectRequested()
                Component.onCompleted: TmStores.TourAnchors.register("session.connect", connectButton)
                Component.onDestruction: TmStores.TourAnchors.unregister("session.connect", connectButton)
            }

            TmControls.TmButton {
                id: disconnectButton

                objectName: "disconnectButton"
                text: "Disconnect"
                enabled: root.viewState.canDisconnect
                onClicked: root.disconnectRequested()
            }

            TmControls.TmButton {
                objectName: "viewRawConsoleButton"
                text: "View Raw Console"
                onClicked: root.viewRawConsoleRequested(root.viewState.currentInstanceName)
            }
        }
    }

    TmPopups.TmFileDialog {
        id: fileDialog

        objectName: "signalFileDialog"
        title: qsTr("Select signal list file")
        // The user's files, not the folder the program was started from.
        currentFolder: StandardPaths.standardLocations(StandardPaths.HomeLocation)[0]
        nameFilters: ["All files (*)", "XML files (*.xml)", "JSON files (*.json)"]
        onAccepted: root._acceptFile(selectedFile)
    }
}
