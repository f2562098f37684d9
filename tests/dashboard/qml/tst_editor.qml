import QtQuick
import QtTest
import TestSupport
import imports.utils 1.0 as TmUtils
import Tandemix
import apps.dashboard

// The editor's panels and drags: library entries, the library panel, the signal list and the
// dashboard view that carries both drags.
TestCase {
    id: testCase
    name: "DashboardEditor"
    width: 1400
    height: 900
    visible: true
    when: windowShown

    Component {
        id: itemComponent
        WidgetLibraryItem {
            x: 400
            y: 100
            width: 300
            widgetName: "Multi Graph"
            widgetType: "multiGraph"
            widgetIcon: "multiGraph"
            colSpan: 10
            rowSpan: 6
        }
    }

    Component {
        id: signalsModelComponent
        ComInterfacesSignalsModel {}
    }

    Component {
        id: signalListComponent
        SignalListView {
            width: 260
            height: 600
        }
    }

    // The view with the objects the page root gives it, all living and going together.
    Component {
        id: viewHostComponent
        Item {
            property alias state: hostState
            property alias view: hostView

            DashboardLayoutState {
                id: hostState
                columns: 24
                gutter: 8
                currentDashboardId: 1
                layoutModel: ListModel {}
                dashboardsModel: ListModel {}
            }

            WidgetCatalogStore {
                id: hostCatalog
            }

            WidgetCatalogState {
                id: hostCatalogState
                catalogModel: hostCatalog.catalogModel
            }

            ComInterfacesSignalsModel {
                id: hostSignals
            }

            DashboardView {
                id: hostView
                width: 1400
                height: 900
                activeSessionName: "Default"
                layoutState: hostState
                catalogState: hostCatalogState
                comInterfacesSignalsModel: hostSignals
            }
        }
    }

    Component {
        id: panelHostComponent
        Item {
            property alias panel: hostPanel

            WidgetCatalogStore {
                id: hostCatalog
            }

            WidgetCatalogState {
                id: hostCatalogState
                catalogModel: hostCatalog.catalogModel
            }

            WidgetLibraryPanel {
                id: hostPanel
                x: 500
                width: 300
                height: 800
                catalogState: hostCatalogState
            }
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function init() {
        TmUtils.WindowContext.exitZen()
    }

    function test_itemDragThreshold_data() {
        return [
            { tag: "8 right 7 down", dx: 8, dy: 7, drag: true },
            { tag: "7 right 7 down", dx: 7, dy: 7, drag: false },
            { tag: "exactly 10", dx: 6, dy: 8, drag: false }
        ]
    }

    function test_itemDragThreshold(data) {
        const item = createTemporaryObject(itemComponent, testCase)
        const started = spy(item, "dragStarted")
        const moved = spy(item, "dragMoved")
        const ended = spy(item, "dragEnded")
        const clicked = spy(item, "clicked")
        mousePress(item, 20, 20)
        mouseMove(item, 20 + data.dx, 20 + data.dy)
        compare(started.count, data.drag ? 1 : 0)
        compare(moved.count, 0)
        if (data.drag) {
            compare(Array.from(started.signalArguments[0]), ["multiGraph", 10, 6, 420 + data.dx, 120 + data.dy])
            mouseMove(item, 60, 30)
            compare(moved.count, 1)
            compare(Array.from(moved.signalArguments[0]), [460, 130])
        }
        mouseRelease(item, 60, 30)
        compare(ended.count, data.drag ? 1 : 0)
        compare(clicked.count, data.drag ? 0 : 1)
    }

    function test_itemCancel_data() {
        return [
            { tag: "during a drag", dx: 30, ended: 1 },
            { tag: "before the threshold", dx: 3, ended: 0 }
        ]
    }

    function test_itemCancel(data) {
        const item = createTemporaryObject(itemComponent, testCase)
        const ended = spy(item, "dragEnded")
        const clicked = spy(item, "clicked")
        mousePress(item, 20, 20)
        mouseMove(item, 20 + data.dx, 20)
        // The pointer grab is taken away from the entry.
        findChild(item, "mouseArea").visible = false
        compare(ended.count, data.ended)
        compare(clicked.count, 0)
        mouseRelease(item, 20 + data.dx, 20)
    }

    function test_itemBadgeAndSize_data() {
        return [
            { tag: "gauge", icon: "gauge", badge: "GA" },
            { tag: "multiGraph", icon: "multiGraph", badge: "MU" },
            { tag: "boolGrid", icon: "boolGrid", badge: "BO" },
            { tag: "empty", icon: "", badge: "??" }
        ]
    }

    function test_itemBadgeAndSize(data) {
        const item = createTemporaryObject(itemComponent, testCase, { widgetIcon: data.icon })
        compare(findChild(item, "badgeText").text, data.badge)
        compare(findChild(item, "sizeText").text, "10\u00d76")
        compare(findChild(item, "sizeLabel").text, "10\u00d76")
        compare(item.implicitHeight, 72)
    }

    function makePanel() {
        return createTemporaryObject(panelHostComponent, testCase).panel
    }

    function test_libraryPanelListsTheCatalogue() {
        const panel = makePanel()
        const list = findChild(panel, "libraryList")
        compare(list.count, 9)
        compare(list.model.get(0).name, "Gauge")
        compare(list.model.get(8).name, "Vertical Tape")
        compare(panel.implicitWidth, 300)
        compare(list.contentHeight, 664)
        const widths = []
        for (let i = 0; i < 6; ++i)
            widths.push(list.itemAtIndex(i).width)
        verify(widths.every(w => w === list.width))
    }

    function test_libraryPanelPassesTheDragOn() {
        const panel = makePanel()
        const started = spy(panel, "widgetDragStarted")
        const moved = spy(panel, "widgetDragMoved")
        const ended = spy(panel, "widgetDragEnded")
        const entry = findChild(panel, "libraryItem_multiGraph")
        verify(entry)
        mouseClick(entry, 30, 30)
        compare(started.count, 0)
        mousePress(entry, 30, 30)
        mouseMove(entry, 60, 30)
        const scene = entry.mapToItem(null, 60, 30)
        compare(Array.from(started.signalArguments[0]), ["multiGraph", 10, 6, scene.x, scene.y])
        mouseMove(entry, 70, 30)
        mouseMove(entry, 80, 30)
        mouseRelease(entry, 80, 30)
        compare(moved.count, 2)
        compare(ended.count, 1)
    }

    function makeSignalList(interfaces) {
        const model = createTemporaryObject(signalsModelComponent, testCase)
        model.updateInterfaces(interfaces)
        return createTemporaryObject(signalListComponent, testCase, { model: model })
    }

    function rowNames(list, groupName) {
        const group = findChild(list, "group_" + groupName)
        return group.visible ? group.rows.map(r => r.name) : []
    }

    function test_signalListWithoutInterfaces() {
        const list = makeSignalList({})
        verify(findChild(list, "emptyNotice").visible)
        verify(!findChild(list, "searchField").visible)
        const notice = findChild(list, "emptyNotice")
        const texts = []
        for (let i = 0; i < notice.children.length; ++i)
            texts.push(notice.children[i].text)
        verify(texts.indexOf("No Active Connections") >= 0)
        verify(texts.indexOf("Navigate to Sessions page to create and manage connections") >= 0)
    }

    // However narrow the panel, the notice's texts wrap inside it, none cut at its edges.
    function test_signalListNoticeFitsThePanel_data() {
        return [120, 160, 190, 260].map(w => ({ tag: w + " px", width: w }))
    }

    function test_signalListNoticeFitsThePanel(data) {
        const list = makeSignalList({})
        list.width = data.width
        const notice = findChild(list, "emptyNotice")
        verify(Waits.windowPolished(list), "the panel laid out")
        for (let i = 0; i < notice.children.length; ++i) {
            const text = notice.children[i]
            if (text.text === undefined || !text.visible)
                continue
            verify(!text.truncated, text.text)
            const left = text.mapToItem(list, 0, 0).x + (text.width - text.contentWidth) / 2
            verify(left >= -0.5 && left + text.contentWidth <= list.width + 0.5,
                   "\"" + text.text + "\" runs out of the " + data.width + " px panel: " + left + " + " + text.contentWidth)
        }
    }

    function demoAndPress() {
        return makeSignalList({
            "Demo": [{ name: "b", unit: "V" }, { name: "B" }, { name: "a" }],
            "Press": [{ name: "Demolish" }, { name: "flow" }, { name: "xDEMx" }]
        })
    }

    function test_signalListSortsAndSearches() {
        const list = demoAndPress()
        verify(findChild(list, "searchField").visible)
        compare(rowNames(list, "Demo"), ["B", "a", "b"])
        findChild(list, "searchField").text = "dem"
        compare(rowNames(list, "Demo"), ["B", "a", "b"])
        compare(rowNames(list, "Press"), ["Demolish", "xDEMx"])
        findChild(list, "searchField").text = "zzz"
        verify(!findChild(list, "group_Demo").visible)
        verify(!findChild(list, "emptyNotice").visible)
    }

    function test_signalListCollapseDuringSearch() {
        const list = demoAndPress()
        const field = findChild(list, "searchField")
        list._toggleGroup("Demo")
        verify(!findChild(list, "group_Demo").expanded)
        field.text = "d"
        verify(findChild(list, "group_Demo").expanded)
        list._toggleGroup("Demo")
        verify(!findChild(list, "group_Demo").expanded)
        field.text = "de"
        verify(findChild(list, "group_Demo").expanded)
        field.text = ""
        verify(!findChild(list, "group_Demo").expanded)
        verify(findChild(list, "group_Press").expanded)
    }

    function test_signalListReportsTheRowIndex() {
        const list = demoAndPress()
        const started = spy(list, "dragStarted")
        findChild(list, "searchField").text = "a"
        compare(rowNames(list, "Demo"), ["a"])
        const row = findChild(list, "signalRow_a")
        verify(row)
        mousePress(row, 10, 5)
        mouseMove(row, 40, 5)
        mouseRelease(row, 40, 5)
        compare(started.count, 1)
        compare(Array.from(started.signalArguments[0])[1], "Demo")
        compare(Array.from(started.signalArguments[0])[2], 2)
        compare(Array.from(started.signalArguments[0])[0].name, "a")
    }

    function makeView() {
        const host = createTemporaryObject(viewHostComponent, testCase)
        const view = host.view
        const library = findChild(view, "collapsibleLibraryPanel")
        tryCompare(library, "width", 0)
        return { view: view, state: host.state, library: library, pullTab: findChild(view, "pullTab"),
                 canvas: findChild(view, "canvas") }
    }

    function test_viewStartsWithSignalsOpenAndLibraryClosed() {
        const t = makeView()
        verify(t.state.signalPanelExpanded)
        verify(!t.state.libraryPanelExpanded)
        verify(!t.library.expanded)
        verify(!t.pullTab.visible)
        compare(findChild(t.view, "pullTabBlockTimer").interval, 350)
        tryCompare(t.pullTab, "visible", true)
    }

    function test_pullTabOpensOnHoverAlone() {
        const t = makeView()
        tryCompare(t.pullTab, "visible", true)
        mouseMove(t.pullTab, t.pullTab.width / 2, t.pullTab.height / 2)
        tryCompare(t.library, "expanded", true)
        verify(t.state.libraryPanelExpanded)
        verify(!t.pullTab.visible)
        mouseMove(t.view, 600, 400)
        t.library.collapse()
        verify(!t.pullTab.visible)
        tryCompare(t.pullTab, "visible", true)
    }

    function test_libraryCollapsesWhenAwayFiveSeconds() {
        const t = makeView()
        t.library.expand()
        tryCompare(t.library, "width", 300)
        const area = findChild(t.view, "libraryMouseArea")
        mouseMove(area, 100, 100)
        mouseMove(area, 110, 110)
        tryCompare(area, "pointerInside", true)
        verify(!findChild(t.view, "awayTimer").running)
        mouseMove(t.view, 600, 400)
        tryCompare(area, "pointerInside", false)
        const away = findChild(t.view, "awayTimer")
        compare(away.interval, 5000)
        verify(away.running)
        verify(t.library.expanded)
        tryCompare(t.library, "expanded", false, 8000)
    }

    // The countdown of a pointer that left ends with the panel, and a panel that collapses under
    // the pointer (as at the start of a widget drag) starts none: reopened, the panel stays open.
    function test_reopenedLibraryOutlivesAnEarlierAway_data() {
        return [
            { tag: "pointer left, then the panel collapsed", leaveFirst: true },
            { tag: "the panel collapsed under the pointer", leaveFirst: false }
        ]
    }

    function test_reopenedLibraryOutlivesAnEarlierAway(data) {
        const t = makeView()
        t.library.expand()
        tryCompare(t.library, "width", 300)
        const area = findChild(t.view, "libraryMouseArea")
        mouseMove(area, 100, 100)
        mouseMove(area, 110, 110)
        tryCompare(area, "pointerInside", true)
        const away = findChild(t.view, "awayTimer")
        if (data.leaveFirst) {
            mouseMove(t.view, 600, 400)
            tryCompare(area, "pointerInside", false)
            verify(away.running)
        }
        t.library.collapse()
        tryCompare(t.library, "width", 0)
        tryCompare(area, "pointerInside", false)
        verify(!away.running)
        mouseMove(t.view, 600, 400)
        t.library.expand()
        tryCompare(t.library, "width", 300)
        verify(!away.running)
        verify(t.library.expanded)
    }

    function test_widgetDragCollapsesTheLibrary() {
        const t = makeView()
        t.library.expand()
        const libraryPanel = findChild(t.view, "libraryPanel")
        const dropped = spy(t.view, "widgetDropped")
        const p = t.view.mapToItem(null, 700, 400)
        libraryPanel.widgetDragStarted("gauge", 6, 4, p.x, p.y)
        verify(!t.library.expanded)
        verify(t.library.keepContentAlive)
        const ghost = findChild(t.view, "dragGhost")
        verify(ghost.visible)
        compare(ghost.width, 6 * t.canvas.cellWidth - 8)
        compare(ghost.height, 4 * t.canvas.cellHeight - 8)
        compare(ghost.x + ghost.width / 2, 700)
        libraryPanel.widgetDragMoved(p.x + 10, p.y)
        libraryPanel.widgetDragEnded()
        compare(dropped.count, 1)
        compare(Array.from(dropped.signalArguments[0])[0], "gauge")
        verify(!ghost.visible)
        verify(!t.library.keepContentAlive)
        verify(!t.library.expanded)
    }

    function test_widgetGhostOfFiftyPixelCells() {
        const t = makeView()
        t.view.width += 1248 - t.canvas.width
        t.view.height += 1248 - t.canvas.height
        tryCompare(t.canvas, "width", 1248)
        tryCompare(t.canvas, "height", 1248)
        compare(t.canvas.cellWidth, 50)
        compare(t.canvas.cellHeight, 50)
        const p = t.view.mapToItem(null, 400, 300)
        findChild(t.view, "libraryPanel").widgetDragStarted("gauge", 6, 4, p.x, p.y)
        const ghost = findChild(t.view, "dragGhost")
        compare([ghost.width, ghost.height], [292, 192])
        findChild(t.view, "libraryPanel").widgetDragEnded()
    }

    function test_signalGhostShowsAcceptance() {
        const t = makeView()
        const list = findChild(t.view, "signalListView")
        const ghost = findChild(t.view, "signalDragGhost")
        const p = t.view.mapToItem(null, 700, 400)
        list.dragStarted({ name: "MotorTemp", valueKind: 1 }, "Demo", 0, p.x, p.y)
        verify(ghost.visible)
        compare(findChild(t.view, "signalDragLabel").text, "Demo.MotorTemp")
        tryCompare(ghost, "opacity", 0.3)
        compare(ghost.border.color, Qt.color(TmUtils.Colors.error))
        t.canvas.signalDragEntered()
        tryCompare(ghost, "opacity", 0.5)
        tryCompare(ghost, "color", Qt.color(TmUtils.Colors.accent))
        t.canvas.signalDragExited()
        tryCompare(ghost, "opacity", 0.3)
        t.canvas.signalDragEntered()
        list.dragEnded()
        verify(!t.view.signalDragOverWidget)
        verify(!ghost.visible)
        compare(findChild(t.view, "signalDragProxy").signal, null)
    }

    function test_zenModeLeavesOnlyTheCanvas() {
        const t = makeView()
        t.library.expand()
        const signals = findChild(t.view, "collapsibleSignalPanel")
        const toolbar = findChild(t.view, "dashboardToolbar")
        TmUtils.WindowContext.enterZen()
        verify(!signals.visible && !toolbar.visible && !t.library.visible && !t.pullTab.visible)
        tryCompare(t.canvas, "width", t.view.width)
        TmUtils.WindowContext.exitZen()
        verify(signals.visible && toolbar.visible && t.library.visible)
        verify(signals.expanded && t.library.expanded)
    }
}
