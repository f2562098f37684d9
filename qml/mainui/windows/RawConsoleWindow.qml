import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import imports.commonstores 1.0 as TmStores

// A second window showing the raw frames of one connected interface, one line per frame, at
// full speed or paced, with pause. Shown and hidden only through the console store. An interface
// counts as connected while its link is open, also while it waits for data or its device is quiet:
// a device that pauses keeps its console and, while paused, the lines shown.
Window {
    id: root

    property bool appIsShuttingDown: false
    property var connectedNames: []
    property bool paused: false
    property int speedIndex: 0
    readonly property var speedPresets: [
        { label: "Full speed", intervalMs: 0 },
        { label: "Slow", intervalMs: 200 },
        { label: "Slower", intervalMs: 1000 }
    ]
    readonly property int currentIntervalMs: speedPresets[speedIndex].intervalMs
    // The interface the console was opened for while it was not connected yet: picked as soon as it
    // connects, unless the user picks another one first.
    property string _awaitedTarget: ""

    function mainAppShuttingDown() {
        appIsShuttingDown = true
        close()
    }

    // Read by index: when the picker announces a new index its currentText still names the
    // interface picked before.
    function _selectedInstance() {
        const index = interfacePicker.currentIndex
        return index >= 0 && index < connectedNames.length ? connectedNames[index] : ""
    }

    // Hidden, the console holds no lines: showing it rebuilds them anyway. Paused, the lines of the
    // interface shown stay as they are.
    function _reseed() {
        const name = visible ? _selectedInstance() : ""
        if (paused && name !== "" && name === lineModel.instanceName)
            return
        lineModel.reseed(name)
        lineView.positionViewAtEnd()
    }

    function _refreshConnectedNames() {
        const previous = _selectedInstance()
        const names = []
        for (let i = 0; i < namesInstantiator.count; ++i) {
            const entry = namesInstantiator.objectAt(i)
            if (entry && entry.linked)
                names.push(entry.name)
        }
        if (names.length === connectedNames.length && names.every((name, i) => name === connectedNames[i]))
            return
        connectedNames = names
        const awaited = visible && _awaitedTarget !== "" ? names.indexOf(_awaitedTarget) : -1
        if (awaited >= 0) {
            _awaitedTarget = ""
            interfacePicker.currentIndex = awaited
            _reseed()
            return
        }
        const idx = previous !== "" ? names.indexOf(previous) : -1
        if (idx >= 0) {
            interfacePicker.currentIndex = idx
        } else {
            interfacePicker.currentIndex = names.length > 0 ? 0 : -1
            _reseed()
        }
    }

    function _applyTarget() {
        const target = TmStores.ConsoleContextStore.targetInterfaceName
        const idx = target !== "" ? connectedNames.indexOf(target) : -1
        _awaitedTarget = idx < 0 ? target : ""
        interfacePicker.currentIndex = idx >= 0 ? idx : (connectedNames.length > 0 ? 0 : -1)
        _reseed()
    }

    visible: TmStores.ConsoleContextStore.visible
    width: 700
    height: 400
    minimumWidth: 400
    minimumHeight: 250
    color: TmUtils.Colors.background
    title: "Tandemix - Raw Console" + (paused ? " (Paused)" : "")
           + (interfacePicker.currentText !== "" ? " — " + interfacePicker.currentText : "")

    onVisibleChanged: {
        if (visible)
            _applyTarget()
    }
    onSpeedIndexChanged: {
        if (currentIntervalMs === 0)
            _reseed()
    }
    onPausedChanged: {
        if (!paused)
            _reseed()
    }
    onClosing: (close) => {
        close.accepted = appIsShuttingDown
        TmStores.ConsoleContextStore.close()
    }
    Component.onCompleted: _refreshConnectedNames()

    Instantiator {
        id: namesInstantiator
        model: TmStores.ComInterfacesStore.interfacesModel
        delegate: QtObject {
            required property string name
            required property int comState
            readonly property bool linked: comState === TmUtils.Enums.Connected
                                           || comState === TmUtils.Enums.NotReceivingData
                                           || comState === TmUtils.Enums.WaitingForData
            onLinkedChanged: root._refreshConnectedNames()
        }
        onObjectAdded: root._refreshConnectedNames()
        onObjectRemoved: root._refreshConnectedNames()
    }

    Connections {
        target: TmStores.ConsoleContextStore
        function onTargetInterfaceNameChanged() {
            if (TmStores.ConsoleContextStore.visible)
                root._applyTarget()
        }
    }

    // The lines live in C++ and are read from the frame store at most once per frame of this
    // window, and only while it is shown and not paused: a hidden console costs nothing per frame.
    TmStores.RawConsoleLines {
        id: lineModel
        objectName: "lineModel"
        frames: TmStores.RawFrameModel
        window: root
        live: root.visible && !root.paused
        intervalMs: root.currentIntervalMs
        onAppended: lineView.positionViewAtEnd()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginMedium
        spacing: TmUtils.Sizing.marginSmall

        RowLayout {
            Layout.fillWidth: true

            Text {
                text: "Interface:"
                color: TmUtils.Colors.textSecondary
                font.pixelSize: 13
            }
            TmControls.TmComboBox {
                id: interfacePicker
                objectName: "interfacePicker"
                model: root.connectedNames
                Layout.preferredWidth: 220
                onCurrentIndexChanged: root._reseed()
                onActivated: root._awaitedTarget = ""
            }
            Item {
                Layout.fillWidth: true
            }
            Text {
                text: "Speed:"
                color: TmUtils.Colors.textSecondary
                font.pixelSize: 13
            }
            TmControls.TmComboBox {
                id: speedPicker
                objectName: "speedPicker"
                model: root.speedPresets.map(preset => preset.label)
                currentIndex: 0
                Layout.preferredWidth: 130
                onCurrentIndexChanged: root.speedIndex = currentIndex
            }
            TmControls.TmIconButton {
                objectName: "pauseButton"
                iconSource: root.paused ? TmUtils.Icons.play : TmUtils.Icons.pause
                iconHoverColor: TmUtils.Colors.accent
                variant: TmControls.TmIconButton.Variant.Flat
                size: TmControls.TmIconButton.Size.Small
                onClicked: root.paused = !root.paused
            }
            TmControls.TmIconButton {
                objectName: "closeButton"
                iconSource: TmUtils.Icons.close
                iconHoverColor: TmUtils.Colors.accent
                variant: TmControls.TmIconButton.Variant.Flat
                size: TmControls.TmIconButton.Size.Small
                tooltipText: "Close"
                onClicked: TmStores.ConsoleContextStore.close()
            }
        }

        Text {
            objectName: "noInterfacesText"
            visible: root.connectedNames.length === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: "No connected interfaces"
            color: TmUtils.Colors.textSecondary
            font.pixelSize: 14
        }

        ListView {
            id: lineView

            objectName: "lineView"
            visible: root.connectedNames.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: lineModel
            ScrollBar.vertical: TmControls.TmListScrollBar {
                id: lineBar

                objectName: "lineScrollBar"
            }
            delegate: Text {
                required property string line
                width: ListView.view.width - lineBar.room
                text: line
                color: TmUtils.Colors.textPrimary
                font.pixelSize: TmUtils.Sizing.fontSizeMedium
                font.family: TmUtils.Fonts.jetBrainsMono
                wrapMode: Text.Wrap
                // Device bytes are shown as they came, never interpreted as markup.
                textFormat: Text.PlainText
            }
        }
    }
}
