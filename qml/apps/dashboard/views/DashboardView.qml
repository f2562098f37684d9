import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.dashboard

// The body of the dashboard page: the signal panel on the left, the toolbar over the canvas, and
// the widget library on the right with its pull tab. It carries the two drags of the dashboard
// (a widget type from the library onto the canvas, a live signal onto a widget) and passes every
// other request up under its own signal names; it changes no stored data.
Item {
    id: root

    required property DashboardLayoutState layoutState
    required property WidgetCatalogState catalogState
    required property var comInterfacesSignalsModel
    required property string activeSessionName
    property bool isDraggingSignal: false
    property bool signalDragOverWidget: false
    property string dragSignalName: ""

    signal widgetDeleteRequested(int widgetId)
    signal widgetDropped(string type, int col, int row, int colSpan, int rowSpan)
    signal widgetResizeRequested(int widgetId, int newColSpan, int newRowSpan)
    signal widgetMoveRequested(int widgetId, int col, int row)
    signal editModeToggled()
    signal dataSignalDropped(int widgetId, string interfaceName, var signal)
    signal dashboardSwitchRequested(int id)
    signal dashboardCreateRequested(int sessionId, string name)
    signal dashboardDeleteRequested(int id)
    signal dashboardRenameRequested(int id, string name)
    signal viewRawConsoleRequested()
    signal backgroundColorSelected(color color)
    signal backgroundImageSelected(url source)
    signal backgroundResetRequested()

    QtObject {
        id: dragState

        objectName: "dragState"
        property bool isDragging: false
        property string widgetType: ""
        property int colSpan: 1
        property int rowSpan: 1
    }

    Item {
        id: dragProxy

        objectName: "dragProxy"
        width: 2
        height: 2
        z: 100
        visible: dragState.isDragging
        property string widgetType: dragState.widgetType
        property int colSpan: dragState.colSpan
        property int rowSpan: dragState.rowSpan
        Drag.keys: ["tandemix/widget"]
        Drag.hotSpot.x: 1
        Drag.hotSpot.y: 1
        Drag.active: false
    }

    Rectangle {
        id: dragGhost

        objectName: "dragGhost"
        z: 99
        visible: dragState.isDragging
        width: dragState.colSpan * canvas.cellWidth - root.layoutState.gutter
        height: dragState.rowSpan * canvas.cellHeight - root.layoutState.gutter
        x: dragProxy.x - width / 2
        y: dragProxy.y - height / 2
        // Red while the canvas has no room for the widget.
        readonly property color tint: canvas.dropRefused ? TmUtils.Colors.error : TmUtils.Colors.accent
        color: Qt.rgba(tint.r, tint.g, tint.b, 0.35)
        radius: 6
        border.width: 2
        border.color: tint
    }

    Item {
        id: signalDragProxy

        objectName: "signalDragProxy"
        width: 0
        height: 0
        property var signal: null
        property string interfaceName: ""
        Drag.keys: ["tandemix/signal"]
        Drag.hotSpot.x: 1
        Drag.hotSpot.y: 1
        Drag.active: false
    }

    Rectangle {
        id: signalDragGhost

        objectName: "signalDragGhost"
        z: 99
        visible: root.isDraggingSignal
        width: 260
        height: 50
        x: signalDragProxy.x - width / 2
        y: signalDragProxy.y - height / 2
        color: root.signalDragOverWidget ? TmUtils.Colors.accent : TmUtils.Colors.error
        opacity: root.signalDragOverWidget ? 0.5 : 0.3
        radius: 6
        border.width: 2
        border.color: root.signalDragOverWidget ? TmUtils.Colors.accent : TmUtils.Colors.error

        Behavior on color {
            ColorAnimation { duration: 120 }
        }
        Behavior on opacity {
            NumberAnimation { duration: 120 }
        }

        Label {
            objectName: "signalDragLabel"
            anchors.centerIn: parent
            text: root.dragSignalName
            textFormat: Text.PlainText
            font.bold: true
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        TmControls.CollapsibleSidePanel {
            id: collapsibleSignalPanel

            objectName: "collapsibleSignalPanel"
            edge: TmControls.CollapsibleSidePanel.Edge.Left
            visible: !TmUtils.WindowContext.zenMode
            expandedWidth: signalListView.implicitWidth
            panelBorderWidth: 0
            panelRadius: 0
            onToggled: expanded => root.layoutState.signalPanelExpanded = expanded

            SignalListView {
                id: signalListView

                objectName: "signalListView"
                anchors.fill: parent
                model: root.comInterfacesSignalsModel

                onDragStarted: (dsignal, interfaceName, rowIndex, windowX, windowY) =>
                               root._startSignalDrag(dsignal, interfaceName, windowX, windowY)
                onDragMoved: (windowX, windowY) => root._moveTo(signalDragProxy, windowX, windowY)
                onDragEnded: root._endSignalDrag()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            DashboardToolbar {
                id: toolbar

                objectName: "dashboardToolbar"
                layoutState: root.layoutState
                activeSessionName: root.activeSessionName
                visible: !TmUtils.WindowContext.zenMode

                onEditModeToggled: root.editModeToggled()
                onRequestSignalPanelClose: collapsibleSignalPanel.collapse()
                onRequestSignalPanelOpen: collapsibleSignalPanel.expand()
                onRequestLibraryPanelClose: collapsibleLibraryPanel.collapse()
                onRequestLibraryPanelOpen: collapsibleLibraryPanel.expand()
                onDashboardSwitchRequested: id => root.dashboardSwitchRequested(id)
                onDashboardCreateRequested: (sessionId, name) => root.dashboardCreateRequested(sessionId, name)
                onDashboardDeleteRequested: id => root.dashboardDeleteRequested(id)
                onDashboardRenameRequested: (id, name) => root.dashboardRenameRequested(id, name)
                onViewRawConsoleRequested: root.viewRawConsoleRequested()
                onBackgroundColorSelected: color => root.backgroundColorSelected(color)
                onBackgroundImageSelected: source => root.backgroundImageSelected(source)
                onBackgroundResetRequested: root.backgroundResetRequested()
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.fillHeight: true

                DashboardCanvasPanel {
                    id: canvas

                    objectName: "canvas"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    layoutState: root.layoutState

                    onWidgetDeleteRequested: widgetId => root.widgetDeleteRequested(widgetId)
                    onWidgetResizeRequested: (widgetId, newColSpan, newRowSpan) =>
                                             root.widgetResizeRequested(widgetId, newColSpan, newRowSpan)
                    onWidgetMoveRequested: (widgetId, col, row) => root.widgetMoveRequested(widgetId, col, row)
                    onDataSignalDropped: (widgetId, interfaceName, dsignal) =>
                                         root.dataSignalDropped(widgetId, interfaceName, dsignal)
                    onWidgetDropped: (type, col, row, colSpan, rowSpan) => {
                        dragProxy.Drag.active = false
                        dragState.isDragging = false
                        root.widgetDropped(type, col, row, colSpan, rowSpan)
                    }
                    onSignalDragEntered: root.signalDragOverWidget = true
                    onSignalDragExited: root.signalDragOverWidget = false
                }

                TmControls.CollapsibleSidePanel {
                    id: collapsibleLibraryPanel

                    objectName: "collapsibleLibraryPanel"
                    edge: TmControls.CollapsibleSidePanel.Edge.Right
                    visible: !TmUtils.WindowContext.zenMode
                    expandedWidth: libraryPanel.implicitWidth
                    onToggled: expanded => {
                        root.layoutState.libraryPanelExpanded = expanded
                        // A collapse ends a pending away countdown: it must not close the panel
                        // again once it is reopened.
                        if (!expanded) {
                            awayTimer.stop()
                            pullTabBlockTimer.restart()
                        }
                    }

                    MouseArea {
                        id: mouseArea

                        objectName: "libraryMouseArea"
                        // Whether the pointer is over the library, its entries included: the
                        // entries take the hover themselves, so the panel's own handler counts too.
                        readonly property bool pointerInside: containsMouse || libraryHover.hovered

                        anchors.fill: parent
                        hoverEnabled: true
                        // A panel that collapses under the pointer loses it too: that starts no
                        // countdown, which would close the panel once it is opened again.
                        onPointerInsideChanged: {
                            if (pointerInside)
                                awayTimer.stop()
                            else if (collapsibleLibraryPanel.expanded)
                                awayTimer.start()
                        }

                        Timer {
                            id: awayTimer

                            objectName: "awayTimer"
                            interval: 5000
                            repeat: false
                            onTriggered: collapsibleLibraryPanel.collapse()
                        }
                    }

                    WidgetLibraryPanel {
                        id: libraryPanel

                        objectName: "libraryPanel"
                        anchors.fill: parent
                        catalogState: root.catalogState

                        HoverHandler {
                            id: libraryHover
                        }

                        onWidgetDragStarted: (widgetType, colSpan, rowSpan, windowX, windowY) =>
                                             root._startWidgetDrag(widgetType, colSpan, rowSpan, windowX, windowY)
                        onWidgetDragMoved: (windowX, windowY) => root._moveTo(dragProxy, windowX, windowY)
                        onWidgetDragEnded: root._endWidgetDrag()
                    }
                }
            }
        }
    }

    Timer {
        id: pullTabBlockTimer

        objectName: "pullTabBlockTimer"
        interval: 350
        repeat: false
        running: false
    }

    TmControls.TmIconButton {
        id: pullTab

        objectName: "pullTab"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        iconSource: TmUtils.Icons.chevronLeft
        visible: !collapsibleLibraryPanel.expanded && !pullTabBlockTimer.running && !TmUtils.WindowContext.zenMode
        onClicked: collapsibleLibraryPanel.expand()

        HoverHandler {
            onHoveredChanged: {
                if (hovered)
                    collapsibleLibraryPanel.expand()
            }
        }

        TapHandler {
            onTapped: collapsibleLibraryPanel.expand()
        }
    }

    function _moveTo(proxy, windowX, windowY) {
        const p = mapFromItem(null, windowX, windowY)
        proxy.x = p.x
        proxy.y = p.y
    }

    function _startWidgetDrag(widgetType, colSpan, rowSpan, windowX, windowY) {
        dragState.widgetType = widgetType
        dragState.colSpan = colSpan
        dragState.rowSpan = rowSpan
        dragState.isDragging = true
        _moveTo(dragProxy, windowX, windowY)
        dragProxy.Drag.active = true
        if (collapsibleLibraryPanel.expanded) {
            collapsibleLibraryPanel.keepContentAlive = true
            collapsibleLibraryPanel.collapse()
        }
    }

    function _endWidgetDrag() {
        collapsibleLibraryPanel.keepContentAlive = false
        dragProxy.Drag.drop()
        dragProxy.Drag.active = false
        dragState.isDragging = false
    }

    function _startSignalDrag(dsignal, interfaceName, windowX, windowY) {
        isDraggingSignal = true
        signalDragProxy.signal = dsignal
        signalDragProxy.interfaceName = interfaceName
        dragSignalName = interfaceName + "." + (dsignal ? dsignal.name : "")
        _moveTo(signalDragProxy, windowX, windowY)
        signalDragProxy.Drag.active = true
    }

    function _endSignalDrag() {
        signalDragProxy.Drag.drop()
        signalDragProxy.Drag.active = false
        isDraggingSignal = false
        signalDragOverWidget = false
        signalDragProxy.signal = null
        signalDragProxy.interfaceName = ""
    }

    Component.onCompleted: {
        layoutState.signalPanelExpanded = true
        collapsibleLibraryPanel.animationDuration = 0
        collapsibleLibraryPanel.collapse()
        Qt.callLater(() => collapsibleLibraryPanel.animationDuration = 220)
    }
}
