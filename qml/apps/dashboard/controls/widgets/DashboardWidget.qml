import QtQuick
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import imports.video 1.0 as TmVideo
import Tandemix
import apps.dashboard

// The frame of one widget on the canvas: loads the content of its type, hands it the stored
// bindings and configuration, binds live signals dropped on it and relays the content's
// requests to the dashboard store. In edit mode it shows a title bar to move it, a delete
// button and a corner handle to resize it; it never moves or resizes itself.
Item {
    id: root

    property int widgetId: -1
    property string widgetType: ""
    property string label: ""
    property int colSpan: 1
    property int rowSpan: 1
    property bool selected: false
    property bool editMode: false
    property real cellWidth: 100
    property real cellHeight: 100
    property bool isDragging: false

    property var _currentBindings: []
    // A read that met a database held by another program: what is shown stays, and it is read again
    // once the database answers.
    property bool _bindingsUnread: false
    property bool _configUnread: false
    readonly property var _singleSignalTypes: ["gauge", "metric", "textDisplay", "singleGraph", "boolean", "vertTape"]
    readonly property var _boolOnlySignalTypes: ["boolean", "boolGrid"]
    // Content that keeps its bottom-right corner clear of the resize handle learns how much of
    // that corner the handle covers.
    readonly property real _coveredCorner: editMode ? cornerResizeHandle.width - contentLoader.anchors.margins : 0
    // The title of a widget without a label of its own: the name its type has in the library, not
    // the type's key (which a new widget's label repeats).
    readonly property string _typeName: {
        switch (widgetType) {
        case "gauge": return qsTr("Gauge")
        case "metric": return qsTr("Metric")
        case "singleGraph": return qsTr("Single Graph")
        case "multiGraph": return qsTr("Multi Graph")
        case "textDisplay": return qsTr("Text Display")
        case "boolean": return qsTr("Boolean")
        case "boolGrid": return qsTr("Boolean List")
        case "video": return qsTr("Video Stream")
        case "vertTape": return qsTr("Vertical Tape")
        default: return widgetType
        }
    }

    signal clicked()
    signal deleteRequested(int widgetId)
    signal resizeRequested(int widgetId, int newColSpan, int newRowSpan)
    signal repoDragStarted(int widgetId, int colSpan, int rowSpan, real windowX, real windowY)
    signal repoDragMoved(real windowX, real windowY)
    signal repoDragReleased(real windowX, real windowY)
    // A move press that ended without a release (grab taken away, or edit mode left while pressed).
    signal repoDragCancelled()
    signal dataSignalDropped(int widgetId, string interfaceName, var signal)
    signal signalDragEntered()
    signal signalDragExited()

    opacity: isDragging ? 0.3 : 1
    Behavior on opacity {
        NumberAnimation { duration: 80 }
    }

    property Connections _dashboardManagerConnections: Connections {
        target: DashboardManager

        function onBindingsChanged(wid) {
            if (wid === root.widgetId)
                root._refreshBindings()
        }

        function onWidgetConfigChanged(wid) {
            if (wid === root.widgetId)
                root._refreshConfig()
        }
    }

    property Connections _backendConnections: Connections {
        target: Backend

        // Not onSignalListChanged: every widget would be handed its own script copy of the lists.
        function onSignalConfigsChanged() {
            root._refreshBindings()
        }

        function onDatabaseAnswersAgain() {
            if (root._bindingsUnread)
                root._refreshBindings()
            if (root._configUnread)
                root._refreshConfig()
        }
    }

    property Connections _contentConnections: Connections {
        target: contentLoader.item
        ignoreUnknownSignals: true

        function onSignalRemoveRequested(signalKey) {
            if (root.widgetId <= 0)
                return
            const pair = root._bindingForKey(signalKey)
            if (pair)
                DashboardManager.unbindSignal(root.widgetId, pair.interfaceName, pair.signalName)
        }

        function onSignalDroppedOnPane(paneIndex, interfaceName, dataSignal) {
            if (root.widgetId <= 0)
                return
            root.dataSignalDropped(root.widgetId, interfaceName, dataSignal)
            DashboardManager.bindSignal(root.widgetId, interfaceName, dataSignal.name, false, paneIndex)
        }

        function onPaneAddRequested() {
            if (root.widgetId > 0)
                DashboardManager.addPane(root.widgetId)
        }

        function onPaneRemoveRequested(paneIndex) {
            if (root.widgetId > 0)
                DashboardManager.removePane(root.widgetId, paneIndex)
        }

        function onConfigChangeRequested(patch) {
            if (root.widgetId > 0)
                DashboardManager.setWidgetConfig(root.widgetId, patch)
        }
    }

    function resolveComponent(type) {
        switch (type) {
        case "gauge": return gaugeComp
        case "metric": return metricComp
        case "singleGraph": return singleGraphComp
        case "textDisplay": return textDisplayComp
        case "boolean": return booleanComp
        case "boolGrid": return boolGridComp
        case "multiGraph": return multiGraphComp
        case "video": return videostreamComp
        case "vertTape": return vertTapeComp
        default: return defaultComp
        }
    }

    function _refreshBindings() {
        if (widgetId <= 0)
            return
        const answer = DashboardManager.readBindings(widgetId)
        _bindingsUnread = !answer.read
        if (_bindingsUnread)
            return
        _currentBindings = answer.bindings
        const item = contentLoader.item
        if (!item)
            return
        if (_singleSignalTypes.indexOf(widgetType) >= 0) {
            const first = _currentBindings.length > 0 ? _currentBindings[0] : null
            if (item.interfaceName !== undefined)
                item.interfaceName = first ? first.interfaceName : ""
            if (item.signalName !== undefined)
                item.signalName = first ? first.signalName : ""
            return
        }
        if (item.bindings !== undefined)
            item.bindings = _currentBindings
        _refreshConfig()
    }

    on_CoveredCornerChanged: _passCoveredCorner()

    function _passCoveredCorner() {
        const item = contentLoader.item
        if (item && item.coveredCorner !== undefined)
            item.coveredCorner = _coveredCorner
    }

    function _refreshConfig() {
        if (widgetId <= 0 || !contentLoader.item)
            return
        // The video widget keeps its stream password in the keyring under the widget's id.
        if (contentLoader.item.widgetId !== undefined)
            contentLoader.item.widgetId = widgetId
        if (contentLoader.item.config === undefined)
            return
        const answer = DashboardManager.readWidgetConfig(widgetId)
        _configUnread = !answer.read
        if (!_configUnread)
            contentLoader.item.config = answer.config
    }

    function _isAlreadyBound(ifaceName, sigName) {
        for (const binding of _currentBindings) {
            if (binding.interfaceName === ifaceName && binding.signalName === sigName)
                return true
        }
        return false
    }

    // The binding a signal key names. Interface names may hold dots themselves, so the key is
    // matched against the bindings first; only a key that matches none is split at its first dot.
    function _bindingForKey(signalKey) {
        const key = String(signalKey)
        for (const binding of _currentBindings) {
            if (binding.interfaceName + "." + binding.signalName === key)
                return { interfaceName: binding.interfaceName, signalName: binding.signalName }
        }
        const dot = key.indexOf(".")
        if (dot < 0)
            return null
        return { interfaceName: key.substring(0, dot), signalName: key.substring(dot + 1) }
    }

    function _acceptsSignalDrag(dragEvent) {
        const source = dragEvent.source
        const dsignal = source ? source.signal : null
        if (!dsignal)
            return false
        if (_boolOnlySignalTypes.indexOf(widgetType) >= 0 && dsignal.valueKind !== TmUtils.ValueFormat.kindBoolean)
            return false
        if (_isAlreadyBound(source.interfaceName, dsignal.name))
            return false
        return true
    }

    Component {
        id: gaugeComp

        GaugeWidget { anchors.fill: parent }
    }

    Component {
        id: metricComp

        MetricCardWidget { anchors.fill: parent }
    }

    Component {
        id: singleGraphComp

        SingleGraphWidget { anchors.fill: parent }
    }

    Component {
        id: textDisplayComp

        TextDisplayWidget { anchors.fill: parent }
    }

    Component {
        id: booleanComp

        BooleanIndicatorWidget { anchors.fill: parent }
    }

    Component {
        id: boolGridComp

        BoolGridWidget { anchors.fill: parent }
    }

    Component {
        id: multiGraphComp

        MultiGraphWidget { anchors.fill: parent }
    }

    Component {
        id: videostreamComp

        TmVideo.VideoWidget { anchors.fill: parent }
    }

    Component {
        id: vertTapeComp

        VerticalTapeWidget { anchors.fill: parent }
    }

    Component {
        id: defaultComp

        DefaultWidget {
            anchors.fill: parent
            widgetType: root.widgetType
        }
    }

    DropArea {
        id: signalDropArea

        objectName: "signalDropArea"
        anchors.fill: parent
        keys: ["tandemix/signal"]

        onEntered: drag => {
            if (root.widgetId <= 0 || !root._acceptsSignalDrag(drag)) {
                drag.accepted = false
                return
            }
            root.signalDragEntered()
        }
        onExited: root.signalDragExited()
        onDropped: drop => {
            const source = drop.source
            console.debug("DashboardWidget - on dropped - interface ", source ? source.interfaceName : "",
                          ", signal name ", source && source.signal ? source.signal.name : "")
            if (root.widgetId <= 0 || !root._acceptsSignalDrag(drop)) {
                console.debug("DashboardWidget - on dropped - not accepted")
                drop.accepted = false
                return
            }
            drop.accept(Qt.CopyAction)
            const interfaceName = source.interfaceName
            const signalName = source.signal.name
            const isSingle = root._singleSignalTypes.indexOf(root.widgetType) >= 0
            const item = contentLoader.item
            const paneIndex = !isSingle && item && item.activePaneIndex !== undefined ? item.activePaneIndex : 0
            console.debug("DashboardWidget - on dropped - widg id ", root.widgetId, ", is single: ", isSingle,
                          ", paneIndex: ", paneIndex)
            root.dataSignalDropped(root.widgetId, interfaceName, source.signal)
            DashboardManager.bindSignal(root.widgetId, interfaceName, signalName, isSingle, paneIndex)
        }
    }

    Rectangle {
        objectName: "dropHighlight"
        anchors.fill: parent
        z: 5
        visible: signalDropArea.containsDrag
        color: "transparent"
        border.width: 2
        border.color: TmUtils.Colors.accent
        radius: 6
    }

    Rectangle {
        objectName: "card"
        anchors.fill: parent
        color: TmUtils.Colors.cardBackground
        opacity: 0.7
        radius: 6
        border.width: root.editMode || root.selected ? 2 : 1
        border.color: root.editMode || root.selected ? TmUtils.Colors.accent : TmUtils.Colors.cardBorder
    }

    Item {
        id: editButton

        objectName: "editButton"
        z: 6
        width: 20
        height: 20
        anchors.top: parent.top
        anchors.topMargin: 4
        anchors.right: parent.right
        anchors.rightMargin: 4
        visible: !root.editMode && contentLoader.item !== null && typeof contentLoader.item.openSettings === "function"

        // Made the first time the button shows: most widgets have no settings of their own.
        Loader {
            anchors.fill: parent
            active: editButton.visible || item !== null

            sourceComponent: Item {
                Rectangle {
                    anchors.fill: parent
                    radius: width / 2
                    color: editArea.containsMouse ? TmUtils.Colors.accent : "transparent"
                    Behavior on color {
                        ColorAnimation { duration: 120 }
                    }
                }

                TmControls.ColoredImage {
                    anchors.centerIn: parent
                    width: 12
                    height: 12
                    source: TmUtils.Icons.settings
                    color: TmUtils.Colors.darkGray
                    fillMode: Image.PreserveAspectFit
                }

                MouseArea {
                    id: editArea

                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: contentLoader.item.openSettings()
                }
            }
        }
    }

    Rectangle {
        id: titleBar

        objectName: "titleBar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 28
        visible: root.editMode
        color: TmUtils.Colors.surfaceVariant
        radius: 6

        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 6
            color: titleBar.color
        }

        Text {
            objectName: "titleText"
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.right: deleteButton.visible ? deleteButton.left : parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: root.label.length > 0 && root.label !== root.widgetType ? root.label : root._typeName
            textFormat: Text.PlainText
            font.pixelSize: 11
            font.weight: Font.Medium
            color: TmUtils.Colors.textSecondary
            elide: Text.ElideRight
        }

        MouseArea {
            id: reposDragArea

            objectName: "reposDragArea"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.right: deleteButton.left
            anchors.margins: 4
            z: 10
            enabled: root.editMode
            visible: root.editMode
            cursorShape: Qt.PointingHandCursor
            preventStealing: true

            onPressed: mouse => {
                const p = mapToItem(null, mouse.x, mouse.y)
                root.repoDragStarted(root.widgetId, root.colSpan, root.rowSpan, p.x, p.y)
            }
            onPositionChanged: mouse => {
                const p = mapToItem(null, mouse.x, mouse.y)
                root.repoDragMoved(p.x, p.y)
            }
            onReleased: mouse => {
                const p = mapToItem(null, mouse.x, mouse.y)
                root.repoDragReleased(p.x, p.y)
            }
            onCanceled: root.repoDragCancelled()
        }

        Item {
            id: deleteButton

            objectName: "deleteButton"
            width: 20
            height: 20
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            visible: root.editMode

            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: deleteArea.containsMouse ? TmUtils.Colors.error : "transparent"
                Behavior on color {
                    ColorAnimation { duration: 120 }
                }
            }

            TmControls.ColoredImage {
                anchors.centerIn: parent
                width: 12
                height: 12
                source: TmUtils.Icons.close
                color: deleteArea.containsMouse ? TmUtils.Colors.textPrimary : TmUtils.Colors.error
                fillMode: Image.PreserveAspectFit
            }

            MouseArea {
                id: deleteArea

                anchors.fill: parent
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: root.deleteRequested(root.widgetId)
            }
        }
    }

    Loader {
        id: contentLoader

        objectName: "contentLoader"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: root.editMode ? titleBar.bottom : parent.top
        anchors.margins: 4
        // What does not fit is cut at the frame, never drawn over the neighbouring widgets.
        clip: true
        sourceComponent: root.resolveComponent(root.widgetType)
        onLoaded: {
            if (item)
                root._refreshBindings()
            root._passCoveredCorner()
        }
    }

    MouseArea {
        anchors.fill: parent
        z: -1
        onClicked: root.clicked()
    }

    Rectangle {
        id: cornerResizeHandle

        objectName: "cornerResizeHandle"
        width: 16
        height: 16
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: root.editMode
        color: TmUtils.Colors.accent
        opacity: 0.75
        radius: 3

        TmControls.ColoredImage {
            anchors.centerIn: parent
            width: 10
            height: 10
            source: TmUtils.Icons.resizeRightBottom
            color: TmUtils.Colors.textPrimary
            fillMode: Image.PreserveAspectFit
        }

        MouseArea {
            id: cornerDragArea

            objectName: "cornerDragArea"
            property real _pressWindowX: 0
            property real _pressWindowY: 0
            property int _pressColSpan: 0
            property int _pressRowSpan: 0

            anchors.fill: parent
            cursorShape: Qt.SizeFDiagCursor
            preventStealing: true

            // Nearest whole number, halves toward positive infinity.
            function _round(d) {
                return Math.floor(d + 0.5)
            }

            onPressed: mouse => {
                const p = mapToItem(null, mouse.x, mouse.y)
                _pressWindowX = p.x
                _pressWindowY = p.y
                _pressColSpan = root.colSpan
                _pressRowSpan = root.rowSpan
            }
            onPositionChanged: mouse => {
                if (!pressed)
                    return
                const p = mapToItem(null, mouse.x, mouse.y)
                const newColSpan = Math.max(1, _pressColSpan + _round((p.x - _pressWindowX) / root.cellWidth))
                const newRowSpan = Math.max(1, _pressRowSpan + _round((p.y - _pressWindowY) / root.cellHeight))
                root.resizeRequested(root.widgetId, newColSpan, newRowSpan)
            }
        }
    }
}
