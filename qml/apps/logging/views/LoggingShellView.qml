import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import LogAnalysis
import apps.logging
import imports.utils 1.0 as TmUtils

// The logging page's layout until the full shell arrives: the recordings and the signals of the
// open one beside the picked recording, shown as its files and events or as its timeline.
Item {
    id: root

    required property RootStore store

    LogRunState {
        id: shellRunState

        runId: root.store.selectedRunId
        name: root.store.selectedRun.name ?? ""
        startTime: root.store.selectedRun.startTime
        endTime: root.store.selectedRun.endTime
        status: root.store.selectedRun.status ?? -1
        measurement: root.store.selectedRun.measurement ?? ""
        parentSessionName: root.store.selectedRun.parentSessionName ?? ""
        externalUrl: root.store.selectedRunExternalUrl
        archivePath: root.store.selectedRunArchivePath
        artifacts: root.store.selectedRunArtifacts
        events: root.store.selectedRunEvents
    }

    LogSignalSelectionState {
        id: shellSignalState

        signalNames: root.store.signalNames
        signalUnits: root.store.signalUnits
        panes: root.store.signalSelection.panes
        selectedSignals: root.store.signalSelection.selectedSignals
        activePaneIndex: root.store.signalSelection.activePaneIndex
        maxPanes: root.store.signalSelection.maxPanes
    }

    function pickRun(runId) {
        store.selectRun(runId)
        analysisPanel.runSelected()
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
                state: shellSignalState
                onSignalToggled: (name, checked) => root.store.signalSelection.toggleSignal(name, checked)
            }
        }

        ColumnLayout {
            Layout.preferredWidth: 400
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            TabBar {
                id: detailTabs

                objectName: "detailTabs"
                Layout.fillWidth: true

                TabButton {
                    objectName: "filesTab"
                    text: qsTr("OVERVIEW")
                }
                TabButton {
                    objectName: "analysisTab"
                    text: qsTr("ANALYSIS")
                }
            }

            StackLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: detailTabs.currentIndex

                ScrollView {
                    id: detail

                    objectName: "detail"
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

                // Kept while the other tab shows, so that a picked recording opens at once.
                LogRunAnalysisPanel {
                    id: analysisPanel

                    objectName: "analysisPanel"
                    logRunState: shellRunState
                    signalState: shellSignalState
                    onPaneActivated: index => root.store.signalSelection.activePaneIndex = index
                    onSignalDroppedOnPane: (index, name) => {
                        root.store.signalSelection.activePaneIndex = index
                        root.store.signalSelection.addSignal(index, name)
                    }
                    onSignalRemoveRequested: name => root.store.signalSelection.removeSignal(name)
                    onPaneAddRequested: belowIndex => root.store.signalSelection.addPane()
                    onPaneRemoveRequested: index => root.store.signalSelection.removePane(index)
                    onArchiveRetryRequested: root.store.retryArchiving()
                }
            }
        }
    }
}
