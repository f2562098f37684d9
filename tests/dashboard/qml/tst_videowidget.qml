import QtQuick
import QtTest
import Tandemix
import apps.dashboard
import imports.video
import DashboardTest

// The video widget in the real widget frame on the real dashboard store, playing a real clip.
TestCase {
    id: testCase
    name: "VideoWidget"
    width: 800
    height: 600
    visible: true
    when: windowShown

    property int dashboardId: -1
    property string clipPath: ""

    Component {
        id: frameComponent
        DashboardWidget {
            width: 480
            height: 360
        }
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }

    function initTestCase() {
        verify(DashboardFixture.initializeBackend())
        const sessionId = DashboardFixture.createSession("Video")
        dashboardId = DashboardManager.createDashboard(sessionId, "Video")
        verify(dashboardId > 0)
        clipPath = DashboardFixture.makeClip("widget-clip.mkv", 15)
        verify(clipPath.length > 0, "gst-launch-1.0 could not make the test clip")
    }

    function makeVideoFrame() {
        const id = DashboardManager.addWidget(dashboardId, "video", 0, 0, 12, 12, "Video")
        verify(id > 0)
        const frame = createTemporaryObject(frameComponent, testCase, { widgetId: id, widgetType: "video" })
        const widget = findChild(frame, "contentLoader").item
        verify(widget)
        return { frame: frame, widget: widget, id: id }
    }

    function part(widget, name) {
        const item = findChild(widget, name)
        verify(item, name)
        return item
    }

    function dialogPart(widget, name) {
        const popup = part(widget, "settingsPopup")
        const item = findChild(popup.contentItem, name)
        verify(item, name)
        return item
    }

    // Opens the dialog through the frame's settings button, types the address and presses Enter.
    function applyAddress(v, address) {
        mouseClick(findChild(v.frame, "editButton"))
        const popup = part(v.widget, "settingsPopup")
        tryCompare(popup, "opened", true)
        const field = dialogPart(v.widget, "urlField")
        field.forceActiveFocus()
        field.text = address
        keyClick(Qt.Key_Return)
        tryCompare(popup, "visible", false)
    }

    function test_newWidgetAsksForASource() {
        const v = makeVideoFrame()
        compare(part(v.widget, "statusText").text, "No video source")
        verify(part(v.widget, "setSourceButton").visible)
        verify(!part(v.widget, "busyIndicator").visible)
        verify(!part(v.widget, "liveBadge").visible)
        verify(findChild(v.frame, "editButton").visible)
    }

    // The picture output enters the window only once its sink has taken the window's graphics on a
    // thread of its own, and the stream reaches the sink only from then on. A widget that goes while
    // its output is being prepared takes the output with it.
    function test_outputEntersTheWindowOncePrepared() {
        const v = makeVideoFrame()
        const output = findChild(v.widget, "videoOutput")
        verify(output)
        const controller = part(v.widget, "streamController")
        compare(output.parent, null)
        compare(controller.videoSink, null)
        tryVerify(() => output.parent !== null)
        compare(controller.videoSink, output.videoSink)
        const shown = output.mapToItem(null, 0, 0, output.width, output.height)
        const room = v.widget.mapToItem(null, 0, 0, v.widget.width, v.widget.height)
        compare(Qt.rect(shown.x, shown.y, shown.width, shown.height), Qt.rect(room.x, room.y, room.width, room.height))

        const gone = makeVideoFrame()
        const goneOutput = findChild(gone.widget, "videoOutput")
        compare(goneOutput.parent, null)
        gone.frame.destroy()
        // A destroyed object no longer answers for its properties.
        tryVerify(() => goneOutput.objectName !== "videoOutput")
    }

    function test_dialogOpensOnStreamWithMuteOn() {
        const v = makeVideoFrame()
        mouseClick(part(v.widget, "setSourceButton"))
        const popup = part(v.widget, "settingsPopup")
        tryCompare(popup, "opened", true)
        verify(dialogPart(v.widget, "radioUrl").checked)
        verify(dialogPart(v.widget, "muteSwitch").checked)
        compare(dialogPart(v.widget, "urlField").text, "")
        mouseClick(dialogPart(v.widget, "cancelButton"))
        tryCompare(popup, "visible", false)
        const stored = DashboardFixture.storedWidgetConfig(v.id)
        verify(stored === "" || stored === "{}", stored)
    }

    function test_appliedAddressPlaysAndIsStored() {
        const v = makeVideoFrame()
        const controller = part(v.widget, "streamController")
        const seen = []
        controller.stateChanged.connect(() => seen.push(controller.state))

        applyAddress(v, clipPath)
        const stored = JSON.parse(DashboardFixture.storedWidgetConfig(v.id))
        compare(stored, { sourceType: "url", url: "file://" + clipPath, cameraId: "", muted: true })

        tryVerify(() => seen.indexOf(VideoStreamController.Playing) >= 0, 20000)
        tryCompare(controller, "state", VideoStreamController.Ended, 20000)
        compare(part(v.widget, "statusText").text, "Playback finished")
        verify(!part(v.widget, "liveBadge").visible)

        // Applying the same values again stores nothing and leaves the stream alone.
        const changes = createTemporaryObject(spyComponent, testCase,
                                              { target: DashboardManager, signalName: "widgetConfigChanged" })
        applyAddress(v, clipPath)
        compare(changes.count, 0)
        compare(controller.state, VideoStreamController.Ended)

        // Hidden, the widget plays nothing; shown again, it starts anew.
        v.frame.visible = false
        compare(controller.state, VideoStreamController.Idle)
        compare(controller.statusText, "Stopped")
        seen.length = 0
        v.frame.visible = true
        tryVerify(() => seen.indexOf(VideoStreamController.Playing) >= 0, 20000)
    }

    function test_errorIsShownInRed() {
        const v = makeVideoFrame()
        applyAddress(v, clipPath + ".missing")
        const controller = part(v.widget, "streamController")
        tryCompare(controller, "state", VideoStreamController.Error, 20000)
        const status = part(v.widget, "statusText")
        verify(status.text.length > 0)
        compare(String(status.color), "#f44336")
        verify(part(v.widget, "setSourceButton").visible)
    }

    function test_streamPasswordIsNeverStoredInTheClear() {
        const v = makeVideoFrame()
        applyAddress(v, "http://viewer:secret@127.0.0.1:9/cam")
        const stored = DashboardFixture.storedWidgetConfig(v.id)
        verify(stored.indexOf("secret") < 0, stored)
        compare(JSON.parse(stored).url, "http://viewer@127.0.0.1:9/cam")
        compare(part(v.widget, "settingsPopup").urlText.indexOf("secret"), -1)
        // No keyring in this test: the widget says that the password could not be kept.
        const error = part(v.widget, "passwordErrorText")
        tryVerify(() => error.visible, 20000)
        verify(error.text.indexOf("could not be stored in the keyring") >= 0, error.text)
        verify(part(v.widget, "statusText").text.indexOf("secret") < 0)
    }

    // CI machines have no camera: the box is empty and disabled, and Apply sends no camera id.
    function test_cameraChoiceWithoutCameras() {
        const v = makeVideoFrame()
        v.widget.openSettings()
        const popup = part(v.widget, "settingsPopup")
        tryCompare(popup, "opened", true)
        mouseClick(dialogPart(v.widget, "radioCamera"))
        const box = dialogPart(v.widget, "cameraBox")
        verify(box.visible)
        verify(!box.enabled)
        compare(box.currentIndex, -1)
        verify(dialogPart(v.widget, "noCamerasText").visible)
        verify(!dialogPart(v.widget, "muteSwitch").visible)
        verify(!dialogPart(v.widget, "urlField").visible)
        mouseClick(dialogPart(v.widget, "applyButton"))
        tryCompare(popup, "visible", false)
        compare(JSON.parse(DashboardFixture.storedWidgetConfig(v.id)),
                { sourceType: "camera", url: "", cameraId: "", muted: true })
        const controller = part(v.widget, "streamController")
        compare(controller.state, VideoStreamController.Error)
        compare(part(v.widget, "statusText").text, "Camera not available")
    }
}
