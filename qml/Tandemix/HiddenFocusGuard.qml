import QtQuick

// Takes the keyboard from a part of the window that hides while it has it. Qt leaves the active
// focus where it is when an item hides: a name field that its accept or cancel closes, or a field
// on a page the user left, would still take what the user types next, Return included, and the
// shortcuts that a text field claims. The keyboard goes to the focus scope around the hidden part.
QtObject {
    id: root

    // The window it guards: any Qt Quick window (the program's, or a test's view).
    required property QtObject window

    // The item that has the keyboard, watched for hiding. Followed by hand, not bound: taking the
    // keyboard from it moves the window's focus while its change is being told.
    property Item _holder: null

    function _follow() {
        _holder = window ? window.activeFocusItem : null
        _release()
    }

    // Clears the focus of the outermost hidden item that holds it, so that a hidden focus scope
    // (a spin box around its text, a page around its field) gives it up as a whole.
    function _release() {
        let hidden = null
        for (let item = _holder; item; item = item.parent) {
            if (item.activeFocus && !item.visible)
                hidden = item
        }
        if (hidden)
            hidden.focus = false
    }

    property Connections _focusMoves: Connections {
        target: root.window
        function onActiveFocusItemChanged() {
            root._follow()
        }
    }

    property Connections _hiding: Connections {
        target: root._holder
        function onVisibleChanged() {
            root._release()
        }
    }

    Component.onCompleted: _follow()
}
