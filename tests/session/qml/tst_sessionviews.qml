import QtQuick
import QtTest
import TestSupport
import Tandemix
import apps.session

// The recording panel and the session header on their own, fed by hand.
TestCase {
    id: testCase
    name: "SessionViews"
    width: 900
    height: 400
    visible: true
    when: windowShown

    Component {
        id: panelComponent
        LoggingConfigPanel {
            width: 800
            loggingEnabled: false
            recordingState: 0
            loggingStatus: "Idle"
            fileLogPath: "/data/logs"
        }
    }

    Component {
        id: headerComponent
        SessionDetailsViewControls {
            width: 800
            sessionName: "Default"
            sessionId: 1
            sessionHasComInterfaces: true
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function spyOn(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }

    function test_recordButtonFollowsTheHost() {
        const panel = createTemporaryObject(panelComponent, testCase)
        verify(Waits.windowPolished(panel), "the panel laid out")
        const button = findChild(panel, "recordButton")
        const toggled = spyOn(panel, "loggingToggled")
        compare(button.text, "●  Start recording")
        mouseClick(button)
        compare(toggled.count, 1)
        compare(toggled.signalArguments[0][0], true)
        compare(button.text, "●  Start recording")
        panel.loggingEnabled = true
        compare(button.text, "■  Stop recording")
        mouseClick(button)
        compare(toggled.signalArguments[1][0], false)
    }

    function test_logFolderIsHandedOverWhenTheUserIsDone() {
        const panel = createTemporaryObject(panelComponent, testCase)
        verify(Waits.windowPolished(panel), "the panel laid out")
        const field = findChild(panel, "logRootField")
        const selected = spyOn(panel, "logRootSelected")
        compare(field.text, "/data/logs")

        mouseClick(field)
        field.cursorPosition = field.text.length
        keyClick(" ")
        keyClick("x")
        compare(selected.count, 0)
        keyClick(Qt.Key_Return)
        compare(selected.count, 1)
        compare(selected.signalArguments[0][0], "/data/logs x")

        // The host's answer shows in the field and is not sent back.
        panel.fileLogPath = "/data/logs x"
        compare(field.text, "/data/logs x")
        keyClick(Qt.Key_Return)
        compare(selected.count, 1)

        // Leaving the field hands the text over as well.
        keyClick(Qt.Key_Backspace)
        findChild(panel, "recordButton").forceActiveFocus()
        compare(selected.count, 2)
        compare(selected.signalArguments[1][0], "/data/logs ")

        panel.fileLogPath = "/other"
        compare(field.text, "/other")
        compare(selected.count, 2)

        const dialog = findChild(panel, "logRootDialog")
        dialog.open()
        dialog.selectedFolder = "file:///home/user/my%20logs"
        dialog.accept()
        compare(selected.count, 3)
        compare(selected.signalArguments[2][0], "/home/user/my logs")
    }

    function test_viewTabsReportTheUsersChoice() {
        const header = createTemporaryObject(headerComponent, testCase)
        verify(Waits.windowPolished(header), "the header laid out")
        const changed = spyOn(header, "currentTabIndexChanged")
        const loggingTab = findChild(header, "loggingTab")
        mouseClick(loggingTab)
        compare(changed.count, 1)
        compare(changed.signalArguments[0][0], 1)
        mouseClick(loggingTab)
        compare(changed.count, 1)
        mouseClick(findChild(header, "comTab"))
        compare(changed.signalArguments[1][0], 0)
    }
}
