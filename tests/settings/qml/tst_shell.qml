import QtQuick
import QtTest
import TestSupport
import apps.settings
import SettingsTest

// The settings shell and sidebar over a registry of test pages.
Item {
    id: host

    width: 900
    height: 600

    Component {
        id: mainComponent
        Main {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "SettingsShell"
        when: windowShown

        readonly property url plainPage: Qt.resolvedUrl("pages/PlainPage.qml")

        function init() {
            SettingsFixture.clearRegistry()
        }

        function cleanupTestCase() {
            SettingsFixture.clearRegistry()
        }

        function labels(root) {
            return {
                hint: findChild(root, "hintLabel"),
                error: findChild(root, "errorLabel"),
                loader: findChild(root, "pageLoader")
            }
        }

        // The list makes its rows when it is polished, which may still be pending.
        function rowsOf(root) {
            const list = findChild(root, "sidebarList")
            verify(Waits.windowPolished(list), "the sidebar laid out")
            const rows = []
            for (let i = 0; i < list.contentItem.children.length; ++i) {
                const child = list.contentItem.children[i]
                if (child.itemTitle !== undefined)
                    rows.push(child)
            }
            return rows.sort((a, b) => a.y - b.y)
        }

        function captionsOf(root) {
            const list = findChild(root, "sidebarList")
            const captions = []
            for (let i = 0; i < list.contentItem.children.length; ++i) {
                const child = list.contentItem.children[i]
                if (child.sectionName !== undefined && child.visible)
                    captions.push(child.children[0].text)
            }
            return captions
        }

        function test_firstNonPreviewPageIsSelectedEvenWhileHidden() {
            SettingsFixture.registerPage("Core", "soon", "Soon page", plainPage, true, 1)
            SettingsFixture.registerPage("Core", "plain", "Plain page", plainPage, false, 2)
            SettingsFixture.registerPage("Modules", "mod", "Module page", plainPage, false, 1)
            const main = createTemporaryObject(mainComponent, host, { visible: false })
            const store = findChild(main, "shellStore")
            compare(store.state.selectedPageId, "plain")
            main.visible = true
            tryVerify(() => labels(main).loader.status === Loader.Ready)
            compare(labels(main).loader.item.objectName, "plainPage")
            compare(captionsOf(main).sort(), ["CORE", "MODULES"])
            const rows = rowsOf(main)
            compare(rows.map(r => r.itemTitle), ["Soon page", "Plain page", "Module page"])
            verify(findChild(rows[0], "previewBadge").visible)
            compare(findChild(rows[0], "previewBadge").children[0].text, "Soon")
            verify(!findChild(rows[1], "previewBadge").visible)
            verify(rows[1].selected)
            verify(!rows[0].selected)
        }

        function test_lateRegistrationSelectsTheFirstPage() {
            const main = createTemporaryObject(mainComponent, host)
            const store = findChild(main, "shellStore")
            const l = labels(main)
            compare(store.state.selectedPageId, "")
            verify(l.hint.visible)
            compare(l.hint.text, "Select a settings page")
            verify(!l.error.visible)
            SettingsFixture.registerPage("Core", "late", "Late preview", plainPage, true, 5)
            compare(store.state.selectedPageId, "late")
            SettingsFixture.registerPage("Core", "later", "Later", plainPage, false, 1)
            compare(store.state.selectedPageId, "late")
            tryVerify(() => l.loader.status === Loader.Ready)
            verify(!l.hint.visible && !l.error.visible)
        }

        function test_reactivatingTheSelectedRowDoesNotReload() {
            SettingsFixture.registerPage("Core", "one", "One", plainPage, false, 1)
            SettingsFixture.registerPage("Core", "two", "Two", plainPage, false, 2)
            const main = createTemporaryObject(mainComponent, host)
            const l = labels(main)
            tryVerify(() => l.loader.status === Loader.Ready)
            const page = l.loader.item
            mouseClick(rowsOf(main)[0])
            compare(l.loader.item, page)
            mouseClick(rowsOf(main)[1])
            compare(findChild(main, "shellStore").state.selectedPageId, "two")
            tryVerify(() => l.loader.status === Loader.Ready && l.loader.item !== page)
        }

        function test_unregisteringTheSelectedPageSelectsTheFirst() {
            SettingsFixture.registerPage("Core", "a", "A", plainPage, false, 1)
            SettingsFixture.registerPage("Core", "b", "B", plainPage, false, 2)
            SettingsFixture.registerPage("Core", "c", "C", plainPage, false, 3)
            const main = createTemporaryObject(mainComponent, host)
            const store = findChild(main, "shellStore")
            store.selectPage("c")
            SettingsFixture.unregisterPage("b")
            compare(store.state.selectedPageId, "c")
            SettingsFixture.unregisterPage("c")
            compare(store.state.selectedPageId, "a")
            tryVerify(() => labels(main).loader.status === Loader.Ready)
        }

        function test_loadingAndFailureTextsNeverShowTogether() {
            ignoreWarning(/NoSuchPage/)
            SettingsFixture.registerPage("Core", "good", "Good", plainPage, false, 1)
            SettingsFixture.registerPage("Core", "broken", "Broken", Qt.resolvedUrl("pages/NoSuchPage.qml"), false, 2)
            const main = createTemporaryObject(mainComponent, host)
            const l = labels(main)
            const seen = []
            const watch = () => seen.push([l.hint.visible && l.hint.text === "Loading…", l.hint.visible, l.error.visible])
            l.loader.statusChanged.connect(watch)
            findChild(main, "shellStore").selectPage("broken")
            tryVerify(() => l.loader.status === Loader.Error)
            verify(l.error.visible)
            compare(l.error.text, "Failed to load settings page")
            verify(!l.hint.visible)
            for (const state of seen)
                verify(!(state[1] && state[2]), "hint and error shown together")
        }

        function test_sidebarRowLooks() {
            SettingsFixture.registerPage("Core", "one", "One", plainPage, false, 1)
            const main = createTemporaryObject(mainComponent, host)
            const row = rowsOf(main)[0]
            tryCompare(row, "color", "#383838")
            verify(findChild(row, "titleLabel").font.bold)
        }
    }
}
