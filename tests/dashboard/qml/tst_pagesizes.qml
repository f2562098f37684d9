import QtQuick
import QtTest
import TestSupport
import imports.utils 1.0 as TmUtils
import Tandemix
import apps.dashboard
import DashboardTest

// The dashboard page as the window shows it at 1600 x 800 and at 1280 x 720: the view on the
// real layout store and dashboard store, in the room the window leaves it beside the navigation
// rail (60 px) and above the status bar (42 px).
TestCase {
    id: testCase
    name: "DashboardPageSizes"
    width: 1600
    height: 800
    visible: true
    when: windowShown

    readonly property var windowSizes: [
        { tag: "1600 x 800", width: 1540, height: 758 },
        { tag: "1280 x 720", width: 1220, height: 678 }
    ]

    Component {
        id: pageComponent
        Item {
            property alias store: pageStore
            property alias view: pageView
            property alias state: pageState
            property alias signalsModel: pageSignals
            property string sessionName: ""

            DashboardLayoutStore {
                id: pageStore
            }

            DashboardLayoutState {
                id: pageState
                layoutModel: pageStore.layoutModel
                dashboardsModel: pageStore.dashboardsModel
                currentDashboardId: pageStore.currentDashboardId
                editMode: pageStore.editMode
                columns: pageStore.columns
                gutter: pageStore.gutter
            }

            WidgetCatalogStore {
                id: pageCatalog
            }

            WidgetCatalogState {
                id: pageCatalogState
                catalogModel: pageCatalog.catalogModel
            }

            ComInterfacesSignalsModel {
                id: pageSignals
            }

            DashboardView {
                id: pageView
                anchors.fill: parent
                activeSessionName: parent.sessionName
                layoutState: pageState
                catalogState: pageCatalogState
                comInterfacesSignalsModel: pageSignals
                onWidgetResizeRequested: (widgetId, colSpan, rowSpan) => pageStore.resizeWidget(widgetId, colSpan, rowSpan)
                onWidgetDropped: (type, col, row, colSpan, rowSpan) => pageStore.addWidget(type, col, row, colSpan, rowSpan)
            }
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function initTestCase() {
        TmUtils.WindowContext.exitZen()
        verify(DashboardFixture.initializeBackend())
        DashboardFixture.setSignals("Rig", [{ name: "Level", min: 0, max: 10, unit: "bar" },
                                            { name: "Flow", unit: "l/min" },
                                            { name: "Valve", dataType: 0 }])
        DashboardFixture.setConnected("Rig", true)
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function sizeRows(rows) {
        const all = []
        for (const size of windowSizes) {
            for (const row of rows)
                all.push(Object.assign({}, row, { tag: size.tag + ", " + row.tag, size: size }))
        }
        return all
    }

    // A page at the given size on a session of its own with one dashboard holding the given
    // widgets, each { type, col, row, colSpan, rowSpan, signals }; the frames made and laid out.
    function makePage(size, widgets, sessionName) {
        const page = createTemporaryObject(pageComponent, testCase, { width: size.width, height: size.height,
                                                                      sessionName: sessionName || "" })
        const sessionId = DashboardFixture.createSession("Sizes " + Math.random())
        verify(sessionId > 0)
        const dashboardId = DashboardManager.createDashboard(sessionId, "Dashboard 1")
        const ids = []
        for (const w of widgets || []) {
            const id = DashboardManager.addWidget(dashboardId, w.type, w.col, w.row, w.colSpan, w.rowSpan, "")
            verify(id > 0)
            for (const name of w.signals || [])
                DashboardManager.bindSignal(id, w.interfaceName || "Rig", name, true)
            ids.push(id)
        }
        DashboardManager.setActiveDashboard(sessionId, dashboardId)
        page.store.loadForSession(sessionId)
        const canvas = findChild(page.view, "canvas")
        tryVerify(() => ids.every(id => findChild(canvas, "widgetFrame_" + id) !== null))
        verify(Waits.windowPolished(page.view), "the page laid out")
        return { page: page, view: page.view, store: page.store, canvas: canvas, ids: ids, dashboardId: dashboardId,
                 frame: index => findChild(canvas, "widgetFrame_" + ids[index]) }
    }

    function sceneRect(item) {
        const p = item.mapToItem(null, 0, 0)
        return Qt.rect(p.x, p.y, item.width, item.height)
    }

    function inside(inner, outer) {
        return inner.x >= outer.x - 0.5 && inner.y >= outer.y - 0.5 && inner.x + inner.width <= outer.x + outer.width + 0.5
                && inner.y + inner.height <= outer.y + outer.height + 0.5
    }

    function meets(a, b) {
        return a.x < b.x + b.width - 0.5 && b.x < a.x + a.width - 0.5 && a.y < b.y + b.height - 0.5 && b.y < a.y + a.height - 0.5
    }

    function overlapping(rows) {
        for (let i = 0; i < rows.length; ++i) {
            for (let j = i + 1; j < rows.length; ++j) {
                const a = rows[i]
                const b = rows[j]
                if (a.col < b.col + b.colSpan && b.col < a.col + a.colSpan && a.row < b.row + b.rowSpan && b.row < a.row + a.rowSpan)
                    return a.widgetType + " over " + b.widgetType
            }
        }
        return ""
    }

    // Drags the frame's corner handle by (dx, dy) pixels in small steps, as a hand would.
    function dragHandle(frame, dx, dy) {
        const handle = findChild(frame, "cornerDragArea")
        const start = handle.mapToItem(null, 8, 8)
        const window = testCase.Window.window.contentItem
        mousePress(window, start.x, start.y)
        const steps = 12
        for (let i = 1; i <= steps; ++i)
            mouseMove(window, start.x + dx * i / steps, start.y + dy * i / steps)
        mouseRelease(window, start.x + dx, start.y + dy)
    }

    // A resize toward a neighbour stops at it, and a shrink stops at the least size in which the
    // content still shows; what is stored is what is shown.
    function test_resizeKeepsClearOfNeighboursAndAboveTheLeastSize_data() {
        return sizeRows([
            { tag: "gauge three columns right into a metric",
              widgets: [{ type: "gauge", col: 0, row: 0, colSpan: 3, rowSpan: 4 }, { type: "metric", col: 4, row: 0, colSpan: 2, rowSpan: 4 }],
              cols: 3, rows: 0, spans: [4, 4] },
            { tag: "gauge handle down into the widget below",
              widgets: [{ type: "gauge", col: 0, row: 0, colSpan: 3, rowSpan: 4 }, { type: "metric", col: 1, row: 6, colSpan: 3, rowSpan: 3 }],
              cols: 0, rows: 5, spans: [3, 6] },
            { tag: "gauge both ways past a widget at its corner",
              widgets: [{ type: "gauge", col: 0, row: 0, colSpan: 3, rowSpan: 4 }, { type: "metric", col: 5, row: 6, colSpan: 3, rowSpan: 3 }],
              cols: 4, rows: 4, spans: [7, 6] },
            { tag: "multi graph shrunk as far as it goes",
              widgets: [{ type: "multiGraph", col: 0, row: 0, colSpan: 12, rowSpan: 12 }],
              cols: -14, rows: -14, spans: null }
        ])
    }

    function test_resizeKeepsClearOfNeighboursAndAboveTheLeastSize(data) {
        const t = makePage(data.size, data.widgets)
        t.store.toggleEditMode()
        const frame = t.frame(0)
        dragHandle(frame, data.cols * t.canvas.cellWidth, data.rows * t.canvas.cellHeight)
        const shown = []
        for (let i = 0; i < t.store.layoutModel.count; ++i)
            shown.push(t.store.layoutModel.get(i))
        compare(overlapping(shown), "")
        const stored = DashboardManager.loadDashboard(t.dashboardId)
        compare(overlapping(stored), "")
        const own = stored.filter(w => w.widgetId === t.ids[0])[0]
        compare([own.colSpan, own.rowSpan], [frame.colSpan, frame.rowSpan])
        if (data.spans) {
            compare([frame.colSpan, frame.rowSpan], data.spans)
        } else {
            // The plot keeps its least room below the title bar, and the handle stays clear of
            // the delete button.
            const content = findChild(frame, "contentLoader")
            verify(Waits.windowPolished(frame))
            verify(content.width >= 320 && content.height >= 160, "content " + content.width + " x " + content.height)
            verify(!meets(sceneRect(findChild(frame, "cornerResizeHandle")), sceneRect(findChild(frame, "deleteButton"))))
            verify(frame.colSpan < 12 && frame.rowSpan < 12, "the graph shrinks down to its least size")
        }
    }

    // A long session name is cut short with its whole text in a tooltip; the tabs and every
    // button of the toolbar stay inside the window.
    function test_longSessionNameLeavesTheToolbarInTheWindow_data() {
        const base = "Line 3 endurance test - gearbox B, 48 h soak at 40 C ambient, customer trial run 2 of 5"
        return sizeRows([
            { tag: "87 characters", name: base, length: 87 },
            { tag: "300 characters", name: (base + " / ").repeat(4).substring(0, 300), length: 300 }
        ])
    }

    function test_longSessionNameLeavesTheToolbarInTheWindow(data) {
        compare(data.name.length, data.length)
        const t = makePage(data.size, [], data.name)
        const toolbar = findChild(t.view, "dashboardToolbar")
        const window = Qt.rect(0, 0, data.size.width, data.size.height)
        const controls = ["closeSignalPanelButton", "openSignalPanelButton", "sessionNameLabel", "dashboardTabBar",
                          "openLibraryPanelButton", "closeLibraryPanelButton", "viewRawConsoleButton",
                          "backgroundButton", "editModeButton"]
        for (const name of controls) {
            const control = findChild(toolbar, name)
            verify(control, name)
            if (control.visible)
                verify(inside(sceneRect(control), window), name + " lies outside the window: " + JSON.stringify(sceneRect(control)))
        }
        // The tab strip keeps room for its tab, which stands whole inside it.
        const tabBar = findChild(toolbar, "dashboardTabBar")
        const tab = findChild(tabBar, "dashboardTab_0")
        verify(tab && tab.visible)
        verify(tab.width >= 100, "tab " + tab.width + " px")
        verify(inside(sceneRect(tab), sceneRect(tabBar)), "the tab is cut by its strip")

        const label = findChild(toolbar, "sessionNameLabel")
        verify(label.truncated)
        compare(label.tooltipText, data.name)
        mouseMove(label, 20, label.height / 2)
        tryVerify(() => label.tooltip.visible)
        compare(label.tooltip.text, data.name)
        verify(inside(sceneRect(label.tooltip.contentItem), window),
               "the tooltip runs out of the window: " + JSON.stringify(sceneRect(label.tooltip.contentItem)))
    }

    // Thirteen interfaces: every group keeps all its rows with no scroll bar of its own, and the
    // wheel over the panel reaches the last of them.
    function test_signalPanelScrollsThroughThirteenInterfaces_data() {
        return sizeRows([{ tag: "13 interfaces" }])
    }

    function test_signalPanelScrollsThroughThirteenInterfaces(data) {
        const t = makePage(data.size, [])
        const interfaces = {}
        const names = []
        for (let i = 1; i <= 13; ++i) {
            const name = "Interface " + (i < 10 ? "0" : "") + i
            names.push(name)
            interfaces[name] = ["Alpha", "Beta", "Gamma", "Delta"].map(s => ({ name: s + i, unit: "V" }))
        }
        t.page.signalsModel.updateInterfaces(interfaces)
        const list = findChild(t.view, "signalListView")
        verify(Waits.windowPolished(list), "the list laid out")
        const panel = sceneRect(list)
        for (const name of names) {
            const group = findChild(list, "group_" + name)
            verify(group, name)
            compare(group.listView.height, group.listView.contentHeight, name + " shows all its rows")
            // The panel scrolls, not the group: no bar of the group's own lies over its units,
            // not even for the seconds a bar takes to fade out.
            for (const bar of Array.from(group.listView.children).filter(c => c.policy !== undefined))
                compare(bar.contentItem.opacity, 0, name + " shows a scroll bar of its own")
        }
        // Down to the last group and back up to the first; the list glides after each turn.
        const flick = findChild(list, "groupFlick")
        for (const name of names.concat(names.slice().reverse())) {
            const group = findChild(list, "group_" + name)
            const shown = () => inside(sceneRect(group), panel)
            for (let turn = 0; turn < 60 && !shown(); ++turn) {
                const above = sceneRect(group).y < panel.y
                mouseWheel(list, list.width / 2, list.height / 2, 0, above ? 120 : -120)
                tryVerify(() => !flick.moving)
            }
            verify(shown(), name + " is not reached by the wheel")
        }
    }

    // The largest list a plug-in reads, 2 000 signals: the panel makes rows for the part it shows
    // (making all of them held the window for half a second whenever the list came or the search
    // changed), and the rows at the end are made when the panel is scrolled there.
    function test_signalPanelMakesRowsForWhatItShows_data() {
        return sizeRows([{ tag: "2 000 signals" }])
    }

    function test_signalPanelMakesRowsForWhatItShows(data) {
        const t = makePage(data.size, [])
        const signalList = []
        for (let i = 0; i < 2000; ++i)
            signalList.push({ name: "Signal" + String(i).padStart(4, "0"), unit: "V" })
        t.page.signalsModel.updateInterfaces({ "Large": signalList })
        const list = findChild(t.view, "signalListView")
        verify(Waits.windowPolished(list), "the list laid out")
        const group = findChild(list, "group_Large")
        const flick = findChild(list, "groupFlick")
        const panel = sceneRect(flick)
        const rowHeight = group.listView.contentHeight / signalList.length
        // What the panel shows, and the list's cache on either side of it.
        const rowsNeeded = Math.ceil((flick.height + 2 * group.listView.cacheBuffer) / rowHeight) + 2
        const rowsMade = () => {
            const made = group.listView.contentItem.children
            let count = 0
            for (let i = 0; i < made.length; ++i)
                count += made[i].objectName.startsWith("signalRow_") ? 1 : 0
            return count
        }
        const lastRowShown = () => {
            const row = findChild(list, "signalRow_Signal1999")
            return row !== null && row.visible && inside(sceneRect(row), panel)
        }

        verify(rowsMade() <= rowsNeeded, rowsMade() + " rows made for " + rowsNeeded + " the panel needs")
        verify(inside(sceneRect(findChild(list, "signalRow_Signal0000")), panel), "the first row is shown")
        flick.contentY = flick.contentHeight - flick.height
        tryVerify(lastRowShown, 10000, "the last row is shown at the end of the panel")
        verify(rowsMade() <= rowsNeeded, rowsMade() + " rows made at the end for " + rowsNeeded + " the panel needs")
    }

    // Small widgets keep their status and value readable inside their frames, and say less in
    // order: what they drop is gone whole, never cut.
    function test_smallWidgetsKeepStatusAndValue_data() {
        return sizeRows([
            { tag: "multi graph at its library size", type: "multiGraph", colSpan: 10, rowSpan: 8, signals: ["Level"],
              edit: false, items: ["status", "pauseButton"], status: "Running" },
            { tag: "multi graph at 4 x 3", type: "multiGraph", colSpan: 4, rowSpan: 3, signals: ["Level"],
              edit: false, items: ["status", "pauseButton"], status: "Running" },
            { tag: "multi graph at 4 x 3 in edit mode", type: "multiGraph", colSpan: 4, rowSpan: 3, signals: ["Level"],
              edit: true, items: ["status"], status: "Running" },
            { tag: "single graph at its drop size in edit mode", type: "singleGraph", colSpan: 3, rowSpan: 3,
              signals: ["Level"], edit: true, items: ["valueText"], drop: true },
            { tag: "metric at one column", type: "metric", colSpan: 1, rowSpan: 2, signals: ["Flow"], edit: false,
              items: ["primaryAsAbsolute"] },
            { tag: "boolean at 1 x 3", type: "boolean", colSpan: 1, rowSpan: 3, signals: ["Valve"], edit: false,
              items: [] }
        ])
    }

    function test_smallWidgetsKeepStatusAndValue(data) {
        let spans = [data.colSpan, data.rowSpan]
        if (data.drop) {
            // Where the library's drop puts it: its own spans grown to the room its content needs.
            const t0 = makePage(data.size, [])
            const grown = findChild(t0.canvas, "canvasItem").dropSpans(data.type, data.colSpan, data.rowSpan)
            spans = [grown.width, grown.height]
        }
        const t = makePage(data.size, [{ type: data.type, col: 2, row: 2, colSpan: spans[0], rowSpan: spans[1],
                                         signals: data.signals }])
        if (data.edit)
            t.store.toggleEditMode()
        DashboardFixture.push("Rig", [7.25, 12.5, 1])
        const frame = t.frame(0)
        const content = findChild(frame, "contentLoader")
        tryVerify(() => content.item !== null)
        verify(Waits.windowPolished(frame))
        const frameRect = sceneRect(frame)
        const handle = findChild(frame, "cornerResizeHandle")
        // The multi graph's status stands in its toolbar when the widget is low, else below the plot.
        const find = name => name !== "status" ? findChild(content.item, name)
                             : findChild(content.item, "toolbarStatusText").text.length > 0
                               ? findChild(content.item, "toolbarStatusText") : findChild(content.item, "statusText")
        if (data.status)
            tryVerify(() => find("status").text.startsWith(data.status))
        for (const name of data.items) {
            const item = find(name)
            verify(item, name)
            tryVerify(() => item.visible && (item.text === undefined || item.text.length > 0), 5000, name + " is shown")
            const rect = sceneRect(item)
            verify(inside(rect, frameRect), name + " runs out of its frame")
            if (item.truncated !== undefined)
                verify(!item.truncated, name + " is cut: " + item.text)
            if (item.fontInfo !== undefined)
                verify(item.fontInfo.pixelSize >= 9, name + " in a " + item.fontInfo.pixelSize + " px font")
            if (data.edit)
                verify(!meets(rect, sceneRect(handle)), name + " lies under the resize handle")
        }
        if (data.type === "singleGraph") {
            // No thin strip of plot through the value: the plot shows with room, or not at all.
            const renderer = findChild(content.item, "renderer")
            verify(!renderer.visible || renderer.height >= 32, "a " + renderer.height + " px strip of plot")
        }
        if (data.type === "metric") {
            // The value is never written smaller than its unit.
            const value = findChild(content.item, "primaryAsAbsolute")
            const unit = findChild(content.item, "primaryUnit")
            verify(!unit.visible || value.fontInfo.pixelSize >= unit.font.pixelSize,
                   "value " + value.fontInfo.pixelSize + " px beside a " + unit.font.pixelSize + " px unit")
        }
        if (data.type === "boolean") {
            // Across the lamp, or upwards along a narrow one.
            const caption = findChild(content.item, "captionColumn")
            const names = [caption.visible ? findChild(caption, "stackedPrimaryText") : null,
                           findChild(content.item, "turnedCaption")]
            verify(names.some(name => name && name.visible && name.text === "Valve" && !name.truncated),
                   "the lamp is not named")
        }
    }

    // Each widget at its least spans keeps its value whole when the cells shrink under it (the
    // widget library opening narrows them): the frame grows so that its content keeps the least room
    // of its type, and there the value is neither cut nor drawn over.
    function test_valuesStayWholeWhenTheCellsShrink_data() {
        const rows = []
        // The tape writes as many decimals as its minor ticks need: one on the range 0 to 10.
        for (const widget of [{ type: "gauge", item: "valueText", signal: "Altitude" },
                              { type: "metric", item: "primaryAsAbsolute", signal: "Altitude" },
                              { type: "textDisplay", item: "valueText", signal: "Altitude" },
                              { type: "singleGraph", item: "valueText", signal: "Altitude" },
                              { type: "vertTape", item: "readout", signal: "Trim" }]) {
            for (const value of [-105.5, 119])
                rows.push(Object.assign({ tag: widget.type + " showing " + value, shown: value.toFixed(1) }, widget,
                                        { value: value }))
        }
        return sizeRows(rows)
    }

    function test_valuesStayWholeWhenTheCellsShrink(data) {
        DashboardFixture.setSignals("Wide", [{ name: "Altitude", min: -200, max: 200 }, { name: "Trim", min: 0, max: 10 }])
        DashboardFixture.setConnected("Wide", true)
        const t0 = makePage(data.size, [])
        const least = findChild(t0.canvas, "canvasItem").leastSpans(data.type)
        const t = makePage(data.size, [{ type: data.type, col: 2, row: 2, colSpan: least.width, rowSpan: least.height,
                                         interfaceName: "Wide", signals: [data.signal] }])
        t.store.toggleEditMode()
        const frame = t.frame(0)
        const content = findChild(frame, "contentLoader")
        tryVerify(() => content.item !== null)
        const wideCells = t.canvas.cellWidth
        const library = findChild(t.view, "collapsibleLibraryPanel")
        library.expand()
        tryVerify(() => library.width === library.expandedWidth, 5000, "the library does not open")
        verify(Waits.windowPolished(frame))
        verify(t.canvas.cellWidth < wideCells - 1, "the library does not narrow the cells")
        const room = t.canvas.leastContentSize[data.type]
        tryVerify(() => content.width >= room.width && content.height >= room.height, 5000,
                  "content " + content.width + " x " + content.height + " below its least "
                  + room.width + " x " + room.height)
        const stored = DashboardManager.loadDashboard(t.dashboardId)[0]
        compare([stored.colSpan, stored.rowSpan], [frame.colSpan, frame.rowSpan])

        DashboardFixture.push("Wide", [data.value, data.value])
        const value = findChild(content.item, data.item)
        tryVerify(() => value.text.indexOf(data.shown) >= 0, 5000, "the value reads " + value.text)
        verify(Waits.windowPolished(frame))
        const valueRect = sceneRect(value)
        verify(inside(valueRect, sceneRect(content)), "the value runs out of its frame")
        verify(!value.truncated, "the value is cut: " + value.text)
        compare(value.lineCount, 1, "the value breaks over lines")
        verify(value.contentWidth <= value.width + 0.5, "the value is wider than its room: " + value.contentWidth + " in " + value.width)
        verify(value.contentHeight <= value.height + 0.5, "the value is higher than its room")
        if (data.type === "singleGraph") {
            // No strip of plot through the value.
            const renderer = findChild(content.item, "renderer")
            verify(!renderer.visible || !meets(valueRect, sceneRect(renderer)),
                   "a " + renderer.height + " px plot through the value")
        }
    }

    // A widget dragged in from the library with no room left: the drag shows it, and the drop
    // says why nothing was added.
    function test_refusedDropSaysWhy_data() {
        return sizeRows([{ tag: "full dashboard" }])
    }

    function test_refusedDropSaysWhy(data) {
        // Six rows of four 6 x 4 widgets fill the 24 x 24 grid.
        const widgets = []
        for (let r = 0; r < 6; ++r) {
            for (let c = 0; c < 4; ++c)
                widgets.push({ type: "gauge", col: c * 6, row: r * 4, colSpan: 6, rowSpan: 4 })
        }
        const t = makePage(data.size, widgets)
        const dropped = spy(t.view, "widgetDropped")
        const library = findChild(t.view, "libraryPanel")
        const notice = findChild(t.canvas, "dropRefusal")
        const ghost = findChild(t.view, "dragGhost")
        const preview = findChild(t.canvas, "dropPreview")
        const p = t.canvas.mapToItem(null, t.canvas.width / 2, t.canvas.height / 2)
        library.widgetDragStarted("multiGraph", 10, 8, p.x, p.y)
        library.widgetDragMoved(p.x + 20, p.y + 10)
        tryVerify(() => notice.visible)
        verify(preview.visible && preview.refused, "the preview shows no place to land")
        compare(ghost.border.color, Qt.color(TmUtils.Colors.error))
        library.widgetDragEnded()
        compare(dropped.count, 0)
        verify(notice.visible, "the reason stays after the release")
        const text = findChild(notice, "dropRefusalText").text
        verify(text.startsWith("No room for this widget"), text)
        verify(inside(sceneRect(notice), sceneRect(t.canvas)))
        tryVerify(() => !notice.visible, 10000)
    }
}
