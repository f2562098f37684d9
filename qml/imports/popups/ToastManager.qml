import QtQuick
import imports.popups

// The window's stack of toasts, newest at the bottom. Each toast lives from its show to its own
// end; the list is as tall as its content, so the view never drops a delegate early. At most five
// stand: a sixth removes the oldest (the event log keeps every notification).
// The stack stands in its parent's bottom-left corner. It never covers the control the user used
// last, which is often the one a toast answers: over that control it moves to the bottom-right
// corner, and where that covers it as well, it rises above it.
ListView {
    id: root

    enum Severity {
        Info = 0,
        Success = 1,
        Warning = 2,
        Error = 3
    }

    readonly property int maximumToasts: 5
    property int _nextId: 0
    // Room kept above the stack for the toast that comes next, so that the stack does not move
    // onto the control as it grows.
    readonly property real _roomForNext: 60
    property bool _onRight: false
    property real _rise: 0

    property UsedControlTracker _usedControl: UsedControlTracker {
        window: root.Window.window
    }

    // Where the stack stands: the left corner, else the right one, else raised above the control.
    function _place() {
        const used = _usedControl.usedRect
        if (!parent || used.width <= 0 || used.height <= 0) {
            _onRight = false
            _rise = 0
            return
        }
        const control = parent.mapFromItem(null, used.x, used.y, used.width, used.height)
        const top = y - _roomForNext
        const bottom = y + height
        const covers = (left) => left < control.x + control.width && control.x < left + width
                                 && top < control.y + control.height && control.y < bottom
        _onRight = covers(0) && !covers(parent.width - width)
        _rise = covers(_onRight ? parent.width - width : 0) ? bottom - control.y + spacing : 0
    }

    function show(text, duration, severity) {
        while (model.count >= maximumToasts)
            model.remove(model.count - 1)
        model.insert(0, { text: String(text), duration: Math.max(duration, 2000), severity: severity,
                          toastId: _nextId++ })
        _place()
    }

    function _remove(toastId, text) {
        for (let i = 0; i < model.count; ++i) {
            if (model.get(i).toastId === toastId) {
                console.debug("Removing toast from model:", text)
                model.remove(i)
                return
            }
        }
    }

    x: _onRight && parent ? parent.width - width : 0
    transform: Translate { y: -root._rise }
    z: Infinity
    spacing: 5
    verticalLayoutDirection: ListView.BottomToTop
    interactive: false
    height: contentHeight
    onHeightChanged: _place()

    Connections {
        target: root._usedControl
        function onUsedRectChanged() {
            root._place()
        }
    }

    model: ListModel {
        id: model
    }

    displaced: Transition {
        NumberAnimation {
            property: "y"
            easing.type: Easing.InOutQuad
        }
    }

    delegate: Toast {
        required property string text
        required property int duration
        required property int toastId
        required severity

        Component.onCompleted: show(text, duration, severity)
        onFinished: (toastText) => root._remove(toastId, toastText)
    }
}
