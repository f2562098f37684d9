import QtQuick
import QtQuick.Controls
import QtTest
import TestSupport
import imports.popups 1.0 as TmPopups

// Where the window's toasts stand in the program's 1600 x 800 window: in the bottom-left corner above
// the status bar, but never over the control whose use they answer.
TestCase {
    id: testCase
    name: "ToastPlacement"
    width: 1600
    height: 800
    visible: true
    when: windowShown

    Component {
        id: contentComponent
        Item {
            property alias manager: manager
            property alias button: button
            property alias field: field

            anchors.fill: parent

            // A press that the program refuses with a toast, as Load signals or Connect may be.
            Button {
                id: button
                text: "Load signals"
                onClicked: manager.show("The signal list cannot be read: the file is not a signal list", 6000,
                                        TmPopups.ToastManager.Severity.Error)
            }
            TextField {
                id: field
                width: 300
                onAccepted: manager.show("Refused", 6000, TmPopups.ToastManager.Severity.Error)
            }
            // As the window holds it: above a 42 px status bar.
            TmPopups.ToastManager {
                id: manager
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 52
                width: Math.min(parent.width, 500) - 20
            }
        }
    }

    function sceneRect(item) {
        return item.mapToItem(null, 0, 0, item.width, item.height)
    }

    function overlaps(a, b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
    }

    function test_toastsKeepClearOfTheControlJustUsed_data() {
        return [
            { tag: "a button under the left corner", control: "button", box: [340, 700, 140, 40], corner: "right" },
            { tag: "a button in the middle of the window", control: "button", box: [700, 300, 140, 40], corner: "left" },
            { tag: "a button under the right corner", control: "button", box: [1300, 700, 140, 40], corner: "left" },
            { tag: "a bar across the whole bottom", control: "button", box: [0, 690, 1600, 50], corner: "raised" },
            { tag: "a field confirmed with Return", control: "field", box: [100, 710, 300, 40], corner: "right" }
        ]
    }

    function test_toastsKeepClearOfTheControlJustUsed(data) {
        const content = createTemporaryObject(contentComponent, testCase)
        const control = content[data.control]
        control.x = data.box[0]
        control.y = data.box[1]
        control.width = data.box[2]
        control.height = data.box[3]
        verify(Waits.windowPolished(control), "the controls laid out")
        if (data.control === "field") {
            // Focused without a click: the key press alone must say which control was used.
            control.forceActiveFocus()
            verify(control.activeFocus)
            keyClick(Qt.Key_Return)
        } else {
            mouseClick(control)
        }
        const manager = content.manager
        tryVerify(() => manager.itemAtIndex(0) !== null)
        verify(Waits.windowPolished(manager), "the toasts laid out")
        const toast = sceneRect(manager.itemAtIndex(0))
        verify(toast.height > 0)
        verify(!overlaps(toast, sceneRect(control)),
               "the toast " + JSON.stringify(toast) + " lies over the control " + JSON.stringify(sceneRect(control)))
        switch (data.corner) {
        case "left":
            verify(toast.x < 100 && toast.y + toast.height > testCase.height - 100, JSON.stringify(toast))
            break
        case "right":
            verify(toast.x + toast.width > testCase.width - 100 && toast.y + toast.height > testCase.height - 100,
                   JSON.stringify(toast))
            break
        case "raised":
            verify(toast.x < 100 && toast.y + toast.height <= data.box[1], JSON.stringify(toast))
            break
        }
    }
}
