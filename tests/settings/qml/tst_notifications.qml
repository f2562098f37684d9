import QtQuick
import QtTest
import apps.settings
import SettingsTest

// The Notifications page and its target editors on a real status reporter that talks to a
// recording server on 127.0.0.1.
Item {
    id: host

    width: 1100
    height: 2400

    Component {
        id: pageComponent
        NotificationsSettingsView {
            anchors.fill: parent
        }
    }

    Component {
        id: shellComponent
        Main {
            anchors.fill: parent
        }
    }

    TestCase {
        name: "NotificationsPage"
        when: windowShown

        property var store
        property var page

        function init() {
            SettingsFixture.setServerStatus(204)
            store = SettingsFixture.newReporter()
            page = createTemporaryObject(pageComponent, host, { store: store })
        }

        function editor(row) {
            const repeater = findChild(page, "targetRepeater")
            return repeater.itemAt(row === undefined ? 0 : row)
        }

        function addTarget(presetName) {
            const button = findChild(page, "addTargetButton")
            mouseClick(button)
            const menu = findChild(page, "addTargetMenu")
            tryVerify(() => menu.opened)
            let item = null
            for (let i = 0; i < menu.count; ++i) {
                if (menu.itemAt(i).text === presetName)
                    item = menu.itemAt(i)
            }
            verify(item, presetName)
            mouseClick(item)
            tryVerify(() => !menu.visible)
            return editor(store.targetCount - 1)
        }

        function menuTexts(menu) {
            const texts = []
            for (let i = 0; i < menu.count; ++i)
                texts.push(menu.itemAt(i).text)
            return texts
        }

        function typeUrl(targetEditor, text) {
            const field = findChild(targetEditor, "urlField")
            field.text = text
            field.editingFinished()
        }

        function test_stateWords() {
            const word = findChild(page, "stateWord")
            compare(word.text, "Not configured")
            compare(word.color, "#b3b3b3")
            const target = addTarget("Generic JSON")
            typeUrl(target, SettingsFixture.serverUrl("/hook"))
            compare(word.text, "Off")
            compare(word.color, "#b3b3b3")
            mouseClick(findChild(page, "masterSwitch"))
            verify(store.enabled)
            compare(word.text, "Reporting")
            compare(word.color, "#4caf50")
            SettingsFixture.setServerStatus(500)
            SettingsFixture.tickLater(store, 16)
            tryCompare(word, "text", "Failing")
            compare(word.color, "#ff9800")
        }

        // The add menu lists the presets in their own order, top to bottom, also when the settings shell
        // loads the page asynchronously and the menu's entries are made in any order.
        function test_addMenuListsThePresetsInTheirOrder() {
            SettingsFixture.clearRegistry()
            SettingsFixture.registerPage("Core", "notifications", "Notifications",
                                         SettingsFixture.viewUrl("NotificationsSettingsView.qml"), false, 0, store)
            const shell = createTemporaryObject(shellComponent, host)
            const loader = findChild(shell, "pageLoader")
            tryCompare(loader, "status", Loader.Ready)
            const names = ["Healthchecks.io", "Slack", "Discord", "Generic JSON", "Custom"]
            compare(store.presetNames(), names)
            mouseClick(findChild(loader.item, "addTargetButton"))
            const menu = findChild(loader.item, "addTargetMenu")
            tryVerify(() => menu.opened)
            compare(menuTexts(menu), names)
            for (let i = 1; i < menu.count; ++i)
                verify(menu.itemAt(i).y > menu.itemAt(i - 1).y, names[i])
            mouseClick(menu.itemAt(3))
            tryVerify(() => !menu.visible)
            compare(store.targetsModel.data(store.targetsModel.index(0, 0), 260), 3)
            SettingsFixture.clearRegistry()
        }

        // Leaving the URL field without typing is no edit: a failing target stays failing, keeps its
        // retry and is not written to the keyring again.
        function test_leavingTheUrlFieldUntouchedChangesNothing() {
            const target = addTarget("Generic JSON")
            typeUrl(target, SettingsFixture.serverUrl("/hook"))
            mouseClick(findChild(page, "masterSwitch"))
            SettingsFixture.setServerStatus(500)
            SettingsFixture.tickLater(store, 16)
            const word = findChild(page, "stateWord")
            tryCompare(word, "text", "Failing")
            const writes = SettingsFixture.keyringWrites()
            const field = findChild(target, "urlField")
            mouseClick(field)
            verify(field.activeFocus)
            mouseClick(findChild(target, "nameField"))
            verify(!field.activeFocus)
            compare(word.text, "Failing")
            verify(store.anyFailing)
            compare(SettingsFixture.keyringWrites(), writes)
        }

        // The stored URL arrives from the keyring after the page was made; leaving its field untouched
        // keeps it.
        function test_aUrlReadAfterTheEditorWasMadeIsKept() {
            const url = SettingsFixture.serverUrl("/stored")
            const slow = SettingsFixture.newReporterWithStoredUrl(url)
            const later = createTemporaryObject(pageComponent, host, { store: slow })
            const target = findChild(later, "targetRepeater").itemAt(0)
            const field = findChild(target, "urlField")
            compare(field.text, "")
            tryCompare(target, "hasUrlValue", true)
            compare(field.text, url)
            mouseClick(field)
            mouseClick(findChild(target, "nameField"))
            verify(!field.activeFocus)
            compare(slow.targetUrl(target.targetIdValue), url)
            verify(target.hasUrlValue)
        }

        function test_discordTargetAndItsInterval() {
            const target = addTarget("Discord")
            compare(target.children[0].title, "Discord")
            const box = findChild(target, "intervalBox")
            compare(box.value, 1440)
            verify(box.to >= 10080)
            box.forceActiveFocus()
            keyClick(Qt.Key_Up)
            tryCompare(box, "value", 1441)
            const model = store.targetsModel
            compare(target.intervalValue, 1441)
            const url = "https://discord.com/api/webhooks/123/SECRETTOKEN"
            typeUrl(target, url)
            compare(findChild(target, "urlField").echoMode, TextInput.Password)
            compare(target.children[0].description, "https://discord.com/…OKEN")
            verify(!findChild(target, "urlWarningLabel").visible)
        }

        function test_sendTestShowsTheResult_data() {
            return [
                { tag: "204", status: 204, text: "204 OK", color: "#4caf50" },
                { tag: "404", status: 404, text: "HTTP 404", color: "#f44336" },
            ]
        }

        function test_sendTestShowsTheResult(data) {
            SettingsFixture.setServerStatus(data.status)
            const target = addTarget("Generic JSON")
            const button = findChild(target, "sendTestButton")
            verify(!button.enabled)
            typeUrl(target, SettingsFixture.serverUrl("/hooks/KEY123"))
            verify(button.enabled)
            mouseClick(button)
            compare(button.text, "Sending…")
            verify(!button.enabled)
            const result = findChild(target, "resultLabel")
            tryVerify(() => result.visible)
            verify(/^Last \d\d:\d\d:\d\d — /.test(result.text), result.text)
            verify(result.text.endsWith(" — " + data.text), result.text)
            compare(result.color, data.color)
            compare(button.text, "Send test")
        }

        function test_urlWarnings_data() {
            const unencrypted = "This URL is not encrypted. It is the credential for this target, so anything between here and the far end can read it and post as you."
            return [
                { tag: "Slack preset, Discord URL", preset: 1, url: "https://discord.com/api/webhooks/1/x",
                  warning: "This does not look like a Slack URL — one normally starts with https://hooks.slack.com/. Sending to it anyway is fine if you know the endpoint." },
                { tag: "Slack preset, upper-case scheme", preset: 1, url: "HTTP://hooks.slack.com/services/x",
                  warning: "This does not look like a Slack URL — one normally starts with https://hooks.slack.com/. Sending to it anyway is fine if you know the endpoint." },
                { tag: "http under Healthchecks.io", preset: 0, url: "http://hc-ping.com/abc", warning: unencrypted },
                { tag: "http under Custom", preset: 4, url: "http://example.org/x", warning: unencrypted },
                { tag: "Discord canary with spaces", preset: 2, url: "  https://canary.discord.com/api/webhooks/1/x  ", warning: "" },
                { tag: "Discord app host", preset: 2, url: "https://discordapp.com/api/webhooks/1/x", warning: "" },
                { tag: "Generic JSON anything", preset: 3, url: "https://anything.example/x", warning: "" },
                { tag: "Healthchecks.io", preset: 0, url: "https://hc-ping.com/uuid", warning: "" },
            ]
        }

        function test_urlWarnings(data) {
            const target = addTarget("Custom")
            store.setTargetPreset(target.targetIdValue, data.preset)
            typeUrl(target, data.url)
            compare(findChild(target, "urlWarningLabel").text, data.warning)
            compare(store.targetUrl(target.targetIdValue), data.url.trim())
        }

        function test_headers() {
            const target = addTarget("Generic JSON")
            mouseClick(findChild(target, "advancedSwitch"))
            const key = findChild(target, "headerKeyField")
            const value = findChild(target, "headerValueField")
            compare(value.echoMode, TextInput.Password)
            value.text = "kept"
            mouseClick(findChild(target, "addHeaderButton"))
            compare(Object.keys(target.headersValue).length, 0)
            compare(value.text, "kept")
            for (const name of ["b", "B", "a"]) {
                key.text = name
                value.text = "secret-" + name
                mouseClick(findChild(target, "addHeaderButton"))
                compare(key.text, "")
                compare(value.text, "")
            }
            compare(target._headerNames, ["B", "a", "b"])
            for (const name of Object.keys(target.headersValue))
                compare(target.headersValue[name], "")
        }
    }
}
