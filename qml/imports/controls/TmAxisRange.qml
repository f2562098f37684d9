import QtQuick

// Drives the visible range of one graph axis: writes min..max into the axis at once or eased,
// and refuses ranges the axis cannot draw (not finite, empty, inverted, or too many tick steps
// away from the axis's tick anchor). A refused range leaves the axis and any animation untouched.
QtObject {
    id: root

    property var axis: null
    property real min: 0
    property real max: 1
    property int duration: 0
    property int easingType: Easing.OutCubic
    property real maxTickWalk: 1e7

    property real _fromMin: 0
    property real _fromMax: 1
    property real _toMin: NaN
    property real _toMax: NaN
    property real _progress: 1
    property NumberAnimation _animation: NumberAnimation {
        target: root
        property: "_progress"
        from: 0
        to: 1
        duration: root.duration
        easing.type: root.easingType
    }
    property var _previousAxis: null

    function _usable(lo, hi) {
        if (!Number.isFinite(lo) || !Number.isFinite(hi) || !(hi > lo))
            return false
        const step = axis.tickInterval > 0 ? axis.tickInterval : (hi - lo) / 10
        const walk = Math.abs(lo - axis.tickAnchor) / step
        return walk <= maxTickWalk
    }

    // `immediate` writes an accepted range without animation (used for a newly assigned axis).
    function _retarget(immediate) {
        if (!axis)
            return
        const lo = min
        const hi = max
        if (lo === _toMin && hi === _toMax)
            return
        if (!_usable(lo, hi)) {
            if (Number.isFinite(lo) && Number.isFinite(hi) && hi > lo)
                console.warn("TmAxisRange: range", lo, "..", hi,
                             "is too far from the tick anchor to draw; keeping the previous one")
            return
        }
        _animation.stop()
        _toMin = lo
        _toMax = hi
        if (immediate || duration <= 0) {
            _write(lo, hi)
            return
        }
        _fromMin = axis.min
        _fromMax = axis.max
        _animation.restart()
    }

    function _write(lo, hi) {
        if (!axis || !_usable(lo, hi))
            return
        if (lo >= axis.max) {
            axis.max = hi
            axis.min = lo
        } else {
            axis.min = lo
            axis.max = hi
        }
    }

    // A new axis knows nothing of the target taken for the previous one: forget it, so the
    // current range reaches the new axis.
    onAxisChanged: {
        if (axis !== _previousAxis && _previousAxis !== null) {
            _animation.stop()
            _toMin = NaN
            _toMax = NaN
        }
        const first = _previousAxis === null
        _previousAxis = axis
        _retarget(!first)
    }
    onMinChanged: _retarget(false)
    onMaxChanged: _retarget(false)
    // The last step lands on the target exactly (start + (target - start) can miss it by a rounding).
    on_ProgressChanged: {
        if (_progress >= 1)
            _write(_toMin, _toMax)
        else
            _write(_fromMin + (_toMin - _fromMin) * _progress, _fromMax + (_toMax - _fromMax) * _progress)
    }
    Component.onCompleted: _retarget(false)
}
