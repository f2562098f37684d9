import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtCore
import QtQuick.Layouts
import apps.logging
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import imports.popups 1.0 as TmPopups

// The left column of the logging page: recordings and external log folders above, the signals of
// the open recording below, in a vertical split. It lays the sections out and passes every user
// action on as a signal; the owner holds the data and the selection.
Rectangle {
    id: root

    property var archiveModel: null
    property var externalLogFoldersModel: null
    property string selectedRunId: ""
    property string selectedExternalPath: ""
    property LogSignalSelectionState signalState: LogSignalSelectionState {}
    property bool showSignalPicker: true
    readonly property int k_archiveEmptyHeight: 96
    readonly property int k_archiveMinHeight: 40
    property bool logSessionsExpanded: true
    property bool externalLogsExpanded: true

    signal runSelected(string runId)
    signal externalPathSelected(string path)
    signal signalToggled(string name, bool checked)
    signal signalDragStarted(string name, real sceneX, real sceneY)
    signal signalDragMoved(real sceneX, real sceneY)
    signal signalDragEnded()
    signal addExternalLogFolderRequested(string path)
    signal externalPathRemoveRequested(string path)

    // The folder the user chose. The dialog's current folder stands in only when nothing is
    // selected: with a sub-folder highlighted, the current folder is its parent.
    function _acceptFolder() {
        const chosen = String(folderDialog.selectedFolder)
        const url = chosen !== "" ? chosen : String(folderDialog.currentFolder)
        if (url === "")
            return
        root.addExternalLogFolderRequested(TmUtils.FileUrl.toLocalPath(url))
    }

    color: TmUtils.Colors.surfaceContainer

    SplitView {
        id: sidebarSplit

        property bool _seeded: false

        objectName: "sidebarSplit"
        anchors.fill: parent
        anchors.topMargin: TmUtils.Sizing.marginMedium
        anchors.bottomMargin: TmUtils.Sizing.marginMedium
        anchors.leftMargin: TmUtils.Sizing.marginSmall
        anchors.rightMargin: TmUtils.Sizing.marginSmall
        orientation: Qt.Vertical

        onHeightChanged: {
            if (_seeded || height <= 0)
                return
            signalsPane.seededHeight = Math.round(height / 2)
            _seeded = true
        }

        handle: Rectangle {
            readonly property bool active: SplitHandle.hovered || SplitHandle.pressed

            objectName: "splitHandle"
            implicitHeight: TmUtils.Sizing.marginXLarge
            implicitWidth: TmUtils.Sizing.marginXLarge
            color: "transparent"

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                height: TmUtils.Sizing.marginSmall
                color: parent.active ? TmUtils.Colors.textDisabled : TmUtils.Colors.border

                Behavior on color {
                    ColorAnimation { duration: 200 }
                }
            }
        }

        Rectangle {
            id: upperPane

            objectName: "upperPane"
            SplitView.fillHeight: true
            SplitView.minimumHeight: 120
            color: TmUtils.Colors.surfaceContainer
            clip: true

            ColumnLayout {
                anchors.fill: parent
                spacing: TmUtils.Sizing.spacingSmall

                TmControls.CollapsibleSectionHeader {
                    objectName: "recordingsHeader"
                    Layout.fillWidth: true
                    title: qsTr("Recordings")
                    expanded: root.logSessionsExpanded
                    onToggleRequested: root.logSessionsExpanded = !root.logSessionsExpanded
                }

                LoggingArchiveListView {
                    id: archiveList

                    objectName: "archiveList"
                    Layout.fillWidth: true
                    // Stretches between its bounds: in a short pane it gives up height and scrolls its
                    // rows, so that the external folders below stay in sight.
                    Layout.fillHeight: true
                    Layout.minimumHeight: count > 0 ? root.k_archiveMinHeight : root.k_archiveEmptyHeight
                    Layout.maximumHeight: Math.max(implicitHeight, Layout.minimumHeight)
                    Layout.preferredHeight: Layout.maximumHeight
                    visible: root.logSessionsExpanded
                    model: root.archiveModel
                    selectedRunId: root.selectedRunId
                    onRunSelected: runId => root.runSelected(runId)
                }

                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: TmUtils.Colors.divider
                }

                TmControls.CollapsibleSectionHeader {
                    objectName: "externalHeader"
                    Layout.fillWidth: true
                    title: qsTr("External logs")
                    expanded: root.externalLogsExpanded
                    onToggleRequested: root.externalLogsExpanded = !root.externalLogsExpanded
                    accessory: Component {
                        TmControls.TmIconButton {
                            objectName: "addFolderButton"
                            iconSource: TmUtils.Icons.plus
                            iconColor: TmUtils.Colors.textTertiary
                            iconHoverColor: TmUtils.Colors.accent
                            variant: TmControls.TmIconButton.Variant.Flat
                            size: TmControls.TmIconButton.Size.Small
                            onClicked: folderDialog.open()
                        }
                    }
                }

                ExternalLogfilesListView {
                    id: externalLogsList

                    objectName: "externalLogsList"
                    Layout.fillWidth: true
                    Layout.bottomMargin: TmUtils.Sizing.marginMedium
                    Layout.preferredHeight: Math.min(implicitHeight, heightForRows(6))
                    Layout.maximumHeight: Layout.preferredHeight
                    visible: root.externalLogsExpanded
                    model: root.externalLogFoldersModel
                    selectedPath: root.selectedExternalPath
                    onFolderSelected: path => root.externalPathSelected(path)
                    onFolderRemoveRequested: path => root.externalPathRemoveRequested(path)
                }

                Item {
                    objectName: "upperFiller"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                }
            }
        }

        Rectangle {
            id: signalsPane

            // Half of the split's first height; the user's drags move it from there.
            property real seededHeight: 0

            objectName: "signalsPane"
            SplitView.preferredHeight: seededHeight
            SplitView.minimumHeight: 96
            visible: root.showSignalPicker
            color: TmUtils.Colors.surfaceContainer
            clip: true

            ColumnLayout {
                anchors.fill: parent
                spacing: TmUtils.Sizing.spacingSmall

                TmControls.CollapsibleSectionHeader {
                    objectName: "signalsHeader"
                    Layout.fillWidth: true
                    title: qsTr("Signals")
                    collapsible: false
                }

                LogSignalListView {
                    objectName: "signalList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    state: root.signalState
                    onSignalToggled: (name, checked) => root.signalToggled(name, checked)
                    onSignalDragStarted: (name, sceneX, sceneY) => root.signalDragStarted(name, sceneX, sceneY)
                    onSignalDragMoved: (sceneX, sceneY) => root.signalDragMoved(sceneX, sceneY)
                    onSignalDragEnded: root.signalDragEnded()
                }
            }
        }
    }

    TmPopups.TmFileDialog {
        id: folderDialog

        objectName: "folderDialog"
        title: "Select Log Folder Location"
        selectFolder: true
        // The user's files, not the folder the program was started from.
        currentFolder: StandardPaths.standardLocations(StandardPaths.HomeLocation)[0]
        onAccepted: root._acceptFolder()
    }
}
