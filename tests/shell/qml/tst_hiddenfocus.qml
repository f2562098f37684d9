import QtQuick
import QtQuick.Controls
import QtTest
import Tandemix

// The window's guard against a hidden part that keeps the keyboard: whatever hides while it has the
// focus (a field, a spin box around its text, a page around its field) takes no key any more, and a
// pop-up still takes the focus each time it opens.
TestCase {
    id: testCase
    name: "HiddenFocus"
    width: 600
    height: 400
    visible: true
    when: windowShown

    Component {
        id: guardComponent
        HiddenFocusGuard {}
    }

    Component {
        id: fieldComponent
        TextField {}
    }

    Component {
        id: spinBoxComponent
        SpinBox {
            editable: true
        }
    }

    // A page: a focus scope whose field holds the focus within it.
    Component {
        id: pageComponent
        FocusScope {
            property alias field: pageField
            width: 300
            height: 100
            TextField {
                id: pageField
                focus: true
            }
        }
    }

    Component {
        id: popupComponent
        Popup {
            property alias field: popupField
            focus: true
            TextField {
                id: popupField
                focus: true
            }
        }
    }

    function init() {
        failOnWarning(/.?/)
        verify(createTemporaryObject(guardComponent, testCase, { window: testCase.Window.window }))
    }

    function test_aHiddenPartTakesNoKeys_data() {
        return [
            { tag: "a text field", component: fieldComponent,
              focus: (item) => item.forceActiveFocus(), typed: (item) => item.text },
            { tag: "a spin box", component: spinBoxComponent,
              focus: (item) => { item.contentItem.forceActiveFocus(); item.contentItem.selectAll() },
              typed: (item) => item.contentItem.text },
            { tag: "a page with its field", component: pageComponent,
              focus: (item) => item.forceActiveFocus(), typed: (item) => item.field.text }
        ]
    }

    function test_aHiddenPartTakesNoKeys(data) {
        const item = createTemporaryObject(data.component, testCase)
        data.focus(item)
        keyClick("5")
        compare(data.typed(item), "5")
        item.visible = false
        const keyboard = testCase.Window.activeFocusItem
        verify(!keyboard || keyboard.visible, "the hidden " + keyboard + " has the keyboard")
        keyClick("2")
        keyClick(Qt.Key_Up)
        compare(data.typed(item), "5")
    }

    // Qt gives the focus back to an item that hid meanwhile, as a pop-up that closes does.
    function test_aHiddenItemGivenTheFocusTakesNoKeys() {
        const field = createTemporaryObject(fieldComponent, testCase, { visible: false })
        field.forceActiveFocus()
        const keyboard = testCase.Window.activeFocusItem
        verify(!keyboard || keyboard.visible, "the hidden " + keyboard + " has the keyboard")
        keyClick("5")
        compare(field.text, "")
    }

    function test_aPopupTakesTheFocusAtEveryOpening() {
        const popup = createTemporaryObject(popupComponent, testCase)
        for (let i = 0; i < 2; ++i) {
            popup.open()
            tryVerify(() => popup.opened)
            verify(popup.field.activeFocus, "opening " + (i + 1))
            popup.close()
            tryVerify(() => !popup.visible)
        }
    }
}
