import QtQuick

// Hands the wheel on to the scrolling area around a scroll view (the main view, where the window is
// smaller than the size the pages are laid out at) once the view cannot scroll further that way or
// cannot scroll at all: a scroll view takes every turn of the wheel over it, also one it leaves
// unused. Made a child of the scroll view, it sees only the turns the view's own content left.
WheelHandler {
    id: handler

    target: null
    onWheel: (event) => {
        // 48 px per notch, as the main view moves.
        const step = (delta) => -delta / 120 * 48
        for (let area = handler.parent ? handler.parent.parent : null; area; area = area.parent) {
            if (area.contentY === undefined || area.contentHeight === undefined)
                continue
            const moved = event.angleDelta.y !== 0
                ? handler._move(area, "contentY", area.originY, area.contentHeight - area.height, step(event.angleDelta.y))
                : handler._move(area, "contentX", area.originX, area.contentWidth - area.width, step(event.angleDelta.x))
            if (moved)
                return
        }
    }

    // Moves the area by step within its bounds; whether it moved.
    function _move(area, position, origin, range, step) {
        const next = Math.max(origin, Math.min(origin + range, area[position] + step))
        if (range <= 0 || next === area[position])
            return false
        area[position] = next
        return true
    }
}
