import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import LogAnalysis
import apps.logging
import imports.utils 1.0 as TmUtils

// The logging page's layout until the timeline arrives: the recordings and the signals of the open
// one beside the picked recording's files and events.
Item {
    id: root

    required property RootStore store

    LogSignalSelectionState {
        id: signalState

        signalNames: root.store.signalNames
        signalUnits: root.store.signalUnits
        panes: root.store.signalSelection.panes
        selectedSignals: root.store.signalSelection.selectedSignals
    }

    // Opens what the store selected, or drops the data when the selection has none.
    function _openSelection() {
        const path = store.selectedRunId === "external" ? store.selectedRunExternalUrl : store.selectedRunArchivePath
        if (path === "")
            LogAnalysisManager.close()
        else
            LogAnalysisManager.openParquetDirectory(path)
    }

    function pickRun(runId) {
        store.selectRun(runId)
        _openSelection()
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginMedium
        spacing: TmUtils.Sizing.spacingLarge

        ColumnLayout {
            objectName: "sidebar"
            Layout.preferredWidth: 300
            Layout.maximumWidth: 360
            Layout.fillHeight: true
            spacing: TmUtils.Sizing.spacingSmall

            LoggingSectionHeader {
                Layout.fillWidth: true
                sectionName: "Recordings"
            }

            LoggingArchiveListView {
                id: archiveList

                objectName: "archiveList"
                Layout.fillWidth: true
                Layout.minimumHeight: count > 0 ? 40 : 96
                Layout.maximumHeight: Math.max(implicitHeight, Layout.minimumHeight)
                Layout.preferredHeight: Math.max(implicitHeight, Layout.minimumHeight)
                model: root.store.archiveModel
                selectedRunId: root.store.selectedRunId
                onRunSelected: runId => root.pickRun(runId)
            }

            LoggingSectionHeader {
                Layout.fillWidth: true
                sectionName: "Signals"
            }

            LogSignalListView {
                objectName: "signalList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                state: signalState
                onSignalToggled: (name, checked) => root.store.signalSelection.toggleSignal(name, checked)
            }
        }

        ScrollView {
            id: detail

            objectName: "detail"
            // A fixed preference: the content's implicit width follows its width (wrapped texts).
            Layout.preferredWidth: 400
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                width: detail.availableWidth
                spacing: TmUtils.Sizing.spacingMedium

                LoggingSectionHeader {
                    Layout.fillWidth: true
                    sectionName: "Artifacts"
                }

                LogRunFileList {
                    objectName: "fileList"
                    Layout.fillWidth: true
                    artifacts: root.store.selectedRunId !== "" ? root.store.selectedRunArtifacts : ({})
                    onOpenFolderRequested: path => root.store.openFolder(path)
                }

                LoggingSectionHeader {
                    Layout.fillWidth: true
                    sectionName: "Events"
                }

                LogRunEventList {
                    objectName: "eventList"
                    Layout.fillWidth: true
                    events: root.store.selectedRunEvents
                }
            }
        }
    }
}
