import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import apps.session
import imports.controls 1.0 as TmControls

// The details area of the sessions page: the header with the session's name and the view tabs,
// over the interfaces page or the recording page. It reads its state record and turns every
// request of its children into one of its own signals.
Item {
    id: root

    required property SessionViewState viewState
    property int currentTabViewIndex: 0
    readonly property bool hasAnyComInterfaces: viewState.comInterfacesModel !== null
                                                && viewState.comInterfacesModel !== undefined
                                                && viewState.comInterfacesModel.count > 0

    signal renameRequested(int sessionId, string name)
    signal cancelRequested()
    signal addInterfaceRequested(string pluginType, string instanceName)
    signal removeInterfaceRequested(string instanceName)
    signal tabChanged(int index)
    signal fieldUpdated(string fieldId, var value, int sessionId, string instanceName)
    signal connectRequested()
    signal disconnectRequested()
    signal loadSignalList(string path)
    signal appendSignalList(string path)
    signal addSignalRequested(string name, string description, string unit, int valueKind, real minValue, real maxValue)
    signal updateSignalRequested(int index, string name, string description, string unit, int valueKind, real minValue, real maxValue)
    signal removeSignalRequested(int index)
    signal duplicateSignalRequested(int index)
    signal removeAllSignalsRequested()
    signal startDiscoveryRequested()
    signal stopDiscoveryRequested()
    signal commitDiscoveredSignalsRequested(var selectedItems)
    signal viewRawConsoleRequested(string instanceName)
    signal loggingEnabledToggled(bool enabled)
    signal logRootSelected(string path, int sessionId)
    signal setActiveSessionRequested(int sessionId)
    signal signalsSelected(var signals)

    function _showInterfacesPage() {
        currentTabViewIndex = 0
        header.showComTab()
    }

    Connections {
        target: root.viewState
        function onSessionIdChanged() {
            header.closeRename()
        }
    }

    Rectangle {
        id: noSessionSelectedRect

        objectName: "noSessionSelectedRect"
        anchors.fill: parent
        anchors.margins: 20
        color: TmUtils.Colors.background
        visible: root.viewState.sessionId < 0

        Label {
            anchors.centerIn: parent
            text: "Create or select a session"
            font.bold: true
            font.pixelSize: 16
            color: TmUtils.Colors.textPrimary
        }
    }

    Rectangle {
        id: mainAreaRect

        objectName: "mainAreaRect"
        anchors.fill: parent
        color: TmUtils.Colors.background
        radius: 8
        visible: root.viewState.sessionId >= 0

        ColumnLayout {
            id: mainLayout

            anchors.fill: parent
            anchors.margins: 12
            spacing: TmUtils.Sizing.spacingMedium

            SessionDetailsViewControls {
                id: header

                objectName: "sessionHeader"
                Layout.fillWidth: true
                Layout.margins: 8
                sessionName: root.viewState.sessionName
                sessionId: root.viewState.shownSessionId
                sessionHasComInterfaces: root.hasAnyComInterfaces
                onRenameRequested: (sessionId, name) => root.renameRequested(sessionId, name)
                onCancelClicked: root.cancelRequested()
                onCurrentTabIndexChanged: (index) => root.currentTabViewIndex = index
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: "#666"
                visible: root.hasAnyComInterfaces
            }

            StackLayout {
                id: contentStack

                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: root.currentTabViewIndex

                ComInterfacesConfigPanel {
                    objectName: "comInterfacesPage"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    viewState: root.viewState

                    onAddInterfaceRequested: (pluginType, instanceName) => root.addInterfaceRequested(pluginType, instanceName)
                    onRemoveInterfaceRequested: (instanceName) => root.removeInterfaceRequested(instanceName)
                    onTabChanged: (index) => root.tabChanged(index)
                    onFieldUpdated: (fieldId, value, sessionId, instanceName) => root.fieldUpdated(fieldId, value, sessionId, instanceName)
                    onConnectRequested: root.connectRequested()
                    onDisconnectRequested: root.disconnectRequested()
                    onLoadSignalList: (path) => root.loadSignalList(path)
                    onAppendSignalList: (path) => root.appendSignalList(path)
                    onAddSignalRequested: (name, description, unit, valueKind, minValue, maxValue) =>
                                          root.addSignalRequested(name, description, unit, valueKind, minValue, maxValue)
                    onUpdateSignalRequested: (index, name, description, unit, valueKind, minValue, maxValue) =>
                                             root.updateSignalRequested(index, name, description, unit, valueKind,
                                                                        minValue, maxValue)
                    onRemoveSignalRequested: (index) => root.removeSignalRequested(index)
                    onDuplicateSignalRequested: (index) => root.duplicateSignalRequested(index)
                    onRemoveAllSignalsRequested: root.removeAllSignalsRequested()
                    onSetActiveSessionRequested: (sessionId) => root.setActiveSessionRequested(sessionId)
                    onStartDiscoveryRequested: root.startDiscoveryRequested()
                    onStopDiscoveryRequested: root.stopDiscoveryRequested()
                    onCommitDiscoveredSignalsRequested: (selectedItems) => root.commitDiscoveredSignalsRequested(selectedItems)
                    onViewRawConsoleRequested: (instanceName) => root.viewRawConsoleRequested(instanceName)
                }

                // The wheel the view leaves unused goes on to the view around it.
                TmControls.WheelPassOn {
                    parent: loggingScroll
                }

                ScrollView {
                    id: loggingScroll

                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    contentWidth: availableWidth
                    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

                    LoggingConfigPanel {
                        id: loggingConfigPanelContent

                        objectName: "loggingConfigPanel"
                        width: loggingScroll.availableWidth
                        loggingEnabled: root.viewState.loggingEnabled
                        recordingState: root.viewState.recordingState
                        loggingStatus: root.viewState.loggingStatus
                        fileLogPath: root.viewState.fileLogPath
                        sessionId: root.viewState.logFolderSessionId
                        logRootRefusal: root.viewState.logRootRefusal
                        onLoggingToggled: (enabled) => root.loggingEnabledToggled(enabled)
                        onLogRootSelected: (path, sessionId) => root.logRootSelected(path, sessionId)
                    }
                }
            }

            Connections {
                target: root.viewState.comInterfacesModel
                ignoreUnknownSignals: true
                function onCountChanged() {
                    const model = root.viewState.comInterfacesModel
                    if (!model || model.count === 0)
                        root._showInterfacesPage()
                }
            }
        }
    }
}
