import QtQuick

// The window's stack of toasts, newest at the bottom. Each toast lives from its show to its own
// end; the list is as tall as its content, so the view never drops a delegate early. At most five
// stand: a sixth removes the oldest (the event log keeps every notification).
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

    function show(text, duration, severity) {
        while (model.count >= maximumToasts)
            model.remove(model.count - 1)
        model.insert(0, { text: String(text), duration: Math.max(duration, 2000), severity: severity,
                          toastId: _nextId++ })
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

    z: Infinity
    spacing: 5
    verticalLayoutDirection: ListView.BottomToTop
    interactive: false
    height: contentHeight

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
