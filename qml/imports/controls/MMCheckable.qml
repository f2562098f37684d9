import QtQuick

// Turns a click anywhere on the item into clicked() and, unless the user takes checking over,
// into a flip of `checked`.
Item {
    id: _root

    property bool checked: false
    property bool customCheckImplementation: false
    property alias mouseArea: mouseArea

    signal clicked()

    // A click flips `checked` through a temporary Binding instead of a plain assignment, so that a
    // user's `checked: store.value` binding survives: it is set aside while the flip is reported
    // (and the user writes the store) and then comes back. Without a binding the flipped value stays.
    property bool _flipValue: false
    property bool _flipping: false

    Binding {
        target: _root
        property: "checked"
        value: _root._flipValue
        when: _root._flipping
        restoreMode: Binding.RestoreBinding
    }


    MouseArea {
        id: mouseArea

        anchors.fill: _root
        hoverEnabled: _root.enabled
        cursorShape: containsMouse ? Qt.PointingHandCursor : Qt.ArrowCursor

        // A handler of clicked() or of the flip may remove the delegate that holds this item, and
        // the ids go with it at once (the item itself only later): after the first signal the item
        // is reached through a reference of its own.
        onClicked: {
            const item = _root
            const flips = !_root.customCheckImplementation
            item.clicked()
            if (!flips)
                return
            item._flipValue = !item.checked
            item._flipping = true
            item._flipping = false
        }
    }
}
