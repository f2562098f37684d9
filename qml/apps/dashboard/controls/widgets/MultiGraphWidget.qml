import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.dashboard

// Live histories of up to six signals per pane in one to three stacked panes on one scrolling time
// axis, refreshed every 41 ms. Bindings and settings live in the store; the widget asks its frame
// for every change through its request signals.
Item {
    id: root

    property var bindings: []
    property var config: ({})
    readonly property int paneCount: Math.max(1, Math.min(signalManager.maxPanes, Math.floor(Number(config.paneCount)) || 1))
    readonly property var paneSettings: config.panes ? config.panes : []
    property bool gridVisible: config.gridVisible !== undefined ? config.gridVisible : true
    property bool showAsLines: config.showAsLines !== undefined ? config.showAsLines : true
    property int activePaneIndex: 0
    readonly property int minPaneHeight: 90
    readonly property bool canAddPane: paneCount < signalManager.maxPanes && paneStack.height / (paneCount + 1) >= minPaneHeight
    readonly property bool canRemovePane: paneCount > 1
    property var xRange: ({ min: 0, max: 30 })
    property var _paneLabelWidths: ({})
    property real _intrinsicGutter: -1
    readonly property real _widestLabelPx: {
        let widest = 0
        for (const key in _paneLabelWidths)
            widest = Math.max(widest, _paneLabelWidths[key])
        return widest
    }
    readonly property real _labelReservePx: 20
    readonly property real _gutter: _intrinsicGutter < 0 ? 0 : Math.max(0, _widestLabelPx + _labelReservePx - _intrinsicGutter)
    property int _menuPaneIndex: 0

    signal signalRemoveRequested(string signalKey)
    signal signalDroppedOnPane(int paneIndex, string interfaceName, var dataSignal)
    signal paneAddRequested()
    signal paneRemoveRequested(int paneIndex)
    signal configChangeRequested(var patch)

    function _paneSetting(index, key, fallback) {
        const entry = paneSettings[index]
        if (entry && entry[key] !== undefined)
            return entry[key]
        return fallback
    }

    function _setPaneSetting(index, key, value) {
        const panes = []
        for (let i = 0; i < paneCount; ++i) {
            panes.push({ autoY: _paneSetting(i, "autoY", true), yMin: _paneSetting(i, "yMin", -15),
                         yMax: _paneSetting(i, "yMax", 20) })
        }
        panes[index][key] = value
        configChangeRequested({ panes: panes })
    }

    function _syncManager() {
        const keys = bindings.map(b => b.interfaceName + "." + b.signalName)
        for (const key of signalManager.activeLegendItems) {
            if (keys.indexOf(key) < 0)
                signalManager.removeSignal(key)
        }
        for (const binding of bindings)
            signalManager.addSignal(binding.interfaceName, binding.signalName,
                                    Math.min(binding.paneIndex || 0, paneCount - 1))
    }

    function _recordLabelWidth(index, px) {
        const copy = Object.assign({}, _paneLabelWidths)
        copy[index] = px
        _paneLabelWidths = copy
    }

    function _captureIntrinsicGutter(paneItem) {
        if (_intrinsicGutter < 0 && paneItem.extraLeftMargin === 0 && paneItem.plotArea.width > 1)
            _intrinsicGutter = paneItem.plotArea.x
    }

    function _refreshPanes(windowSeconds) {
        for (let i = 0; i < paneRepeater.count; ++i) {
            const pane = paneRepeater.itemAt(i)
            if (pane)
                pane.updateSeries(windowSeconds, Math.max(1, pane.plotArea.width))
        }
    }

    function updateGraphData() {
        if (signalManager.activeSignalCount === 0)
            return
        const w = timeRangeSlider.value
        const t = signalManager.latestSampleTime()
        const hi = Math.max(t, w)
        const lo = Math.max(0, t - w)
        xRange = { min: lo, max: hi - lo < 1 ? lo + w : hi }
        _refreshPanes(w)
    }

    function restartGraph() {
        signalManager.restart()
        const w = timeRangeSlider.value
        xRange = { min: 0, max: w }
        _refreshPanes(w)
    }

    onBindingsChanged: _syncManager()
    onPaneCountChanged: {
        if (activePaneIndex >= paneCount)
            activePaneIndex = paneCount - 1
        _syncManager()
    }
    onGridVisibleChanged: settingsWriteTimer.restart()
    onShowAsLinesChanged: settingsWriteTimer.restart()

    GraphSignalManager {
        id: signalManager

        objectName: "signalManager"
    }

    Timer {
        id: refreshTimer

        objectName: "refreshTimer"
        interval: 41
        repeat: true
        running: signalManager.activeSignalCount > 0 && root.visible
        onTriggered: root.updateGraphData()
    }

    Timer {
        id: settingsWriteTimer

        objectName: "settingsWriteTimer"
        interval: 500
        repeat: false
        onTriggered: {
            const patch = { gridVisible: root.gridVisible, showAsLines: root.showAsLines,
                            timeRangeS: Math.floor(timeRangeSlider.value + 0.5) }
            if (root.config.gridVisible === patch.gridVisible && root.config.showAsLines === patch.showAsLines
                    && root.config.timeRangeS === patch.timeRangeS)
                return
            root.configChangeRequested(patch)
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 4
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            TmControls.TmIconButton {
                objectName: "pauseButton"
                variant: TmControls.TmIconButton.Variant.Flat
                size: TmControls.TmIconButton.Size.Small
                iconHoverColor: TmUtils.Colors.accent
                tooltipText: refreshTimer.running ? qsTr("Pause graphs") : qsTr("Resume graphs")
                iconSource: refreshTimer.running ? TmUtils.Icons.pause : TmUtils.Icons.play
                onClicked: refreshTimer.running = !refreshTimer.running
            }

            TmControls.TmIconButton {
                objectName: "restartButton"
                variant: TmControls.TmIconButton.Variant.Flat
                size: TmControls.TmIconButton.Size.Small
                iconHoverColor: TmUtils.Colors.accent
                tooltipText: qsTr("Restart graphs")
                iconSource: TmUtils.Icons.replay
                onClicked: root.restartGraph()
            }

            TmControls.TmIconButton {
                objectName: "gridButton"
                variant: TmControls.TmIconButton.Variant.Flat
                size: TmControls.TmIconButton.Size.Small
                iconHoverColor: TmUtils.Colors.accent
                tooltipText: root.gridVisible ? qsTr("Hide grid") : qsTr("Show grid")
                iconSource: root.gridVisible ? TmUtils.Icons.gridOff : TmUtils.Icons.gridOn
                onClicked: root.gridVisible = !root.gridVisible
            }

            TmControls.TmIconButton {
                objectName: "styleButton"
                variant: TmControls.TmIconButton.Variant.Flat
                size: TmControls.TmIconButton.Size.Small
                iconHoverColor: TmUtils.Colors.accent
                tooltipText: root.showAsLines ? qsTr("Show as points") : qsTr("Show as lines")
                iconSource: root.showAsLines ? TmUtils.Icons.scatterPlot : TmUtils.Icons.lineAxis
                onClicked: root.showAsLines = !root.showAsLines
            }

            Text {
                objectName: "activeGraphLabel"
                visible: root.paneCount > 1
                text: qsTr("Graph %1:").arg(root.activePaneIndex + 1)
                font.pixelSize: 11
                color: TmUtils.Colors.textSecondary
            }

            TmControls.TmCheckBox {
                id: autoscaleCheckbox

                objectName: "autoscaleCheckbox"
                text: qsTr("Auto Y")
                checked: root._paneSetting(root.activePaneIndex, "autoY", true)
                onToggled: root._setPaneSetting(root.activePaneIndex, "autoY", checked)
                contentItem: Text {
                    text: autoscaleCheckbox.text
                    font.pixelSize: 11
                    color: TmUtils.Colors.textPrimary
                    verticalAlignment: Text.AlignVCenter
                    leftPadding: autoscaleCheckbox.indicator.width + autoscaleCheckbox.spacing
                }
            }

            RowLayout {
                objectName: "yRangeRow"
                spacing: 4
                visible: !root._paneSetting(root.activePaneIndex, "autoY", true)

                Text {
                    text: qsTr("Y:")
                    font.pixelSize: 11
                    color: TmUtils.Colors.textSecondary
                }

                SpinBox {
                    id: yMinSpinBox

                    objectName: "yMinSpinBox"
                    Layout.preferredWidth: 72
                    from: -10000
                    to: 10000
                    editable: true
                    value: root._paneSetting(root.activePaneIndex, "yMin", -15)
                    onValueModified: root._setPaneSetting(root.activePaneIndex, "yMin", value)
                    contentItem: TextInput {
                        text: yMinSpinBox.textFromValue(yMinSpinBox.value, yMinSpinBox.locale)
                        font.pixelSize: 11
                        color: TmUtils.Colors.textPrimary
                        horizontalAlignment: Qt.AlignHCenter
                        verticalAlignment: Qt.AlignVCenter
                        readOnly: !yMinSpinBox.editable
                        validator: yMinSpinBox.validator
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                    }
                }

                Text {
                    text: qsTr("to")
                    font.pixelSize: 11
                    color: TmUtils.Colors.textSecondary
                }

                SpinBox {
                    id: yMaxSpinBox

                    objectName: "yMaxSpinBox"
                    Layout.preferredWidth: 72
                    from: -10000
                    to: 10000
                    editable: true
                    value: root._paneSetting(root.activePaneIndex, "yMax", 20)
                    onValueModified: root._setPaneSetting(root.activePaneIndex, "yMax", value)
                    contentItem: TextInput {
                        text: yMaxSpinBox.textFromValue(yMaxSpinBox.value, yMaxSpinBox.locale)
                        font.pixelSize: 11
                        color: TmUtils.Colors.textPrimary
                        horizontalAlignment: Qt.AlignHCenter
                        verticalAlignment: Qt.AlignVCenter
                        readOnly: !yMaxSpinBox.editable
                        validator: yMaxSpinBox.validator
                        inputMethodHints: Qt.ImhFormattedNumbersOnly
                    }
                }
            }

            Item {
                Layout.fillWidth: true
            }

            Text {
                text: qsTr("Time:")
                font.pixelSize: 11
                color: TmUtils.Colors.textSecondary
            }

            TmControls.TmSlider {
                id: timeRangeSlider

                objectName: "timeRangeSlider"
                Layout.preferredWidth: 120
                from: 5
                to: 300
                value: root.config.timeRangeS ? root.config.timeRangeS : 60
                onMoved: settingsWriteTimer.restart()
            }

            Text {
                objectName: "timeValueText"
                Layout.preferredWidth: 30
                text: Math.floor(timeRangeSlider.value + 0.5) + "s"
                font.pixelSize: 11
                font.bold: true
                color: TmUtils.Colors.textPrimary
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: TmUtils.Colors.surface
            border.width: 1
            border.color: TmUtils.Colors.outline
            radius: 8

            Column {
                id: paneStack

                objectName: "paneStack"
                anchors.fill: parent
                anchors.margins: 12

                Repeater {
                    id: paneRepeater

                    objectName: "paneRepeater"
                    model: root.paneCount

                    GraphPane {
                        id: pane

                        required property int index

                        objectName: "pane_" + index
                        width: paneStack.width
                        height: paneStack.height / Math.max(1, paneRepeater.count)
                        manager: signalManager
                        paneIndex: index
                        xRange: root.xRange
                        showAsLines: root.showAsLines
                        gridVisible: root.gridVisible
                        extraLeftMargin: root._gutter
                        autoY: root._paneSetting(index, "autoY", true)
                        manualYMin: root._paneSetting(index, "yMin", -15)
                        manualYMax: root._paneSetting(index, "yMax", 20)
                        active: root.paneCount > 1 && index === root.activePaneIndex
                        xLabelsVisible: index === paneRepeater.count - 1
                        xTitle: index === paneRepeater.count - 1 ? qsTr("Time (s)") : ""

                        onWidestYLabelPxChanged: root._recordLabelWidth(index, pane.widestYLabelPx)
                        // Later, not inside the layout pass that moved the plot: the capture changes
                        // the margin and so the plot area again.
                        onPlotAreaChanged: Qt.callLater(root._captureIntrinsicGutter, pane)
                        onActivateRequested: root.activePaneIndex = index
                        onSignalRemoveRequested: signalKey => root.signalRemoveRequested(signalKey)
                        onSignalDropped: (interfaceName, dataSignal) =>
                                         root.signalDroppedOnPane(index, interfaceName, dataSignal)
                        onContextMenuRequested: (sceneX, sceneY) => {
                            root._menuPaneIndex = index
                            const p = root.mapFromItem(null, sceneX, sceneY)
                            contextMenu.popup(root, p.x, p.y)
                        }
                    }
                }
            }
        }

        RowLayout {
            objectName: "statusLine"
            Layout.fillWidth: true
            Layout.preferredHeight: signalManager.activeSignalCount > 0 ? 20 : 0
            visible: signalManager.activeSignalCount > 0
            spacing: 12

            Item {
                Layout.fillWidth: true
            }

            Text {
                objectName: "statusText"
                font.pixelSize: 11
                font.family: TmUtils.Fonts.primary
                color: refreshTimer.running ? TmUtils.Colors.success : TmUtils.Colors.warning
                text: (refreshTimer.running ? "Running" : "Paused") + "  |  " + signalManager.activeSignalCount
                      + " signals" + (root.paneCount > 1 ? " in " + root.paneCount + " graphs" : "")
            }
        }
    }

    MultiGraphContextMenu {
        id: contextMenu

        objectName: "contextMenu"
        canAddPane: root.canAddPane
        canRemovePane: root.canRemovePane
        onAddPaneRequested: root.paneAddRequested()
        onRemovePaneRequested: root.paneRemoveRequested(root._menuPaneIndex)
    }
}
