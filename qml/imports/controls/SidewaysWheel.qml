import QtQuick

// Slides a horizontal view sideways under the wheel: a mouse wheel turns only vertically, and a
// row that does not fit would otherwise be reached by dragging alone. Made a child of the view
// itself, it comes ahead of the view's own wheel handling, which ignores a vertical turn.
WheelHandler {
    id: handler

    property Flickable view: null

    // A turn has moved the view.
    signal moved()

    target: null
    onWheel: (event) => {
        if (!view || view.contentWidth <= view.width)
            return
        const delta = event.angleDelta.x !== 0 ? event.angleDelta.x : event.angleDelta.y
        const last = view.originX + view.contentWidth - view.width
        view.contentX = Math.max(view.originX, Math.min(last, view.contentX - delta))
        moved()
    }
}
