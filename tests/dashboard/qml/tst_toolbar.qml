import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import apps.dashboard
import imports.utils 1.0 as TmUtils

TestCase {
    id: testCase
    name: "DashboardToolbar"
    width: 1000
    height: 300
    visible: true
    when: windowShown

    Component {
        id: modelComponent
        ListModel {}
    }

    Component {
        id: tabBarComponent
        DashboardTabBar {
            width: 600
        }
    }

    // The bar made between the window's frames, as inside the dashboard page.
    Component {
        id: asyncTabBarComponent
        Loader {
            id: asyncLoader
            property var model
            property int activeId: -1
            asynchronous: true
            sourceComponent: DashboardTabBar {
                width: 600
                dashboardsModel: asyncLoader.model
                activeDashboardId: asyncLoader.activeId
            }
        }
    }

    Component {
        id: toolbarHostComponent
        Item {
            property alias state: hostState
            property alias toolbar: hostToolbar

            DashboardLayoutState {
                id: hostState
                currentDashboardId: 10
                dashboardsModel: ListModel {
                    Component.onCompleted: {
                        append({ id: 10, name: "D1" })
                        append({ id: 11, name: "D2" })
                    }
                }
            }

            DashboardToolbar {
                id: hostToolbar
                width: 1000
                layoutState: hostState
                activeSessionName: "Default"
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

    function dashboards(count) {
        const model = createTemporaryObject(modelComponent, testCase)
        for (let i = 0; i < count; ++i)
            model.append({ id: 10 + i, name: "D" + (i + 1) })
        return model
    }

    function makeTabBar(count, activeId) {
        return createTemporaryObject(tabBarComponent, testCase, { dashboardsModel: dashboards(count), activeDashboardId: activeId,
                                                                  sessionId: 7 })
    }

    function tab(bar, index) {
        return findChild(bar, "dashboardTab_" + index)
    }

    function test_crossOnlyOnTheCurrentTabOfSeveral_data() {
        return [
            { tag: "one", count: 1, active: 10, crosses: [false] },
            { tag: "three, second active", count: 3, active: 11, crosses: [false, true, false] }
        ]
    }

    function test_crossOnlyOnTheCurrentTabOfSeveral(data) {
        const bar = makeTabBar(data.count, data.active)
        const crosses = []
        for (let i = 0; i < data.count; ++i)
            crosses.push(tab(bar, i).showRemoveButton)
        compare(crosses, data.crosses)
        verify(findChild(bar, "renameBtn").visible)

        const deleted = spy(bar, "deleteRequested")
        tab(bar, data.count - 1).removeRequested()
        compare(Array.from(deleted.signalArguments[0]), [10 + data.count - 1])
    }

    // Made between the window's frames, the tabs come after the model and the active dashboard, last
    // first: the active dashboard's tab is the current one once they are all there.
    function test_activeTabOfTabsMadeLater_data() {
        return [
            { tag: "last of eleven", count: 11, active: 20, index: 10 },
            { tag: "second of two", count: 2, active: 11, index: 1 },
            { tag: "first of three", count: 3, active: 10, index: 0 }
        ]
    }

    function test_activeTabOfTabsMadeLater(data) {
        const loader = createTemporaryObject(asyncTabBarComponent, testCase,
                                             { model: dashboards(data.count), activeId: data.active })
        tryCompare(loader, "status", Loader.Ready, 30000)
        const tabBar = findChild(loader.item, "tabBar")
        tryCompare(tabBar, "count", data.count)
        tryCompare(tabBar, "currentIndex", data.index)
        verify(tab(loader.item, data.index).checked)
        compare(tab(loader.item, data.index).showRemoveButton, data.count > 1)
    }

    function test_noDashboards() {
        const bar = makeTabBar(0, -1)
        verify(!findChild(bar, "renameBtn").visible)
        verify(findChild(bar, "addBtn").visible)
    }

    function test_tabWidths_data() {
        return [
            { tag: "four in 600 px", count: 4, width: 150 },
            { tag: "ten", count: 10, width: 100 }
        ]
    }

    function test_tabWidths(data) {
        const bar = makeTabBar(data.count, 10)
        const tabBar = findChild(bar, "tabBar")
        bar.width += 600 - tabBar.width
        tryCompare(tabBar, "width", 600)
        compare(tab(bar, 0).width, data.width)
        compare(tab(bar, data.count - 1).width, data.width)
    }

    function test_switchingFollowsTheHost() {
        const bar = makeTabBar(3, 10)
        const switched = spy(bar, "switchRequested")
        tryVerify(() => tab(bar, 2).x > tab(bar, 1).x)
        mouseClick(tab(bar, 2))
        compare(Array.from(switched.signalArguments[0]), [12])
        bar.activeDashboardId = 11
        compare(findChild(bar, "tabBar").currentIndex, 1)
        verify(tab(bar, 1).showRemoveButton)
    }

    function test_addAcceptsReturnOnly_data() {
        return [
            { tag: "Return", key: Qt.Key_Return, text: "  Pumps  ", emitted: [7, "Pumps"] },
            { tag: "keypad Enter", key: Qt.Key_Enter, text: "Pumps", emitted: null },
            { tag: "blank", key: Qt.Key_Return, text: "   ", emitted: null }
        ]
    }

    function test_addAcceptsReturnOnly(data) {
        const bar = makeTabBar(1, 10)
        const created = spy(bar, "createRequested")
        mouseClick(findChild(bar, "addBtn"))
        verify(bar.addMode)
        const field = findChild(bar, "addNameField")
        field.forceActiveFocus()
        field.text = data.text
        keyClick(data.key)
        if (data.emitted) {
            compare(Array.from(created.signalArguments[0]), data.emitted)
            verify(!bar.addMode)
            compare(field.text, "")
        } else {
            compare(created.count, 0)
            verify(bar.addMode)
            keyClick(Qt.Key_Escape)
            verify(!bar.addMode)
            compare(field.text, "")
        }
    }

    function test_renameStartsFromTheActiveName() {
        const bar = makeTabBar(2, 11)
        const renamed = spy(bar, "renameRequested")
        mouseClick(findChild(bar, "renameBtn"))
        verify(bar.renameMode)
        const field = findChild(bar, "renameField")
        compare(field.text, "D2")
        verify(!findChild(bar, "tabBar").parent.visible)
        keyClick(Qt.Key_Return)
        compare(Array.from(renamed.signalArguments[0]), [11, "D2"])
        verify(!bar.renameMode)

        mouseClick(findChild(bar, "renameBtn"))
        field.text = "Other"
        keyClick(Qt.Key_Escape)
        compare(renamed.count, 1)
        mouseClick(findChild(bar, "renameBtn"))
        compare(field.text, "D2")
    }

    // A name field that stays open while another session or dashboard comes to show accepts for the
    // one it was opened on.
    function test_aNameFieldAcceptsForWhatItWasOpenedOn_data() {
        return [
            { tag: "rename, another dashboard", opener: "renameBtn", field: "renameField", signal: "renameRequested",
              change: bar => bar.activeDashboardId = 10, emitted: [11, "Pumps"] },
            { tag: "new dashboard, another session", opener: "addBtn", field: "addNameField", signal: "createRequested",
              change: bar => bar.sessionId = 8, emitted: [7, "Pumps"] }
        ]
    }

    function test_aNameFieldAcceptsForWhatItWasOpenedOn(data) {
        const bar = makeTabBar(2, 11)
        const accepted = spy(bar, data.signal)
        mouseClick(findChild(bar, data.opener))
        const field = findChild(bar, data.field)
        tryVerify(() => field.activeFocus)
        field.text = "Pumps"
        data.change(bar)
        verify(field.visible)
        keyClick(Qt.Key_Return)
        compare(accepted.count, 1)
        compare(Array.from(accepted.signalArguments[0]), data.emitted)
    }

    function makeToolbar() {
        const host = createTemporaryObject(toolbarHostComponent, testCase)
        return { state: host.state, toolbar: host.toolbar }
    }

    function test_buttonsAndTheirTooltips_data() {
        return [
            { tag: "signals panel", button: "openSignalPanelButton", tip: "Open signals panel", signal: "requestSignalPanelOpen" },
            { tag: "widget panel", button: "closeLibraryPanelButton", tip: "Close widget panel", signal: "requestLibraryPanelClose", libraryOpen: true },
            { tag: "raw console", button: "viewRawConsoleButton", tip: "View raw data console", signal: "viewRawConsoleRequested" },
            { tag: "background", button: "backgroundButton", tip: "Dashboard background", signal: "" },
            { tag: "edit mode", button: "editModeButton", tip: "Edit dashboard canvas", signal: "editModeToggled" }
        ]
    }

    function test_buttonsAndTheirTooltips(data) {
        const t = makeToolbar()
        t.state.libraryPanelExpanded = !!data.libraryOpen
        const button = findChild(t.toolbar, data.button)
        verify(button.visible)
        compare(button.tooltipText, data.tip)
        if (data.signal.length > 0) {
            const s = spy(t.toolbar, data.signal)
            mouseClick(button)
            compare(s.count, 1)
        }
    }

    function test_panelButtonsFollowTheState() {
        const t = makeToolbar()
        verify(findChild(t.toolbar, "openSignalPanelButton").visible)
        verify(!findChild(t.toolbar, "closeSignalPanelButton").visible)
        t.state.signalPanelExpanded = true
        verify(!findChild(t.toolbar, "openSignalPanelButton").visible)
        verify(findChild(t.toolbar, "closeSignalPanelButton").visible)
        compare(findChild(t.toolbar, "sessionNameLabel").text, "Default")
    }

    function test_resetDisabledOnlyInTheDefaultState_data() {
        return [
            { tag: "default", mode: "color", color: "", enabled: false },
            { tag: "colour chosen", mode: "color", color: "#ff0000", enabled: true },
            { tag: "image", mode: "image", color: "", enabled: true }
        ]
    }

    function test_resetDisabledOnlyInTheDefaultState(data) {
        const t = makeToolbar()
        t.state.backgroundMode = data.mode
        t.state.backgroundColor = data.color
        compare(findChild(t.toolbar, "backgroundResetItem").enabled, data.enabled)
    }

    function test_imageDialogStartsInThePicturesFolder() {
        const t = makeToolbar()
        const dialog = findChild(t.toolbar, "imageDialog")
        verify(dialog.currentFolder.toString().length > 0)
        t.state.backgroundImage = "file:///home/u/pictures/plant.png"
        compare(dialog.currentFolder.toString(), "file:///home/u/pictures")
    }

    // "Background color…" opens the program's own colour dialog on the colour in use, dimming the
    // window; a colour typed there and confirmed is handed on.
    function test_backgroundColourPickedInTheProgramsDialog() {
        const t = makeToolbar()
        const selected = spy(t.toolbar, "backgroundColorSelected")
        t.state.backgroundColor = "#203040"
        findChild(t.toolbar, "backgroundColorItem").triggered()
        const dialog = findChild(t.toolbar, "colorDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.Material.accent, TmUtils.Colors.accent)
        verify(dialog.modal && dialog.dim)
        compare(dialog.background.color, "#262626")
        const dim = Array.from(dialog.parent.children).find(item => item.visible && item.color !== undefined
                                                            && Qt.colorEqual(item.color, TmUtils.Colors.dialogDim))
        verify(dim !== undefined, "the window behind is dimmed")

        const hex = findChild(dialog.contentItem, "colorDialogHexField")
        compare(hex.text, "#203040")
        hex.forceActiveFocus()
        hex.selectAll()
        for (const c of "#1e88e5")
            keyClick(c)
        keyClick(Qt.Key_Return)
        verify(dialog.visible, "Return takes the typed colour without closing")
        verify(Qt.colorEqual(findChild(dialog.contentItem, "colorDialogPreview").color, "#1e88e5"))
        compare(selected.count, 0)
        dialog.accept()
        compare(selected.count, 1)
        verify(Qt.colorEqual(selected.signalArguments[0][0], "#1e88e5"))
        tryCompare(dialog, "visible", false)
    }

    // The image chooser is the program's themed one: its accent, not the style's pink, and the
    // window behind it dimmed while it is open.
    function test_imageDialogIsThemed() {
        const t = makeToolbar()
        const dialog = findChild(t.toolbar, "imageDialog")
        verify(!Qt.colorEqual(dialog.Material.accent, "#e91e63"))
        compare(dialog.Material.accent, TmUtils.Colors.accent)
        verify(!dialog.selectFolder)
        dialog.open()
        tryCompare(dialog, "opened", true)
        verify(dialog.modal && dialog.dim)
        const dim = Array.from(dialog.parent.children).find(item => item.visible && item.color !== undefined
                                                            && Qt.colorEqual(item.color, TmUtils.Colors.dialogDim))
        verify(dim !== undefined, "the window behind is dimmed")
        dialog.reject()
        tryCompare(dialog, "visible", false)
    }
}
