import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import apps.session

// The interfaces page of the session details: the interface tabs with the add form, over the
// configuration of the chosen interface. Keeps the tab bar and the host's selection in step
// without echoing the host's own choice back.
Item {
    id: root

    required property SessionViewState viewState
    property real verticalPadding: 12
    property bool _syncingTabBar: false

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
    signal setActiveSessionRequested(int sessionId)
    signal startDiscoveryRequested()
    signal stopDiscoveryRequested()
    signal commitDiscoveredSignalsRequested(var selectedItems)
    signal viewRawConsoleRequested(string instanceName)

    function _syncTabBar() {
        const index = viewState.selectedTabIndex
        const count = viewState.comInterfacesModel ? viewState.comInterfacesModel.count : 0
        if (index < 0 || index >= count)
            return
        const tabBar = comInterfacesControls.tabBar
        if (tabBar.currentIndex === index)
            return
        _syncingTabBar = true
        tabBar.currentIndex = index
        _syncingTabBar = false
    }

    implicitHeight: mainLayout.implicitHeight + 2 * verticalPadding

    Connections {
        target: comInterfacesControls.tabBar
        function onCurrentIndexChanged() {
            if (!root._syncingTabBar)
                root.tabChanged(comInterfacesControls.tabBar.currentIndex)
        }
    }

    Connections {
        target: root.viewState
        function onSelectedTabIndexChanged() {
            root._syncTabBar()
        }
        function onSelectionRevisionChanged() {
            root._syncTabBar()
        }
        // An add row opened for one session never adds to the next one shown: it closes, and the
        // next session starts without it.
        function onViewedSessionIdChanged() {
            comInterfacesControls.addMode = false
        }
    }

    ColumnLayout {
        id: mainLayout

        anchors.fill: parent
        spacing: 10

        // The row is a layout of its own, not a row of this column: a row nested in another layout
        // is arranged again only when its size changes, and would keep its tab strip where the add
        // form or the heading pushed it after they hid.
        Item {
            Layout.fillWidth: true
            implicitHeight: comInterfacesControls.implicitHeight

            ComInterfacesConfigControls {
                id: comInterfacesControls

                objectName: "comInterfacesControls"
                width: parent.width
                height: parent.height
                comInterfaceNames: root.viewState.comInterfaceNames
                comInterfacesModel: root.viewState.comInterfacesModel
                onAddInterfaceRequested: (pluginType, instanceName) => root.addInterfaceRequested(pluginType, instanceName)
                onRemoveInterfaceRequested: (instanceName) => root.removeInterfaceRequested(instanceName)
            }
        }

        ComConfigPanel {
            id: comConfigPanel

            objectName: "comConfigPanel"
            Layout.fillWidth: true
            Layout.fillHeight: true
            viewState: root.viewState
            visible: root.viewState.configHasData || root.viewState.configIsLoading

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

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !comConfigPanel.visible

            Label {
                objectName: "addInterfaceHint"
                anchors.centerIn: parent
                text: qsTr("Add a COM interface to configure")
                color: TmUtils.Colors.textSecondary
                font.pixelSize: 14
            }
        }
    }
}
