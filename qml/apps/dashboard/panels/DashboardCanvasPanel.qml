import QtQuick
import QtQml.Models
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import Tandemix
import apps.dashboard

// The grid on which the current dashboard's widgets stand as frames. It shows the layout state
// and announces every change the user makes as a signal; the layout store carries it out.
Item {
    id: root

    required property DashboardLayoutState layoutState
    readonly property int columns: layoutState.columns
    readonly property int rows: layoutState.rows
    readonly property int gutter: layoutState.gutter
    readonly property real pad: 24
    readonly property real minCellWidth: 28
    readonly property real maxCellWidth: 150
    readonly property real cellWidth: Math.max(minCellWidth, Math.min(maxCellWidth, (width - 2 * pad) / columns))
    readonly property real cellHeight: Math.max(1, (height - 2 * pad) / rows)
    readonly property real canvasWidth: columns * cellWidth
    readonly property real canvasHeight: rows * cellHeight
    // The frame's edit chrome: the title bar above the content and the margin around it.
    readonly property real titleBarHeight: 28
    readonly property real contentMargin: 4
    // The least room, in pixels, in which each kind of content shows its value or plot.
    readonly property var leastContentSize: ({
        "gauge": Qt.size(50, 50),
        "metric": Qt.size(80, 40),
        "singleGraph": Qt.size(80, 50),
        "textDisplay": Qt.size(60, 32),
        "boolean": Qt.size(24, 24),
        "boolGrid": Qt.size(80, 40),
        "multiGraph": Qt.size(320, 160),
        "vertTape": Qt.size(60, 120),
        "video": Qt.size(160, 90)
    })

    // The cell size the frames were last measured against: a frame that had the least room of its
    // type there keeps it when the cells shrink (the widget library opening, the window narrowing).
    property size _keptCellSize: Qt.size(0, 0)

    onCellWidthChanged: Qt.callLater(canvasItem.keepLeastSizes)
    onCellHeightChanged: Qt.callLater(canvasItem.keepLeastSizes)

    signal widgetSelected(int widgetId)
    signal widgetDropped(string type, int col, int row, int colSpan, int rowSpan)
    signal widgetDeleteRequested(int widgetId)
    signal widgetResizeRequested(int widgetId, int newColSpan, int newRowSpan)
    signal widgetMoveRequested(int widgetId, int col, int row)
    signal dataSignalDropped(int widgetId, string interfaceName, var signal)
    signal signalDragEntered()
    signal signalDragExited()
    signal dragEntered()
    signal dragExited()

    // True while a widget dragged over the grid has no room on it.
    readonly property bool dropRefused: canvasItem.previewVisible && canvasItem.previewRefused

    ColumnLayout {
        objectName: "noDashboardMessage"
        anchors.centerIn: parent
        width: root.width * 0.8
        spacing: 16
        visible: root.layoutState.currentDashboardId === -1 && !root.layoutState.readFailed

        TmControls.ColoredImage {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
            source: TmUtils.Icons.dashboard
            color: TmUtils.Colors.textSecondary
            fillMode: Image.PreserveAspectFit
        }

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("No active session")
            color: TmUtils.Colors.textPrimary
            font.pixelSize: 18
            font.bold: true
            font.family: TmUtils.Fonts.primary
        }

        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            text: qsTr("Go to Sessions to create and connect a session")
            color: TmUtils.Colors.textSecondary
            font.pixelSize: 14
            font.family: TmUtils.Fonts.primary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }

    Flickable {
        id: canvasFlick

        objectName: "canvasFlick"
        anchors.fill: parent
        visible: root.layoutState.currentDashboardId !== -1
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: Math.max(width, root.canvasWidth + 2 * root.pad)
        contentHeight: height

        ScrollBar.horizontal: ScrollBar {
            objectName: "canvasScrollBar"
            policy: ScrollBar.AsNeeded
        }

        Item {
            id: canvasItem

            objectName: "canvasItem"
            x: Math.max(root.pad, (canvasFlick.contentWidth - root.canvasWidth) / 2)
            y: root.pad
            width: root.canvasWidth
            height: root.canvasHeight

            // Drop of a widget type from the library.
            property point snapPos: Qt.point(0, 0)
            property bool previewVisible: false
            property int previewColSpan: 1
            property int previewRowSpan: 1
            // The dragged widget has no room anywhere on the grid: the preview stands where it was
            // aimed, marked as refused.
            property bool previewRefused: false
            // Move of a frame by its title bar.
            property int reposDraggingId: -1
            property int reposDragColSpan: 1
            property int reposDragRowSpan: 1
            property point reposDragHotspot: Qt.point(0, 0)
            property point reposSnapPos: Qt.point(0, 0)
            property bool reposGhostVisible: false

            function snap(x, y, hotspotX, hotspotY, colSpan, rowSpan) {
                return GridSnapHelper.snapToGrid(x, y, hotspotX, hotspotY, colSpan, rowSpan,
                                                 root.cellWidth, root.cellHeight, root.columns, root.rows)
            }

            // The least spans in which a frame of this type, below the edit-mode title bar, still
            // gives its content the room the content needs to show; 1 x 1 for a type with no least size.
            function leastSpans(type) {
                return leastSpansAt(type, root.cellWidth, root.cellHeight)
            }

            function leastSpansAt(type, cellWidth, cellHeight) {
                const least = root.leastContentSize[type]
                if (!least)
                    return Qt.size(1, 1)
                const frameWidth = least.width + 2 * root.contentMargin + root.gutter
                const frameHeight = least.height + root.titleBarHeight + 2 * root.contentMargin + root.gutter
                return Qt.size(Math.min(root.columns, Math.ceil(frameWidth / cellWidth)),
                               Math.min(root.rows, Math.ceil(frameHeight / cellHeight)))
            }

            // After the cells changed size: a frame that had its least spans at the cell size before
            // grows to those of the new size, as a resize to them would, stopping short of its
            // neighbours and the grid's edge. A frame stored smaller still is left as it is. The
            // canvas before its first layout, or hidden, has no cells worth measuring against.
            function keepLeastSizes() {
                // A copy: a size read from a property follows later writes to it.
                const before = Qt.size(root._keptCellSize.width, root._keptCellSize.height)
                if (!canvasFlick.visible || root.width <= 2 * root.pad || root.height <= 2 * root.pad)
                    return
                root._keptCellSize = Qt.size(root.cellWidth, root.cellHeight)
                const model = root.layoutState.layoutModel
                if (!model || before.width <= 0 || (before.width === root.cellWidth && before.height === root.cellHeight))
                    return
                const placed = []
                for (let i = 0; i < model.count; ++i)
                    placed.push(model.get(i))
                for (const w of placed) {
                    const had = leastSpansAt(w.widgetType, before.width, before.height)
                    const needs = leastSpans(w.widgetType)
                    const cols = w.colSpan >= had.width ? Math.max(w.colSpan, needs.width) : w.colSpan
                    const rows = w.rowSpan >= had.height ? Math.max(w.rowSpan, needs.height) : w.rowSpan
                    if (cols === w.colSpan && rows === w.rowSpan)
                        continue
                    const spans = resizeSpans(w.widgetId, w.widgetType, w.col, w.row, w.colSpan, w.rowSpan, cols, rows)
                    if (spans.width !== w.colSpan || spans.height !== w.rowSpan)
                        root.widgetResizeRequested(w.widgetId, spans.width, spans.height)
                }
            }

            // The spans a dropped widget takes: its own, grown to the least spans of its type.
            function dropSpans(type, colSpan, rowSpan) {
                const least = leastSpans(type)
                return Qt.size(Math.min(root.columns, Math.max(colSpan, least.width)),
                               Math.min(root.rows, Math.max(rowSpan, least.height)))
            }

            // The frames other than `exceptId`, as rows of the layout model.
            function framesExcept(exceptId) {
                const model = root.layoutState.layoutModel
                const others = []
                for (let i = 0; model && i < model.count; ++i) {
                    if (model.get(i).widgetId !== exceptId)
                        others.push(model.get(i))
                }
                return others
            }

            function overlaps(w, col, row, colSpan, rowSpan) {
                return col < w.col + w.colSpan && w.col < col + colSpan && row < w.row + w.rowSpan && w.row < row + rowSpan
            }

            // The spans a resize of the frame at (col, row) takes for the wished ones: inside the
            // grid, not below the least spans of its type (nor below its own, where a stored frame is
            // smaller still), and stopped short of every frame it does not already overlap. Each span
            // stays between its present value and the wish, so a frame never gives up room in one
            // direction for room in the other; of the spans left, the one nearest to the wish.
            function resizeSpans(widgetId, type, col, row, colSpan, rowSpan, wishedColSpan, wishedRowSpan) {
                const least = leastSpans(type)
                const leastCols = Math.max(1, Math.min(least.width, colSpan))
                const leastRows = Math.max(1, Math.min(least.height, rowSpan))
                const wishCols = Math.max(leastCols, Math.min(wishedColSpan, root.columns - col))
                const wishRows = Math.max(leastRows, Math.min(wishedRowSpan, root.rows - row))
                const neighbours = framesExcept(widgetId).filter(w => !overlaps(w, col, row, colSpan, rowSpan))
                let best = Qt.size(colSpan, rowSpan)
                let bestDistance = Infinity
                for (let r = Math.min(wishRows, rowSpan); r <= Math.max(wishRows, rowSpan); ++r) {
                    for (let c = Math.min(wishCols, colSpan); c <= Math.max(wishCols, colSpan); ++c) {
                        const dx = (c - wishCols) * root.cellWidth
                        const dy = (r - wishRows) * root.cellHeight
                        const distance = dx * dx + dy * dy
                        if (distance < bestDistance && neighbours.every(w => !overlaps(w, col, row, c, r))) {
                            best = Qt.size(c, r)
                            bestDistance = distance
                        }
                    }
                }
                return best
            }

            // The cell nearest to the wished one (by distance on the screen) at which a frame of these
            // spans stays inside the grid and overlaps no other frame than the one being moved
            // (`movedId`); null when there is no room.
            function freeCell(col, row, colSpan, rowSpan, movedId) {
                const others = framesExcept(movedId)
                const fits = (c, r) => others.every(w => !overlaps(w, c, r, colSpan, rowSpan))
                let best = null
                let bestDistance = Infinity
                for (let r = 0; r + rowSpan <= root.rows; ++r) {
                    for (let c = 0; c + colSpan <= root.columns; ++c) {
                        const dx = (c - col) * root.cellWidth
                        const dy = (r - row) * root.cellHeight
                        const distance = dx * dx + dy * dy
                        if (distance < bestDistance && fits(c, r)) {
                            best = Qt.point(c, r)
                            bestDistance = distance
                        }
                    }
                }
                return best
            }

            // Where a widget dragged from the library lands, with the spans it takes there.
            function placeDrop(drag) {
                const spans = dropSpans(drag.source.widgetType, drag.source.colSpan, drag.source.rowSpan)
                const wished = snap(drag.x, drag.y, spans.width * root.cellWidth / 2, spans.height * root.cellHeight / 2,
                                    spans.width, spans.height)
                const free = freeCell(wished.x, wished.y, spans.width, spans.height)
                previewColSpan = spans.width
                previewRowSpan = spans.height
                previewVisible = true
                previewRefused = free === null
                snapPos = free ? free : wished
                if (previewRefused)
                    dropRefusal.show(spans.width, spans.height)
                else
                    dropRefusal.hide()
                return free
            }

            function startMove(widgetId, col, row, colSpan, rowSpan, windowX, windowY) {
                const p = mapFromItem(null, windowX, windowY)
                reposDragHotspot = Qt.point(p.x - col * root.cellWidth, p.y - row * root.cellHeight)
                reposDraggingId = widgetId
                reposDragColSpan = colSpan
                reposDragRowSpan = rowSpan
                reposSnapPos = Qt.point(col, row)
                reposGhostVisible = true
            }

            // A moved frame, too, lands beside the others, never on one of them.
            function continueMove(windowX, windowY) {
                if (reposDraggingId === -1)
                    return
                const p = mapFromItem(null, windowX, windowY)
                const wished = snap(p.x, p.y, reposDragHotspot.x, reposDragHotspot.y, reposDragColSpan, reposDragRowSpan)
                const free = freeCell(wished.x, wished.y, reposDragColSpan, reposDragRowSpan, reposDraggingId)
                if (free)
                    reposSnapPos = free
            }

            function finishMove() {
                if (reposDraggingId === -1)
                    return
                const id = reposDraggingId
                const target = reposSnapPos
                endMove()
                root.widgetMoveRequested(id, target.x, target.y)
            }

            function endMove() {
                reposGhostVisible = false
                reposDraggingId = -1
            }

            Rectangle {
                objectName: "canvasBackground"
                anchors.fill: parent
                color: root.layoutState.backgroundMode === "color" && root.layoutState.backgroundColor !== ""
                       ? root.layoutState.backgroundColor : TmUtils.Colors.background
            }

            Image {
                id: backgroundImage

                objectName: "backgroundImage"
                anchors.fill: parent
                visible: root.layoutState.backgroundMode === "image"
                source: visible ? root.layoutState.backgroundImage : ""
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                sourceSize.width: width
                sourceSize.height: height
                opacity: status === Image.Ready ? 0.6 : 0
                Behavior on opacity {
                    NumberAnimation { duration: 300 }
                }
            }

            Repeater {
                objectName: "verticalGridLines"
                model: root.layoutState.editMode ? root.columns + 1 : 0

                Rectangle {
                    required property int index
                    x: index * root.cellWidth
                    y: 0
                    width: 1
                    height: root.canvasHeight
                    color: TmUtils.Colors.divider
                }
            }

            Repeater {
                objectName: "horizontalGridLines"
                model: root.layoutState.editMode ? root.rows + 1 : 0

                Rectangle {
                    required property int index
                    x: 0
                    y: index * root.cellHeight
                    width: root.canvasWidth
                    height: 1
                    color: TmUtils.Colors.divider
                }
            }

            ColumnLayout {
                objectName: "emptyDashboardMessage"
                anchors.centerIn: parent
                width: parent.width * 0.6
                spacing: 16
                visible: root.layoutState.layoutModel !== null && root.layoutState.layoutModel.count === 0
                         && !root.layoutState.readFailed

                TmControls.ColoredImage {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.preferredWidth: 96
                    Layout.preferredHeight: 96
                    source: TmUtils.Icons.dashboardAdd
                    color: TmUtils.Colors.textSecondary
                    fillMode: Image.PreserveAspectFit
                }

                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("Add your first widget")
                    color: TmUtils.Colors.textPrimary
                    font.pixelSize: 24
                    font.bold: true
                    font.family: TmUtils.Fonts.primary
                }

                Text {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.fillWidth: true
                    text: qsTr("Open the widget library on the right and drag a widget onto the canvas")
                    color: TmUtils.Colors.textSecondary
                    font.pixelSize: 18
                    font.family: TmUtils.Fonts.primary
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
            }

            // Each frame is made in slices between the window's frames, so that a dashboard of
            // a hundred widgets opens, or takes a burst of new widgets, without the window
            // stopping to draw. A row removed before its frame is complete drops the half-made
            // frame with it.
            Instantiator {
                id: frames

                objectName: "frames"
                model: root.layoutState.layoutModel
                asynchronous: true

                onObjectAdded: (index, frame) => frame.parent = canvasItem
                // The instantiator lets go of the frame of a removed row, but Qt destroys one that it
                // made asynchronously only some time later (the delegate model holds it meanwhile,
                // and it is not ours to destroy); until then it would stand on the canvas, over or
                // under the row's new frame, showing nothing: it leaves the canvas here.
                onObjectRemoved: (index, frame) => {
                    if (!frame)
                        return
                    frame.visible = false
                    frame.parent = null
                }

                delegate: DashboardWidget {
                    id: frame

                    // The row's cell; a frame's own properties carry its id, type, label and spans.
                    readonly property int col: model.col
                    readonly property int row: model.row

                    objectName: "widgetFrame_" + model.widgetId
                    widgetId: model.widgetId
                    widgetType: model.widgetType
                    label: model.label
                    colSpan: model.colSpan
                    rowSpan: model.rowSpan
                    x: col * root.cellWidth
                    y: row * root.cellHeight
                    width: colSpan * root.cellWidth - root.gutter
                    height: rowSpan * root.cellHeight - root.gutter
                    editMode: root.layoutState.editMode
                    cellWidth: root.cellWidth
                    cellHeight: root.cellHeight
                    isDragging: canvasItem.reposDraggingId === widgetId

                    onClicked: root.widgetSelected(widgetId)
                    onDeleteRequested: id => root.widgetDeleteRequested(id)
                    // Each step stays inside the grid, so the handle never goes under the clipped
                    // edge, and keeps the rules of a drop: no frame over another, none too small.
                    onResizeRequested: (id, newColSpan, newRowSpan) => {
                        const spans = canvasItem.resizeSpans(id, widgetType, col, row, colSpan, rowSpan,
                                                             newColSpan, newRowSpan)
                        root.widgetResizeRequested(id, spans.width, spans.height)
                    }
                    onDataSignalDropped: (id, interfaceName, dsignal) => root.dataSignalDropped(id, interfaceName, dsignal)
                    onSignalDragEntered: root.signalDragEntered()
                    onSignalDragExited: root.signalDragExited()
                    onRepoDragStarted: (id, colSpan, rowSpan, windowX, windowY) =>
                                       canvasItem.startMove(id, col, row, colSpan, rowSpan, windowX, windowY)
                    onRepoDragMoved: (windowX, windowY) => canvasItem.continueMove(windowX, windowY)
                    onRepoDragReleased: canvasItem.finishMove()
                    onRepoDragCancelled: canvasItem.endMove()
                }
            }

            DropPreviewOverlay {
                id: dropPreview

                objectName: "dropPreview"
                z: 10
                visible: canvasItem.previewVisible
                col: canvasItem.snapPos.x
                row: canvasItem.snapPos.y
                colSpan: canvasItem.previewColSpan
                rowSpan: canvasItem.previewRowSpan
                cellWidth: root.cellWidth
                cellHeight: root.cellHeight
                gutter: root.gutter
                refused: canvasItem.previewRefused
            }

            DropPreviewOverlay {
                id: reposGhost

                objectName: "reposGhost"
                z: 11
                visible: canvasItem.reposGhostVisible
                col: canvasItem.reposSnapPos.x
                row: canvasItem.reposSnapPos.y
                colSpan: canvasItem.reposDragColSpan
                rowSpan: canvasItem.reposDragRowSpan
                cellWidth: root.cellWidth
                cellHeight: root.cellHeight
                gutter: root.gutter
            }

            DropArea {
                id: dropArea

                objectName: "dropArea"
                anchors.fill: parent
                z: 20
                keys: ["tandemix/widget"]

                onEntered: drag => {
                    canvasItem.placeDrop(drag)
                    root.dragEntered()
                }
                onPositionChanged: drag => canvasItem.placeDrop(drag)
                onDropped: drop => {
                    const place = canvasItem.placeDrop(drop)
                    canvasItem.previewVisible = false
                    if (!place) {
                        // The reason stays a while after the release, then goes by itself.
                        dropRefusal.linger()
                        drop.accepted = false
                        return
                    }
                    drop.accept()
                    root.widgetDropped(drop.source.widgetType, place.x, place.y, canvasItem.previewColSpan,
                                       canvasItem.previewRowSpan)
                }
                onExited: {
                    canvasItem.previewVisible = false
                    dropRefusal.hide()
                    root.dragExited()
                }
            }
        }
    }

    // Why a widget dragged from the library finds no room: shown while the drag is over the grid
    // and for a few seconds after it was released there.
    Rectangle {
        id: dropRefusal

        function show(colSpan, rowSpan) {
            refusalText.text = qsTr("No room for this widget: the dashboard has no free space of %1 × %2 cells. "
                                    + "Move, shrink or delete widgets, or add a dashboard.").arg(colSpan).arg(rowSpan)
            lingerTimer.stop()
            visible = true
        }

        function linger() {
            lingerTimer.restart()
        }

        function hide() {
            lingerTimer.stop()
            visible = false
        }

        objectName: "dropRefusal"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: root.pad + 8
        width: Math.min(parent.width - 2 * root.pad, 520)
        height: refusalText.implicitHeight + 2 * TmUtils.Sizing.marginMedium
        z: 30
        visible: false
        radius: 6
        color: TmUtils.Colors.surfaceVariant
        border.width: 2
        border.color: TmUtils.Colors.error

        Text {
            id: refusalText

            objectName: "dropRefusalText"
            anchors.fill: parent
            anchors.margins: TmUtils.Sizing.marginMedium
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            color: TmUtils.Colors.textPrimary
            font.family: TmUtils.Fonts.primary
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
        }

        Timer {
            id: lingerTimer

            interval: 6000
            onTriggered: dropRefusal.visible = false
        }
    }

    // Stands where the board would be while its dashboards cannot be read.
    ColumnLayout {
        objectName: "unreadDashboardMessage"
        anchors.centerIn: parent
        width: root.width * 0.8
        spacing: 8
        visible: root.layoutState.readFailed
                 && (root.layoutState.layoutModel === null || root.layoutState.layoutModel.count === 0)

        Text {
            objectName: "unreadDashboardTitle"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Dashboards cannot be read yet")
            textFormat: Text.PlainText
            color: TmUtils.Colors.textPrimary
            font.pixelSize: 18
            font.bold: true
            font.family: TmUtils.Fonts.primary
        }

        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            text: qsTr("The database is in use by another program. The board fills in as soon as it can be read.")
            textFormat: Text.PlainText
            color: TmUtils.Colors.textSecondary
            font.pixelSize: 14
            font.family: TmUtils.Fonts.primary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }

    // A move still under way when edit mode ends can no longer be released by its frame.
    Connections {
        target: root.layoutState

        function onEditModeChanged() {
            if (!root.layoutState.editMode)
                canvasItem.endMove()
        }
    }
}
