import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import apps.logging
import imports.utils 1.0 as TmUtils

// The logging page: the sidebar, the selected recording's detail and the event search side by side.
// The store holds every state; the view-state objects mirror it, the panels read them, and every
// user action comes back here as one store call. It also runs the drag of a recorded signal from
// the sidebar onto a graph pane.
Item {
    id: root

    required property var store

    LogRunState {
        id: runState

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
        unread: root.store.selectedRunUnread
    }

    LogSignalSelectionState {
        id: signalState

        signalNames: root.store.signalNames
        signalUnits: root.store.signalUnits
        panes: root.store.signalSelection.panes
        selectedSignals: root.store.signalSelection.selectedSignals
        activePaneIndex: root.store.signalSelection.activePaneIndex
        maxPanes: root.store.signalSelection.maxPanes
    }

    LogEventQueryState {
        id: eventState

        signalNames: root.store.signalNames
        conditions: root.store.eventQuery.conditions
        matchAll: root.store.eventQuery.matchAll
        minDurationUs: root.store.eventQuery.minDurationUs
        mergeGapUs: root.store.eventQuery.mergeGapUs
        wholeSession: root.store.eventQuery.wholeSession
        canRun: root.store.eventQuery.canRun
        events: root.store.eventQuery.events
        summary: root.store.eventQuery.summary
        error: root.store.eventQuery.error
        busy: root.store.eventQuery.busy
        stale: root.store.eventQuery.stale
    }

    property QtObject dragState: QtObject {
        property bool dragging: false
        property string signalName: ""
    }

    function _moveDragTo(sceneX, sceneY) {
        const point = root.mapFromItem(null, sceneX, sceneY)
        dragProxy.x = point.x
        dragProxy.y = point.y
    }

    function _startDrag(name, sceneX, sceneY) {
        dragState.signalName = name
        _moveDragTo(sceneX, sceneY)
        dragState.dragging = true
    }

    // The drop goes first: clearing the state first would end the drag without one.
    function _endDrag() {
        if (dragState.dragging)
            dragProxy.Drag.drop()
        dragState.dragging = false
        dragState.signalName = ""
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        LoggingSideBar {
            id: sideBar

            objectName: "sideBar"
            Layout.preferredWidth: TmUtils.Constants.leftPanelWidth
            Layout.minimumWidth: 180
            Layout.fillHeight: true
            archiveModel: root.store.archiveModel
            externalLogFoldersModel: root.store.externalLogFoldersModel
            selectedRunId: root.store.selectedRunId
            selectedExternalPath: root.store.selectedRunId === "external" ? root.store.selectedRunExternalUrl : ""
            signalState: signalState
            showSignalPicker: detailView.visible && detailView.analysisActive

            onRunSelected: runId => {
                root.store.selectRun(runId)
                detailView.runSelected()
            }
            onExternalPathSelected: path => {
                root.store.selectExternalPath(path)
                detailView.runSelected()
            }
            onSignalToggled: (name, checked) => root.store.signalSelection.toggleSignal(name, checked)
            onSignalDragStarted: (name, sceneX, sceneY) => root._startDrag(name, sceneX, sceneY)
            onSignalDragMoved: (sceneX, sceneY) => root._moveDragTo(sceneX, sceneY)
            onSignalDragEnded: root._endDrag()
            onAddExternalLogFolderRequested: path => root.store.registerExternalLogSession(path)
            onExternalPathRemoveRequested: path => root.store.unregisterExternalLogSession(path)
        }

        Item {
            objectName: "detailArea"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                objectName: "placeholder"
                anchors.centerIn: parent
                visible: root.store.selectedRunId.length === 0
                text: qsTr("Select a recording from the list.")
                color: TmUtils.Colors.textSecondary
                font.pixelSize: 14
            }

            LogRunDetailView {
                id: detailView

                objectName: "detailView"
                anchors.fill: parent
                visible: root.store.selectedRunId.length > 0
                logRunState: runState
                signalState: signalState

                onPaneActivated: index => root.store.signalSelection.activePaneIndex = index
                onSignalDroppedOnPane: (index, name) => {
                    root.store.signalSelection.activePaneIndex = index
                    root.store.signalSelection.addSignal(index, name)
                }
                onSignalRemoveRequested: name => root.store.signalSelection.removeSignal(name)
                onPaneAddRequested: belowIndex => root.store.signalSelection.addPane()
                onPaneRemoveRequested: index => root.store.signalSelection.removePane(index)
                onOpenFolderRequested: path => root.store.openFolder(path)
                onArchiveRetryRequested: root.store.retryArchiving()
            }
        }

        LogEventQueryPanel {
            id: eventPanel

            objectName: "eventPanel"
            Layout.preferredWidth: expanded ? expandedWidth : collapsedWidth
            Layout.fillHeight: true
            visible: detailView.visible && detailView.analysisActive
            state: eventState

            onConditionChanged: (index, field, value) => root.store.eventQuery.setCondition(index, field, value)
            onConditionAdded: root.store.eventQuery.addCondition()
            onConditionRemoved: index => root.store.eventQuery.removeCondition(index)
            onMatchAllChanged: matchAll => root.store.eventQuery.matchAll = matchAll
            onMinDurationChanged: us => root.store.eventQuery.minDurationUs = us
            onMergeGapChanged: us => root.store.eventQuery.mergeGapUs = us
            onWholeSessionChanged: wholeSession => root.store.eventQuery.wholeSession = wholeSession
            onFindRequested: root.store.eventQuery.run(detailView.viewStartUs, detailView.viewEndUs)
            onEventActivated: (startUs, endUs) => detailView.focusOnRange(startUs, endUs)
        }
    }

    Rectangle {
        id: dragGhost

        objectName: "dragGhost"
        z: 99
        visible: root.dragState.dragging
        width: ghostLabel.implicitWidth + 16
        height: ghostLabel.implicitHeight + 10
        radius: TmUtils.Sizing.radiusSmall
        color: TmUtils.Colors.surfaceVariant
        border.width: 1
        border.color: TmUtils.Colors.accent
        opacity: 0.9
        x: dragProxy.x + 12
        y: dragProxy.y - height / 2

        Text {
            id: ghostLabel

            objectName: "ghostLabel"
            anchors.centerIn: parent
            text: root.dragState.signalName
            textFormat: Text.PlainText
            color: TmUtils.Colors.textPrimary
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
        }
    }

    Item {
        id: dragProxy

        property string signalName: root.dragState.signalName

        objectName: "dragProxy"
        z: 100
        width: 2
        height: 2
        visible: root.dragState.dragging
        Drag.active: root.dragState.dragging
        Drag.keys: ["tandemix/logsignal"]
        Drag.hotSpot.x: 1
        Drag.hotSpot.y: 1
    }
}
