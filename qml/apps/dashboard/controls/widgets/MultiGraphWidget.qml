import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import imports.commonstores 1.0 as TmCommonStore
import apps.dashboard

// Live histories of up to six signals per pane in one to three stacked panes on one scrolling time
// axis, refreshed every 41 ms while a source delivers. Bindings and settings live in the store; the
// widget asks its frame for every change through its request signals.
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
    // The window the slider shows until the first refresh places it on the samples: a graph with
    // nothing to draw gets none.
    property var xRange: ({ min: 0, max: timeRangeSlider.value })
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
    // The panes by index as the repeater makes and drops them, so that a refresh asks the repeater
    // for none of them.
    property var _panes: []
    // Below this height the frame around the panes narrows, the time axis drops its title and the
    // status moves up into the toolbar, so that the plots keep the room.
    readonly property bool _compact: height < 220
    // The toolbar, with pause and the status, stays while the widget holds its row; the panes
    // show below it only in a height that still shows a plot.
    readonly property real _leastPlotHeight: 48
    readonly property bool _toolbarFits: height - 8 >= pauseButton.implicitHeight
    readonly property bool _plotFits: height - 8 - (_toolbarFits ? pauseButton.implicitHeight : 0) >= _leastPlotHeight
    // The part of the widget's bottom-right corner that its frame's chrome covers; the status line
    // ends before it.
    property real coveredCorner: 0
    // Bound signals whose interface is connected and lists them: the sources still delivering.
    readonly property int _liveSignalCount: {
        const connected = TmCommonStore.RealtimeDataModel.connectedInterfaces
        return bindings.filter(b => connected.indexOf(b.interfaceName) >= 0).length
    }
    // Paused with the toolbar's pause button.
    property bool _paused: false
    // The plots follow their histories while the widget holds signals, shows and is not paused.
    readonly property bool _following: !_paused && signalManager.activeSignalCount > 0 && visible
    // The status: "Stopped" once none of the sources delivers, and how many stopped otherwise.
    readonly property bool _statusLive: _following && _liveSignalCount > 0
    // The state word alone, which a narrow widget shows in place of the whole status.
    readonly property string _statusWord: !_following ? "Paused" : _liveSignalCount === 0 ? "Stopped" : "Running"
    readonly property string _statusText: {
        const stopped = Math.max(0, signalManager.activeSignalCount - _liveSignalCount)
        return _statusWord + "  |  "
               + signalManager.activeSignalCount + (signalManager.activeSignalCount === 1 ? " signal" : " signals") + (paneCount > 1 ? " in " + paneCount + " graphs" : "")
               + (stopped > 0 && _liveSignalCount > 0 ? ", " + stopped + " stopped" : "")
    }
    readonly property string _addPaneHint: paneCount >= signalManager.maxPanes
                                           ? qsTr("A widget holds at most %1 graphs").arg(signalManager.maxPanes)
                                           : qsTr("Make the widget taller to add another graph")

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

    // An indexed loop: a for-of loop costs the script engine more than the refresh of a pane.
    function _refreshPanes(windowSeconds) {
        for (let i = 0; i < _panes.length; ++i) {
            const pane = _panes[i]
            if (pane)
                pane.updateSeries(windowSeconds, pane.plotWidth)
        }
    }

    function updateGraphData() {
        if (signalManager.activeSignalCount === 0)
            return
        const w = timeRangeSlider.value
        const t = signalManager.latestSampleTime()
        const hi = Math.max(t, w)
        const lo = Math.max(0, t - w)
        const max = hi - lo < 1 ? lo + w : hi
        // A new range object re-evaluates every pane's axis bindings: only when the range moved.
        if (xRange.min !== lo || xRange.max !== max)
            xRange = { min: lo, max: max }
        _refreshPanes(w)
    }

    function restartGraph() {
        signalManager.restart()
        const w = timeRangeSlider.value
        xRange = { min: 0, max: w }
        _refreshPanes(w)
    }

    // While no source delivers, no sample comes and the refresh timer rests: what else changes the
    // plots (a history loaded, a setting, the size, the window) asks for one refresh.
    function _refreshOnce() {
        if (_following && !refreshTimer.running)
            refreshLater.schedule()
    }

    // The display settings: stored unless they are what is stored already.
    function _storeDisplaySettings() {
        const patch = { gridVisible: gridVisible, showAsLines: showAsLines,
                        timeRangeS: Math.floor(timeRangeSlider.value + 0.5) }
        if (config.gridVisible === patch.gridVisible && config.showAsLines === patch.showAsLines
                && config.timeRangeS === patch.timeRangeS)
            return
        configChangeRequested(patch)
    }

    onBindingsChanged: _syncManager()
    onPaneCountChanged: {
        if (activePaneIndex >= paneCount)
            activePaneIndex = paneCount - 1
        _syncManager()
    }
    onGridVisibleChanged: settingsWriteTimer.restart()
    onShowAsLinesChanged: {
        settingsWriteTimer.restart()
        _refreshOnce()
    }
    onConfigChanged: _refreshOnce()
    on_FollowingChanged: _refreshOnce()
    Component.onDestruction: {
        if (!settingsWriteTimer.running)
            return
        settingsWriteTimer.stop()
        _storeDisplaySettings()
    }

    Connections {
        target: signalManager
        function onDataUpdated() { root._refreshOnce() }
        function onCurvesChanged() { root._refreshOnce() }
        function onLegendChanged() { root._refreshOnce() }
    }

    Connections {
        target: timeRangeSlider
        function onValueChanged() { root._refreshOnce() }
    }

    // A bound of the active pane's Y range: a field that takes a click and typed text, with small
    // step buttons at its right edge that never cover it.
    component YRangeSpinBox: SpinBox {
        id: spinBox

        required property string settingKey
        required property real fallback

        Layout.preferredWidth: 72
        Layout.preferredHeight: 32
        from: -10000
        to: 10000
        editable: true
        value: root._paneSetting(root.activePaneIndex, settingKey, fallback)
        onValueModified: root._setPaneSetting(root.activePaneIndex, settingKey, value)
        leftPadding: 4
        rightPadding: 4 + up.indicator.width
        topPadding: 0
        bottomPadding: 0

        contentItem: TextInput {
            text: spinBox.textFromValue(spinBox.value, spinBox.locale)
            font.pixelSize: 11
            color: TmUtils.Colors.textPrimary
            selectionColor: TmUtils.Colors.accent
            horizontalAlignment: Qt.AlignHCenter
            verticalAlignment: Qt.AlignVCenter
            readOnly: !spinBox.editable
            validator: spinBox.validator
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            selectByMouse: true
        }

        up.indicator: Text {
            x: spinBox.width - width
            y: 0
            width: 16
            height: spinBox.height / 2
            text: "+"
            font.pixelSize: 11
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: spinBox.up.pressed ? TmUtils.Colors.accent : TmUtils.Colors.textSecondary
        }

        down.indicator: Text {
            x: spinBox.width - width
            y: spinBox.height / 2
            width: 16
            height: spinBox.height / 2
            text: "\u2212"
            font.pixelSize: 11
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: spinBox.down.pressed ? TmUtils.Colors.accent : TmUtils.Colors.textSecondary
        }
    }

    component StatusText: Text {
        font.pixelSize: 11
        font.family: TmUtils.Fonts.primary
        color: root._statusLive ? TmUtils.Colors.success : TmUtils.Colors.warning
        text: root._statusText
    }

    GraphSignalManager {
        id: signalManager

        objectName: "signalManager"
    }

    Timer {
        id: refreshTimer

        objectName: "refreshTimer"
        interval: 41
        repeat: true
        // Only while a source delivers: with none connected nothing new comes to draw.
        running: root._statusLive
        onTriggered: root.updateGraphData()
        // The samples that came since the last tick.
        onRunningChanged: root._refreshOnce()
    }

    // The refresh that _refreshOnce() asks for. Not Qt.callLater: the canvas drops the widget when
    // another dashboard or session is shown, also while the refresh is still due.
    TmUtils.DeferredCall {
        id: refreshLater

        onTriggered: root.updateGraphData()
    }

    // The grid, the drawing style and the time window are stored once a burst of changes has
    // settled. What still waits when the widget goes (another dashboard or session shown, the
    // program quitting) is stored then, for this widget.
    Timer {
        id: settingsWriteTimer

        objectName: "settingsWriteTimer"
        interval: 500
        repeat: false
        onTriggered: root._storeDisplaySettings()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 4
        spacing: 0

        // The toolbar lays its controls out first; the two captions show only in the width they
        // leave, and the time slider narrows before anything is cut off.
        // In a narrow widget the controls give way in groups, the least needed first: grid and
        // style, then the time window, then "Auto Y" with the Y range; pause and restart stay. In a
        // low one the whole row gives way, so that a plot remains.
        // The row is the only layout in its holder, so it places its controls again whenever one
        // shows or hides. As a layout inside the column it kept its old places at times (Qt 6.4):
        // when the column was resized between a control showing and the column's next polish,
        // the row was arranged on its old list of controls and not arranged again after.
        Item {
            objectName: "toolbarHolder"
            Layout.fillWidth: true
            Layout.preferredHeight: toolbar.implicitHeight
            Layout.rightMargin: toolbar._cornerInset
            visible: root._toolbarFits

            RowLayout {
                id: toolbar

                anchors.fill: parent

                // Measured on the widget, which its frame sizes, not on the row, which the layout sizes
                // while it places the controls: a choice of controls that follows the row's own width
                // would change the row inside its own layout pass.
                // With no plot below it the row is the widget's last and ends before the covered corner.
                readonly property real _cornerInset: root._plotFits ? 0 : root.coveredCorner
                readonly property real _room: root.width - 8 - _cornerInset
                // The status is always in the row and takes its spacing. In a low widget it shows
                // in it: at least its state word keeps its room, and the other controls give way
                // before it is cut.
                readonly property real _statusReserve: spacing + (compactStatus.shown ? statusWordMetrics.advanceWidth : 0)
                readonly property real _controlsWidth: 2 * pauseButton.implicitWidth + spacing + _statusReserve
                readonly property real _autoYWidth: autoscaleCheckbox.implicitWidth + spacing
                                                    + (root._paneSetting(root.activePaneIndex, "autoY", true)
                                                       ? 0 : yRangeRow.implicitWidth + spacing)
                readonly property real _timeWidth: timeRangeSlider.Layout.minimumWidth + timeValueText.Layout.preferredWidth
                                                   + 2 * spacing
                readonly property real _styleWidth: 2 * (pauseButton.implicitWidth + spacing)
                readonly property bool _showsAutoY: _room >= _controlsWidth + _autoYWidth
                readonly property bool _showsTime: _showsAutoY && _room >= _controlsWidth + _autoYWidth + _timeWidth
                readonly property bool _showsStyle: _showsTime && _room >= _controlsWidth + _autoYWidth + _timeWidth + _styleWidth
                readonly property real _essentialWidth: _controlsWidth + (_showsAutoY ? _autoYWidth : 0)
                                                        + (_showsTime ? _timeWidth : 0) + (_showsStyle ? _styleWidth : 0)
                // The whole status comes before the captions; without its room the state word stands alone.
                readonly property bool _wholeStatusFits: _room - _essentialWidth
                                                         >= statusTextMetrics.advanceWidth - statusWordMetrics.advanceWidth
                readonly property real _spare: _room - _essentialWidth
                                               - (compactStatus.shown && _wholeStatusFits
                                                  ? statusTextMetrics.advanceWidth - statusWordMetrics.advanceWidth : 0)
                readonly property bool _graphLabelFits: _spare >= activeGraphLabel.implicitWidth + spacing
                readonly property bool _timeCaptionFits: _spare - (activeGraphLabel.visible ? activeGraphLabel.implicitWidth + spacing : 0)
                                                         >= timeCaption.implicitWidth + spacing
                                                            + timeRangeSlider.Layout.maximumWidth - timeRangeSlider.Layout.minimumWidth

                spacing: 8

                TmControls.TmIconButton {
                    id: pauseButton

                    objectName: "pauseButton"
                    variant: TmControls.TmIconButton.Variant.Flat
                    size: TmControls.TmIconButton.Size.Small
                    iconHoverColor: TmUtils.Colors.accent
                    // Pause is offered only while the status says the graphs run; when stopped or
                    // paused the button plays, which leaves the graphs waiting for their sources.
                    tooltipText: root._statusLive ? qsTr("Pause graphs") : qsTr("Resume graphs")
                    iconSource: root._statusLive ? TmUtils.Icons.pause : TmUtils.Icons.play
                    onClicked: root._paused = root._statusLive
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
                    visible: toolbar._showsStyle
                    variant: TmControls.TmIconButton.Variant.Flat
                    size: TmControls.TmIconButton.Size.Small
                    iconHoverColor: TmUtils.Colors.accent
                    tooltipText: root.gridVisible ? qsTr("Hide grid") : qsTr("Show grid")
                    iconSource: root.gridVisible ? TmUtils.Icons.gridOff : TmUtils.Icons.gridOn
                    onClicked: root.gridVisible = !root.gridVisible
                }

                TmControls.TmIconButton {
                    objectName: "styleButton"
                    visible: toolbar._showsStyle
                    variant: TmControls.TmIconButton.Variant.Flat
                    size: TmControls.TmIconButton.Size.Small
                    iconHoverColor: TmUtils.Colors.accent
                    tooltipText: root.showAsLines ? qsTr("Show as points") : qsTr("Show as lines")
                    iconSource: root.showAsLines ? TmUtils.Icons.scatterPlot : TmUtils.Icons.lineAxis
                    onClicked: root.showAsLines = !root.showAsLines
                }

                Text {
                    id: activeGraphLabel

                    objectName: "activeGraphLabel"
                    visible: root.paneCount > 1 && toolbar._graphLabelFits
                    text: qsTr("Graph %1:").arg(root.activePaneIndex + 1)
                    font.pixelSize: 11
                    color: TmUtils.Colors.textSecondary
                }

                // The check box, the slider and the fields are as high as the buttons, so that the
                // toolbar takes no more height than those.
                TmControls.TmCheckBox {
                    id: autoscaleCheckbox

                    objectName: "autoscaleCheckbox"
                    visible: toolbar._showsAutoY
                    Layout.preferredHeight: pauseButton.implicitHeight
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
                    id: yRangeRow

                    objectName: "yRangeRow"
                    spacing: 4
                    visible: toolbar._showsAutoY && !root._paneSetting(root.activePaneIndex, "autoY", true)

                    Text {
                        text: qsTr("Y:")
                        font.pixelSize: 11
                        color: TmUtils.Colors.textSecondary
                    }

                    YRangeSpinBox {
                        id: yMinSpinBox

                        objectName: "yMinSpinBox"
                        settingKey: "yMin"
                        fallback: -15
                    }

                    Text {
                        text: qsTr("to")
                        font.pixelSize: 11
                        color: TmUtils.Colors.textSecondary
                    }

                    YRangeSpinBox {
                        id: yMaxSpinBox

                        objectName: "yMaxSpinBox"
                        settingKey: "yMax"
                        fallback: 20
                    }
                }

                // Always in the row, as the room between the controls: a filling spacer and a filling
                // status that change places as the widget's height crosses the line are not always
                // placed again by the row.
                // The status takes the room the controls leave, at least that of its state word; it
                // chooses what it says by the room it was given, so its text never resizes the row.
                Item {
                    objectName: "toolbarStatus"
                    Layout.fillWidth: true
                    Layout.minimumWidth: compactStatus.shown ? statusWordMetrics.advanceWidth : 0
                    Layout.preferredWidth: !compactStatus.shown ? 0 : toolbar._wholeStatusFits ? statusTextMetrics.advanceWidth
                                                                                              : statusWordMetrics.advanceWidth
                    Layout.preferredHeight: compactStatus.implicitHeight

                    StatusText {
                        id: compactStatus

                        readonly property bool shown: signalManager.activeSignalCount > 0 && root._compact && root._toolbarFits

                        objectName: "toolbarStatusText"
                        anchors.fill: parent
                        text: !shown ? "" : width >= statusTextMetrics.advanceWidth ? root._statusText : root._statusWord
                        horizontalAlignment: Text.AlignRight
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                }

                Text {
                    id: timeCaption

                    visible: toolbar._showsTime && toolbar._timeCaptionFits
                    text: qsTr("Time:")
                    font.pixelSize: 11
                    color: TmUtils.Colors.textSecondary
                }

                TmControls.TmSlider {
                    id: timeRangeSlider

                    objectName: "timeRangeSlider"
                    visible: toolbar._showsTime
                    Layout.preferredWidth: 120
                    Layout.maximumWidth: 120
                    Layout.minimumWidth: 48
                    Layout.fillWidth: true
                    Layout.preferredHeight: pauseButton.implicitHeight
                    from: 5
                    to: 300
                    value: root.config.timeRangeS ? root.config.timeRangeS : 60
                    onMoved: settingsWriteTimer.restart()
                }

                Text {
                    id: timeValueText

                    objectName: "timeValueText"
                    visible: toolbar._showsTime
                    Layout.preferredWidth: 30
                    text: Math.floor(timeRangeSlider.value + 0.5) + "s"
                    font.pixelSize: 11
                    font.bold: true
                    color: TmUtils.Colors.textPrimary
                }
            }
        }

        TextMetrics {
            id: statusTextMetrics

            font: compactStatus.font
            text: root._statusText
        }

        TextMetrics {
            id: statusWordMetrics

            font: compactStatus.font
            text: root._statusWord
        }

        Rectangle {
            objectName: "paneFrame"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: root._plotFits
            color: TmUtils.Colors.surface
            border.width: 1
            border.color: TmUtils.Colors.outline
            radius: 8

            Column {
                id: paneStack

                objectName: "paneStack"
                anchors.fill: parent
                anchors.margins: root._compact ? 4 : 12

                Repeater {
                    id: paneRepeater

                    objectName: "paneRepeater"
                    model: root.paneCount

                    onItemAdded: (index, item) => {
                        root._panes[index] = item
                        root._refreshOnce()
                    }
                    onItemRemoved: (index, item) => root._panes[index] = null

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
                        // A low pane gives the time labels' height to its plot.
                        xLabelsVisible: index === paneRepeater.count - 1 && height >= 80
                        xTitle: index === paneRepeater.count - 1 && !root._compact ? qsTr("Time (s)") : ""

                        onWidestYLabelPxChanged: root._recordLabelWidth(index, pane.widestYLabelPx)
                        // Later, not inside the layout pass that moved the plot: the capture changes
                        // the margin and so the plot area again.
                        onPlotAreaChanged: {
                            captureGutterLater.schedule()
                            root._refreshOnce()
                        }
                        onActivateRequested: root.activePaneIndex = index
                        onSignalRemoveRequested: signalKey => root.signalRemoveRequested(signalKey)
                        onSignalDropped: (interfaceName, dataSignal) =>
                                         root.signalDroppedOnPane(index, interfaceName, dataSignal)
                        onContextMenuRequested: (sceneX, sceneY) => {
                            root._menuPaneIndex = index
                            const p = root.mapFromItem(null, sceneX, sceneY)
                            contextMenu.popup(root, p.x, p.y)
                        }

                        TmUtils.DeferredCall {
                            id: captureGutterLater

                            onTriggered: root._captureIntrinsicGutter(pane)
                        }
                    }
                }
            }
        }

        RowLayout {
            objectName: "statusLine"
            Layout.fillWidth: true
            Layout.preferredHeight: visible ? 20 : 0
            // Below the plot, or alone where the widget is too low for the toolbar.
            visible: signalManager.activeSignalCount > 0 && (!root._compact || !root._toolbarFits)
            spacing: 12

            Item {
                Layout.fillWidth: true
            }

            StatusText {
                objectName: "statusText"
                Layout.rightMargin: root.coveredCorner
            }
        }
    }

    MultiGraphContextMenu {
        id: contextMenu

        objectName: "contextMenu"
        canAddPane: root.canAddPane
        canRemovePane: root.canRemovePane
        addPaneHint: root._addPaneHint
        onAddPaneRequested: root.paneAddRequested()
        onRemovePaneRequested: root.paneRemoveRequested(root._menuPaneIndex)
    }
}
