import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import TestSupport
import imports.utils 1.0
import apps.settings
import SettingsTest

// The Updates, Appearance and Dashboard pages on their real stores, and the preview pages.
Item {
    id: host

    width: 1100
    height: 900

    Component {
        id: updatesComponent
        UpdatesSettingsView { anchors.fill: parent }
    }
    Component {
        id: appearanceComponent
        AppearanceSettingsView { anchors.fill: parent }
    }
    Component {
        id: dashboardComponent
        DashboardSettingsView { anchors.fill: parent }
    }
    Component {
        id: comDefaultsComponent
        ComDefaultsSettingsView { anchors.fill: parent }
    }
    Component {
        id: generalComponent
        GeneralSettingsView { anchors.fill: parent }
    }
    Component {
        id: loggingComponent
        LoggingSettingsView { anchors.fill: parent }
    }
    Component {
        id: sampleComponent
        SamplePluginSettingsView { anchors.fill: parent }
    }

    // What the main window does with a stored accent.
    Connections {
        id: accentHook
        target: SettingsFixture.appearanceSettings()
        function onAccentKeyChanged() {
            ThemeManager.setAccentByKey(target.accentKey)
        }
    }

    TestCase {
        name: "SettingsPages"
        when: windowShown

        function test_updatesCheckNow() {
            const store = SettingsFixture.newUpdateManager("1.2.0")
            const page = createTemporaryObject(updatesComponent, host, { store: store })
            const status = findChild(page, "statusRow")
            const check = findChild(page, "checkButton")
            const download = findChild(page, "downloadButton")
            compare(status.description, "Not checked yet.")
            verify(!download.visible)
            compare(check.text, "Check now")
            mouseClick(check)
            compare(check.text, "Checking…")
            verify(!check.enabled)
            tryCompare(status, "description", "Tandemix 1.2.0 is available.")
            verify(download.visible)
            compare(check.text, "Check now")
            verify(check.enabled)
            verify(SettingsFixture.lastRequestTarget().endsWith("channel=stable"))

            const requests = SettingsFixture.requestCount()
            mouseClick(findChild(page, "betaSwitch"))
            verify(store.includePrereleases)
            compare(SettingsFixture.requestCount(), requests)
            compare(store.checking, false)
            // The test service answers for the stable channel only.
            ignoreWarning("UpdateManager: rejected update feed, outcome 4")
            store.checkNow()
            tryVerify(() => SettingsFixture.requestCount() === requests + 1)
            verify(SettingsFixture.lastRequestTarget().endsWith("channel=beta"))
            tryVerify(() => !store.checking)
        }

        function test_appearanceSwatches() {
            const store = SettingsFixture.appearanceSettings()
            const page = createTemporaryObject(appearanceComponent, host, { store: store })
            const repeater = findChild(page, "swatchRepeater")
            compare(repeater.count, 8)
            const colours = []
            for (let i = 0; i < 8; ++i)
                colours.push(String(repeater.itemAt(i).color).toUpperCase())
            compare(colours, ["#00BCD4", "#3F51B5", "#009688", "#4CAF50", "#FFC107", "#FF9800", "#F44336", "#9C27B0"])
            mouseClick(repeater.itemAt(3))
            compare(store.accentKey, "green")
            for (let i = 0; i < 8; ++i)
                compare(repeater.itemAt(i).border.width, i === 3 ? 2 : 0)
            compare(findChild(page, "presetRow").description, "Current: Green")
            store.accentKey = "cyan"
        }

        function test_dashboardColours() {
            const store = SettingsFixture.dashboardSettings()
            store.resetAllGraphColors()
            const page = createTemporaryObject(dashboardComponent, host, { store: store })
            // The swatches are made anew whenever the palette changes.
            const palette = findChild(page, "paletteRepeater")
            const swatches = () => {
                const found = []
                for (let i = 0; i < palette.count; ++i)
                    found.push(palette.itemAt(i).children[0])
                return found
            }
            compare(swatches().length, 6)
            const dialog = findChild(page, "colorDialog")

            mouseClick(swatches()[2])
            tryVerify(() => dialog.visible)
            compare(dialog.title, "Pick slot 3 color")
            compare(String(dialog.selectedColor).toLowerCase(), store.graphColors[2].toLowerCase())
            dialog.selectedColor = "#123456"
            dialog.accept()
            compare(store.graphColors[2], "#123456")
            tryCompare(dialog, "visible", false)

            store.setGraphColor(4, "#abcdef")
            compare(store.graphColors[4], "#abcdef")
            // Wait until the new swatches are laid out side by side.
            tryVerify(() => swatches()[4].mapToItem(page, 0, 0).x > swatches()[3].mapToItem(page, 0, 0).x)
            const fifth = swatches()[4]
            mouseClick(fifth, fifth.width / 2, fifth.height / 2, Qt.RightButton)
            const menu = findChild(page, "slotMenu")
            tryVerify(() => menu.opened)
            verify(!dialog.visible)
            compare(page._activeSlot, 4)
            compare(menu.itemAt(0).text, "Reset to default color")
            mouseClick(menu.itemAt(0))
            compare(store.graphColors[4].toLowerCase(), "#45b7d1")
            tryVerify(() => !menu.visible)

            mouseClick(findChild(page, "resetAllButton"))
            compare(store.graphColors[2].toLowerCase(), "#ff6b6b")
        }

        // A swatch opens the program's own colour dialog on the dialog panel over the dimmed window;
        // the shade field, a theme colour and typed text each pick, OK stores the last pick and
        // Cancel stores nothing.
        function test_paletteColourPickedInTheProgramsDialog() {
            const store = SettingsFixture.dashboardSettings()
            store.resetAllGraphColors()
            const page = createTemporaryObject(dashboardComponent, host, { store: store })
            const palette = findChild(page, "paletteRepeater")
            const dialog = findChild(page, "colorDialog")
            const original = store.graphColors[1].toLowerCase()
            mouseClick(palette.itemAt(1).children[0])
            tryCompare(dialog, "opened", true)
            verify(dialog.modal && dialog.dim)
            compare(dialog.background.color, "#262626")
            compare(dialog.Material.accent, Colors.accent)
            const hex = findChild(dialog.contentItem, "colorDialogHexField")
            compare(hex.text, original)

            const field = findChild(dialog.contentItem, "colorDialogShadeField")
            mouseClick(field, 2, field.height - 2)
            verify(hex.text !== original, "the shade field picks")
            mouseClick(findChild(dialog.contentItem, "colorDialogPreset_" + String(Colors.accent)))
            verify(Qt.colorEqual(dialog.selectedColor, Colors.accent))
            hex.forceActiveFocus()
            hex.selectAll()
            for (const c of "zz")
                keyClick(c)
            keyClick(Qt.Key_Return)
            verify(findChild(dialog.contentItem, "colorDialogHexRefusal").visible)
            verify(Qt.colorEqual(dialog.selectedColor, Colors.accent))
            hex.selectAll()
            for (const c of "3fa")
                keyClick(c)
            keyClick(Qt.Key_Return)
            compare(hex.text, "#33ffaa")
            mouseClick(okButton(dialog))
            tryCompare(dialog, "visible", false)
            compare(store.graphColors[1], "#33ffaa")

            mouseClick(palette.itemAt(2).children[0])
            tryCompare(dialog, "opened", true)
            mouseClick(field, 2, 2)
            mouseClick(dialog.standardButton(Dialog.Cancel))
            tryCompare(dialog, "visible", false)
            compare(store.graphColors[2].toLowerCase(), "#ff6b6b")
            store.resetAllGraphColors()
        }

        // The button the user reads as OK in the dialog's button row.
        function okButton(dialog) {
            for (let i = 0; i < dialog.footer.count; ++i) {
                if (dialog.footer.itemAt(i).text === "OK")
                    return dialog.footer.itemAt(i)
            }
            return null
        }

        // OK right after typing: a colour is stored as typed, and a text that is no colour keeps
        // the dialog open, the text as typed and the reason under it, the dialog no wider than before.
        function test_okTakesTheTypedText_data() {
            return [
                { tag: "a colour", typed: "#3fa", stored: "#33ffaa" },
                { tag: "letters", typed: "zz", stored: "" },
                { tag: "seven digits", typed: "#1234567", stored: "" }
            ]
        }

        function test_okTakesTheTypedText(data) {
            const store = SettingsFixture.dashboardSettings()
            store.resetAllGraphColors()
            const page = createTemporaryObject(dashboardComponent, host, { store: store })
            const palette = findChild(page, "paletteRepeater")
            const dialog = findChild(page, "colorDialog")
            const original = store.graphColors[1].toLowerCase()
            mouseClick(palette.itemAt(1).children[0])
            tryCompare(dialog, "opened", true)
            const width = dialog.width
            const hex = findChild(dialog.contentItem, "colorDialogHexField")
            const refusal = findChild(dialog.contentItem, "colorDialogHexRefusal")
            hex.forceActiveFocus()
            hex.selectAll()
            for (const c of data.typed)
                keyClick(c)
            mouseClick(okButton(dialog))
            if (data.stored !== "") {
                tryCompare(dialog, "visible", false)
                compare(store.graphColors[1], data.stored)
                return
            }
            verify(dialog.opened, "the dialog closes on a text that is no colour")
            verify(refusal.visible, "no reason is given")
            compare(hex.text, data.typed)
            compare(store.graphColors[1].toLowerCase(), original)
            verify(Waits.windowPolished(dialog.contentItem), "the dialog laid out")
            verify(dialog.opened)
            compare(dialog.width, width)
            verify(refusal.mapToItem(dialog.contentItem, 0, 0).x + refusal.width <= dialog.contentItem.width + 0.5)
            verify(!refusal.truncated)
            mouseClick(dialog.standardButton(Dialog.Cancel))
            tryCompare(dialog, "visible", false)
            compare(store.graphColors[1].toLowerCase(), original)
        }

        function test_previewInitialValues() {
            const general = createTemporaryObject(generalComponent, host)
            verify(findChild(general, "restoreSwitch").checked)
            compare(findChild(general, "startupViewBox").currentText, "Last used")
            verify(!findChild(general, "statsSwitch").checked)
            const logging = createTemporaryObject(loggingComponent, host)
            compare(findChild(logging, "flushBox").value, 5)
            const sample = createTemporaryObject(sampleComponent, host)
            verify(findChild(sample, "pluginSwitch").checked)
            compare(findChild(sample, "rateBox").value, 100)
            compare(findChild(sample, "modeBox").currentText, "Compact")
            const com = createTemporaryObject(comDefaultsComponent, host)
            compare(findChild(com, "baudBox").currentIndex, 4)
            compare(findChild(com, "timeoutBox").value, 1000)
            verify(findChild(com, "reconnectSwitch").checked)
            compare(findChild(com, "delayBox").value, 2000)
        }

        function test_comDefaultsEdits() {
            const page = createTemporaryObject(comDefaultsComponent, host)
            const baud = findChild(page, "baudBox")
            baud.currentIndex = 0
            baud.activated(0)
            compare(MockComDefaultsStore.defaultBaudRate, 9600)
            compare(typeof MockComDefaultsStore.defaultBaudRate, "number")
            MockComDefaultsStore.setAutoReconnect(false)
            verify(!findChild(page, "delayBox").enabled)
            compare(findChild(page, "delayBox").value, 2000)
            MockComDefaultsStore.setAutoReconnect(true)
            MockComDefaultsStore.setDefaultBaudRate(115200)
        }

        function test_overlayTakesLeftClicks() {
            const page = createTemporaryObject(comDefaultsComponent, host)
            const toggle = findChild(page, "reconnectSwitch")
            verify(toggle.checked)
            mouseClick(toggle)
            verify(toggle.checked)
            verify(MockComDefaultsStore.autoReconnect)
        }
    }
}
