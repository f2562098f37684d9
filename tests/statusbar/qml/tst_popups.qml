import QtQuick
import QtQuick.Controls
import QtTest
import TestSupport
import imports.popups 1.0 as TmPopups

TestCase {
    id: testCase
    name: "Popups"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component {
        id: toastsComponent
        Item {
            property alias manager: manager
            anchors.fill: parent
            TmPopups.ToastManager {
                id: manager
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                width: 480
            }
        }
    }

    Component {
        id: frameComponent
        Item {}
    }

    Component {
        id: spySpyComponent
        SignalSpy {}
    }

    function frame(w, h) {
        return createTemporaryObject(frameComponent, testCase, { width: w, height: h })
    }

    // A spy connects when its target and signal name change, so both are set after creation.
    function spy(target, signalName) {
        const result = createTemporaryObject(spySpyComponent, testCase)
        result.target = target
        result.signalName = signalName
        return result
    }

    function toastAt(manager, index) {
        return manager.itemAtIndex(index)
    }

    function test_toastTiming_data() {
        return [
            { tag: "1500", duration: 1500, total: 2000, hold: 1200 },
            { tag: "zero", duration: 0, total: 2000, hold: 1200 },
            { tag: "negative", duration: -10, total: 2000, hold: 1200 },
            { tag: "error", duration: 6000, total: 6000, hold: 5200 },
        ]
    }

    function test_toastTiming(data) {
        const manager = createTemporaryObject(toastsComponent, testCase).manager
        manager.show("Saved", data.duration, TmPopups.ToastManager.Severity.Info)
        compare(manager.model.get(0).duration, data.total)
        tryVerify(() => toastAt(manager, 0) !== null)
        const toast = toastAt(manager, 0)
        compare(toast.time, data.total)
        compare(findChild(toast, "toastHold").duration, data.hold)
    }

    function test_toastLook_data() {
        return [
            { tag: "info", severity: 0, color: "#444444", icon: "info.svg" },
            { tag: "success", severity: 1, color: "#2d7d2d", icon: "check_circle.svg" },
            { tag: "warning", severity: 2, color: "#d97706", icon: "warning.svg" },
            { tag: "error", severity: 3, color: "#b91c1c", icon: "error.svg" },
            { tag: "unknown", severity: 7, color: "#444444", icon: "info.svg" },
        ]
    }

    function test_toastLook(data) {
        const manager = createTemporaryObject(toastsComponent, testCase).manager
        manager.show("<b>plug-in</b> said", 2000, data.severity)
        tryVerify(() => toastAt(manager, 0) !== null)
        const toast = toastAt(manager, 0)
        compare(String(toast.color), data.color)
        verify(String(findChild(toast, "toastIcon").source).endsWith(data.icon))
        const message = findChild(toast, "toastMessage")
        compare(message.text, "<b>plug-in</b> said")
        compare(message.textFormat, Text.PlainText)
        compare(toast.width, 480 - 32)
        tryCompare(toast, "opacity", 0.8)
        // The fade-in ends there: the next steps of the animation keep it.
        verify(Waits.framesShown(toast, 3))
        verify(toast.opacity <= 0.8)
    }

    // Newest lowest; a sixth drops the oldest; equal texts each go at their own end.
    function test_toastStack() {
        const manager = createTemporaryObject(toastsComponent, testCase).manager
        for (let i = 1; i <= 5; ++i)
            manager.show("toast " + i, 60000, 0)
        compare(manager.count, 5)
        manager.show("toast 6", 60000, 0)
        compare(manager.count, 5)
        const texts = []
        for (let i = 0; i < manager.model.count; ++i)
            texts.push(manager.model.get(i).text)
        compare(texts, ["toast 6", "toast 5", "toast 4", "toast 3", "toast 2"])
        // Every toast of the stack has its delegate and is shown, however many stand.
        tryVerify(() => { for (let i = 0; i < 5; ++i) if (!toastAt(manager, i) || toastAt(manager, i).opacity <= 0) return false; return true })
        verify(toastAt(manager, 0).y > toastAt(manager, 1).y)
    }

    function test_equalTextsEachGoAtTheirOwnEnd() {
        const manager = createTemporaryObject(toastsComponent, testCase).manager
        manager.show("Same", 2000, 0)
        manager.show("Same", 60000, 0)
        compare(manager.count, 2)
        tryCompare(manager, "count", 1, 10000)
        compare(manager.model.get(0).duration, 60000)
        // The other one still holds until its own end.
        verify(Waits.periodsPassed(0, 2))
        compare(manager.count, 1)
        verify(findChild(toastAt(manager, 0), "toastAnimation").running)
    }

    function test_quitDialogOnlyClosesByItsButtons() {
        const dialog = createTemporaryQmlObject("import imports.popups 1.0; AboutToQuitDialog {}", testCase)
        dialog.parent = dialog.Overlay.overlay
        const accepted = spy(dialog, "accepted")
        compare(dialog.width, 540)
        compare(dialog.height, 400)
        // The line about a running recording shows only while one runs.
        verify(!findChild(dialog.contentItem, "recordingLine").visible)
        dialog.open()
        tryCompare(dialog, "opened", true)
        keyClick(Qt.Key_Escape)
        mouseClick(testCase, 5, 5)
        // A popup that closes is no longer opened from the click on; work the click queued has run.
        verify(Waits.periodsPassed(0, 2))
        verify(dialog.opened)
        mouseClick(findChild(dialog.footer, "okButton"))
        tryCompare(dialog, "visible", false)
        compare(accepted.count, 1)
    }

    function test_changesWaitingDialog_data() {
        return [
            { tag: "held by another program", canWait: true, disconnects: false, recording: false, buttons: 3,
              question: "Quitting now loses them. Wait until the database stores them, then quit?" },
            { tag: "held, connected and recording", canWait: true, disconnects: true, recording: true, buttons: 3,
              question: "Quitting now loses them. Wait until the database stores them, then quit?",
              connections: "You have active connections, and recording is on: quitting disconnects them and stops the recording." },
            { tag: "full disk, connected", canWait: false, disconnects: true, recording: false, buttons: 2,
              question: "Quitting now loses them. To keep them, cancel, put this right and quit again.",
              connections: "You have active connections: quitting disconnects them." },
        ]
    }

    // The question about changes the database does not take names why, as plain text, and tells what
    // else the quit does; it offers a wait only where one can end, and waiting says so.
    function test_changesWaitingDialog(data) {
        const dialog = createTemporaryQmlObject("import imports.popups 1.0; ChangesWaitingDialog {}", testCase)
        dialog.parent = dialog.Overlay.overlay
        dialog.changes = ["The end of recording \"Log - 2026-01-01 10:00\""]
        dialog.reason = "The disk holding the database <b>/data</b> is full."
        dialog.canWait = data.canWait
        dialog.disconnects = data.disconnects
        dialog.recording = data.recording
        const waits = spy(dialog, "waitClicked")
        dialog.open()
        tryCompare(dialog, "opened", true)
        const reason = findChild(dialog.contentItem, "reason")
        compare(reason.text, "The disk holding the database <b>/data</b> is full.")
        compare(reason.textFormat, Text.PlainText)
        compare(findChild(dialog.contentItem, "connections").visible, data.disconnects)
        if (data.disconnects)
            compare(findChild(dialog.contentItem, "connections").text, data.connections)
        compare(findChild(dialog.contentItem, "question").text, data.question)
        compare(dialog.footer.count, data.buttons)
        if (!data.canWait) {
            verify(!dialog.waitButton.visible || dialog.waitButton.parent === null)
            // A wait that can end again is offered again.
            dialog.canWait = true
            compare(dialog.footer.count, 3)
            verify(Waits.windowPolished(dialog.footer))
        }
        mouseClick(dialog.waitButton)
        compare(waits.count, 1)
        dialog.waiting = true
        compare(findChild(dialog.contentItem, "question").text,
                "Waiting for the database. Tandemix quits as soon as they are stored.")
        verify(!dialog.waitButton.enabled)
        verify(dialog.opened)

        // The wait ends: nothing waits any more, and the dialog goes as it came, naming what waited
        // rather than "0 changes".
        dialog.changes = []
        dialog.reason = ""
        dialog.close()
        verify(dialog.visible, "the dialog fades out")
        compare(findChild(dialog.contentItem, "heading").text, "1 change waits for the database")
        compare(reason.text, "The disk holding the database <b>/data</b> is full.")
        compare(findChild(dialog.contentItem, "changeList").children.length, 2)
        tryCompare(dialog, "visible", false)
    }

    function test_updateDialog() {
        const dialog = createTemporaryQmlObject("import imports.popups 1.0; UpdateAvailableDialog {}", testCase)
        dialog.parent = dialog.Overlay.overlay
        dialog.newVersion = "1.2.0"
        dialog.currentVersion = "1.1.4"
        dialog.isPrerelease = true
        const sentence = findChild(dialog.contentItem, "versionSentence")
        compare(sentence.text, "Tandemix 1.2.0 (beta) is available. You have 1.1.4.")
        dialog.isPrerelease = false
        compare(sentence.text, "Tandemix 1.2.0 is available. You have 1.1.4.")

        // "Skip this version" is in the box only while offered.
        compare(dialog.footer.count, 3)
        dialog.showSkip = false
        compare(dialog.footer.count, 2)
        verify(!dialog.skipButton.visible || dialog.skipButton.parent === null)
        dialog.showSkip = true
        compare(dialog.footer.count, 3)
        dialog.showSkip = false

        const notes = spy(dialog, "releaseNotesClicked")
        const download = spy(dialog, "downloadClicked")
        const accepted = spy(dialog, "accepted")
        dialog.open()
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog.contentItem, "releaseNotesLink"))
        mouseClick(findChild(dialog.contentItem, "releaseNotesLink"))
        compare(notes.count, 2)
        verify(dialog.opened)
        mouseClick(testCase, 5, 5)
        // A popup that closes is no longer opened from the click on; work the click queued has run.
        verify(Waits.periodsPassed(0, 2))
        verify(dialog.opened)
        mouseClick(findChild(dialog.footer, "downloadButton"))
        compare(download.count, 1)
        compare(accepted.count, 1)
        tryCompare(dialog, "visible", false)
    }

    function test_aboutDialog() {
        const dialog = createTemporaryQmlObject("import imports.popups 1.0; AboutDialog { appVersion: '1.1.4'; "
                                                + "qtVersion: '6.4.2'; noticesText: 'Qt <b>LGPL</b>'; settingsPath: '/home/u/.config/Tandemix/Tandemix.conf' }",
                                                testCase)
        dialog.parent = dialog.Overlay.overlay
        const copies = spy(dialog, "copySystemInfoClicked")
        compare(findChild(dialog.contentItem, "versionLabel").text, "Version 1.1.4")
        compare(findChild(dialog.contentItem, "qtLabel").text,
                "Built with Qt 6.4.2 under the GNU Lesser General Public License v3.")
        compare(findChild(dialog.contentItem, "settingsPathLabel").text,
                "Settings file path: /home/u/.config/Tandemix/Tandemix.conf")
        const notices = findChild(dialog.contentItem, "noticesArea")
        compare(notices.textFormat, TextEdit.PlainText)
        verify(notices.readOnly)
        dialog.open()
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(dialog.footer, "copySystemInfoButton"))
        mouseClick(findChild(dialog.footer, "copySystemInfoButton"))
        compare(copies.count, 2)
        verify(dialog.opened)
        keyClick(Qt.Key_Escape)
        tryCompare(dialog, "visible", false)
    }

    function test_updateDialogSkip() {
        const dialog = createTemporaryQmlObject("import imports.popups 1.0; UpdateAvailableDialog {}", testCase)
        dialog.parent = dialog.Overlay.overlay
        const skip = spy(dialog, "skipClicked")
        dialog.open()
        tryCompare(dialog, "opened", true)
        mouseClick(dialog.skipButton)
        compare(skip.count, 1)
        tryCompare(dialog, "visible", false)
    }

    function test_boundedDialogWidths_data() {
        return [
            { tag: "what's new, narrow", type: "WhatsNewDialog", w: 500, h: 600, width: 468 },
            { tag: "what's new, wide", type: "WhatsNewDialog", w: 1600, h: 900, width: 560 },
            { tag: "welcome, wide", type: "WelcomeDialog", w: 1000, h: 900, width: 600 },
            { tag: "welcome, smallest window", type: "WelcomeDialog", w: 300, h: 300, width: 268 },
        ]
    }

    function test_boundedDialogWidths(data) {
        const dialog = createTemporaryQmlObject("import imports.popups 1.0; " + data.type + " {}", testCase)
        dialog.parent = frame(data.w, data.h)
        compare(dialog.width, data.width)
        verify(dialog.height <= data.h - 64)
    }

    function test_whatsNewLinks_data() {
        return [
            { tag: "bare host", link: "https://tandemix.io", opens: true },
            { tag: "path", link: "https://tandemix.io/docs/start", opens: true },
            { tag: "www", link: "https://www.tandemix.io/", opens: true },
            { tag: "http", link: "http://tandemix.io/", opens: false },
            { tag: "port", link: "https://tandemix.io:8443/", opens: false },
            { tag: "other sub-domain", link: "https://evil.tandemix.io/", opens: false },
            { tag: "longer host", link: "https://tandemix.iox/", opens: false },
            { tag: "further domain", link: "https://tandemix.io.example.com/", opens: false },
            { tag: "capitals", link: "https://Tandemix.io/", opens: false },
            { tag: "user info", link: "https://tandemix.io@example.com/", opens: false },
            { tag: "file", link: "file:///etc/passwd", opens: false },
        ]
    }

    function test_whatsNewLinks(data) {
        const dialog = createTemporaryQmlObject("import imports.popups 1.0; WhatsNewDialog {}", testCase)
        compare(dialog.isOwnSiteLink(data.link), data.opens)
    }

    function test_whatsNewNotesStandUnderTheTitle_data() {
        return [
            { tag: "top heading", notes: "# Release notes\n\n## 1.1.4\n\n- Fix", shown: "## 1.1.4\n\n- Fix" },
            { tag: "top heading without a blank line", notes: "# Notes\n- Fix", shown: "- Fix" },
            { tag: "no top heading", notes: "## 1.1.4\n\n- Fix", shown: "## 1.1.4\n\n- Fix" },
            { tag: "heading further down", notes: "Intro\n\n# Later", shown: "Intro\n\n# Later" },
            { tag: "hash without a space", notes: "#tag first", shown: "#tag first" },
        ]
    }

    // The dialog's own title heads the notes; a title at the top of the notes would repeat it.
    function test_whatsNewNotesStandUnderTheTitle(data) {
        const dialog = createTemporaryQmlObject("import imports.popups 1.0; WhatsNewDialog { version: '1.1.4' }", testCase)
        dialog.notes = data.notes
        compare(findChild(dialog.contentItem, "notesText").text, data.shown)
    }

    // Every text item under the item, its own children first, in tree order.
    function texts(item) {
        let found = []
        const children = item.children || []
        for (let i = 0; i < children.length; ++i) {
            const c = children[i]
            if (c.text !== undefined && typeof c.text === "string")
                found.push(c.text)
            found = found.concat(texts(c))
        }
        return found
    }

    // The welcome card offers one link; the note under it speaks of that one, not of "both".
    function test_welcomeNoteSpeaksOfTheLinkItShows() {
        const dialog = createTemporaryQmlObject("import imports.popups 1.0; WelcomeDialog {}", testCase)
        const shown = texts(dialog.contentItem)
        compare(shown.filter(text => text === "Documentation").length, 1)
        compare(shown.filter(text => text.indexOf("Help menu") >= 0),
                ["The documentation is also in the Help menu, along with this page."])
    }

    function test_onboardingDialogsFocusTheirButton_data() {
        return [
            { tag: "welcome", type: "WelcomeDialog", button: "getStartedButton" },
            { tag: "what's new", type: "WhatsNewDialog", button: "gotItButton" },
        ]
    }

    function test_onboardingDialogsFocusTheirButton(data) {
        const dialog = createTemporaryQmlObject("import imports.popups 1.0; " + data.type + " {}", testCase)
        dialog.parent = frame(300, 300)
        if (data.type === "WhatsNewDialog")
            dialog.notes = "# Notes\n\n" + "* **Item** with *words*\n".repeat(40)
        dialog.open()
        tryCompare(dialog, "opened", true)
        verify(findChild(dialog.footer, data.button).activeFocus)
        verify(dialog.height <= 236)
        const closed = spy(dialog, "closed")
        keyClick(Qt.Key_Escape)
        tryCompare(closed, "count", 1)
    }

    Component {
        id: spotlightComponent
        Item {
            property alias spotlight: spotlight
            property alias target: target
            property alias area: area
            anchors.fill: parent
            MouseArea {
                id: area
                property int clicks: 0
                anchors.fill: parent
                onClicked: ++clicks
            }
            Item {
                id: target
                x: 100
                y: 80
            }
            TmPopups.SpotlightPulse {
                id: spotlight
                anchors.fill: parent
                z: 1000
            }
        }
    }

    function test_spotlightLength_data() {
        return [
            { tag: "default", duration: 2600, hold: 150 },
            { tag: "2450", duration: 2450, hold: 0 },
            { tag: "shorter", duration: 1000, hold: 0 },
        ]
    }

    function test_spotlightLength(data) {
        const spotlight = createTemporaryObject(spotlightComponent, testCase).spotlight
        spotlight.duration = data.duration
        compare(findChild(spotlight, "hold").duration, data.hold)
    }

    function test_spotlightShowing() {
        const host = createTemporaryObject(spotlightComponent, testCase)
        const spotlight = host.spotlight
        spotlight.show(null)
        verify(!spotlight.visible)

        spotlight.show(host.target)
        compare(spotlight._hole, Qt.rect(94, 74, 12, 12))
        tryVerify(() => spotlight.visible)
        compare(findChild(spotlight, "dimAbove").height, 74)
        compare(findChild(spotlight, "dimLeft").width, 94)

        // Input passes through while it shows; the target's own moves are followed.
        mouseClick(host, 400, 400)
        compare(host.area.clicks, 1)
        host.target.x = 0
        host.target.y = 0
        compare(spotlight._hole, Qt.rect(-6, -6, 12, 12))
        compare(findChild(spotlight, "dimAbove").height, 0)
        compare(findChild(spotlight, "dimLeft").width, 0)

        tryVerify(() => !spotlight.visible, 5000)
        compare(spotlight._target, null)
    }
}
