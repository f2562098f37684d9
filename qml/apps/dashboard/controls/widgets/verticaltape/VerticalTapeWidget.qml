import QtQuick
import imports.graphs
import imports.utils 1.0 as TmUtils
import apps.dashboard

// One signal on a vertical scale that scrolls past a fixed centre line, like an altimeter tape,
// with the exact value in a callout and the caption turned along the left edge.
Item {
    id: root

    property string interfaceName: ""
    property string signalName: ""
    readonly property var manager: interfaceName.length > 0 && signalName.length > 0
                                   ? SingleSignalManagerRegistry.manager(interfaceName, signalName, 1) : null
    readonly property bool isBound: manager !== null
    readonly property bool hasRange: isBound && manager.maxValue > manager.minValue
    readonly property string unit: isBound ? manager.unit : ""
    readonly property int _labelsPerRange: 8
    readonly property int _labelsInView: 5
    readonly property real majorStep: hasRange ? TickStep.niceStep(manager.maxValue - manager.minValue, _labelsPerRange, TickStep.AtLeast) : 1
    readonly property real minorStep: majorStep / widget._subsPerUnit
    readonly property int labelDecimals: _decimalsFor(majorStep)
    readonly property int readoutDecimals: _decimalsFor(minorStep)
    // The scale glides only once the tape stands; animating while it is being built is of no use.
    property bool _ready: false

    Component.onCompleted: _ready = true

    function _decimalsFor(step) {
        return Math.max(0, -Math.floor(Math.log10(step) + 0.000000001))
    }

    function formatValue(v, decimals) {
        const text = Number(v).toFixed(decimals)
        return unit.length > 0 ? text + " " + unit : text
    }


    // The readout's text with the unit, measured in the readout's font.
    TextMetrics {
        id: readoutMetrics

        font.pixelSize: 13
        font.bold: true
        text: root.formatValue(throttle.currentValue, root.readoutDecimals)
    }

    ThrottledValueProxy {
        id: throttle

        objectName: "throttle"
        source: root.manager
        interval: 250
    }

    SignalLabel {
        id: titleText

        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.topMargin: TmUtils.Sizing.marginMedium
        anchors.bottomMargin: TmUtils.Sizing.marginMedium
        width: implicitWidth
        interfaceName: root.interfaceName
        signalName: root.signalName
        isBound: root.isBound
        isVertical: true
        horizontalAlignment: Text.AlignHCenter
        pixelSize: Math.max(10, Math.min(16, 0.08 * root.width))
    }

    Rectangle {
        id: widget

        objectName: "tapeBody"
        readonly property int _subsPerUnit: 5
        readonly property real _unitSpacing: root.hasRange ? Math.max(40, height / root._labelsInView) : 40
        readonly property real _subSpacing: _unitSpacing / _subsPerUnit
        // The laid-out range follows the shown position, so two ticks past each end of the view
        // cover it wherever the glide stands.
        readonly property int _bufferSubs: 2
        // A glide goes at most this far; a longer jump is shown at once.
        readonly property int _glideSubs: _subsPerUnit * 2
        readonly property int _visibleSubs: Math.ceil(height / _subSpacing) + _bufferSubs * 2
        // Minor indexes are whole numbers held as reals: a value of 1e9 in steps of 0.2 is far
        // beyond a 32-bit integer. A value that is not finite leaves the scale where it stood.
        property real _centreSub: 0
        // Where the scale stands on its way to _centreSub. The scale glides as one layer: a frame of
        // the glide moves the layer, and a tick changes only when the glide carries it out at one end
        // of the laid-out range and in at the other.
        property real _shownSub: _centreSub
        // Whether a change of _centreSub glides.
        property bool _glide: true
        readonly property real _firstSub: Math.floor(_shownSub) - Math.floor(_visibleSubs / 2)
        readonly property int _tickCount: _visibleSubs + 1
        // The minor index the layer is laid out from: a whole number of tick counts, so it changes
        // only when the scale has moved that far, and positions in the layer stay small.
        readonly property real _anchorSub: Math.floor(_shownSub / _tickCount) * _tickCount
        readonly property string _widestLabel: {
            const a = majorLabel(Math.floor(_firstSub / 5))
            const b = majorLabel(Math.floor((_firstSub + _tickCount) / 5))
            return (a.length > b.length ? a : b).replace(/[0-9]/g, "0")
        }

        function majorLabel(unitIndex) {
            return (unitIndex * root.majorStep).toFixed(root.labelDecimals)
        }

        function _followValue() {
            const centre = throttle.currentValue / root.minorStep
            if (!isFinite(centre))
                return
            _glide = Math.abs(centre - _shownSub) <= _glideSubs
            _centreSub = centre
            _glide = true
        }

        anchors.left: titleText.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        implicitWidth: 80
        color: TmUtils.Colors.transparent
        radius: 5
        border.width: 2
        border.color: TmUtils.Colors.accent
        clip: true

        // 600 px/s, and never longer than the throttle's interval, so that a far jump arrives
        // before the next value does.
        Behavior on _shownSub {
            enabled: root._ready && widget._glide
            SmoothedAnimation {
                velocity: 600 / widget._subSpacing
                duration: throttle.interval
            }
        }

        Connections {
            target: throttle

            function onCurrentValueChanged() {
                widget._followValue()
            }
        }

        Connections {
            target: root

            function onMinorStepChanged() {
                widget._followValue()
            }
        }

        TextMetrics {
            id: labelMetrics

            font.pixelSize: 12
            text: widget._widestLabel
        }

        Item {
            id: tickField

            objectName: "tickField"
            width: parent.width
            height: parent.height
            y: (widget._shownSub - widget._anchorSub) * widget._subSpacing
            opacity: LiveValue.opacity(root.manager)

            Repeater {
                objectName: "ticks"
                // Made once the tape stands, at its size and value: ticks made before would be laid
                // out again as each of those arrives.
                model: root._ready ? widget._tickCount : 0

                TapeTick {
                    required property int index
                    // The one minor index of the laid-out range that is index modulo the tick count.
                    readonly property real subIndex: widget._firstSub
                                                     + ((index - widget._firstSub) % widget._tickCount + widget._tickCount)
                                                       % widget._tickCount
                    readonly property int sub: ((subIndex % 5) + 5) % 5
                    readonly property bool isMajor: sub === 0
                    readonly property real unitIndex: Math.floor(subIndex / 5)

                    width: tickField.width
                    height: widget._subSpacing
                    leftMargin: widget.border.width + 4
                    labelWidth: Math.ceil(labelMetrics.advanceWidth)
                    // On the body, the layer's offset added, the tick's centre is at
                    // H / 2 - (subIndex - _shownSub) x spacing.
                    y: widget.height / 2 - (subIndex - widget._anchorSub) * widget._subSpacing - height / 2
                    tier: isMajor ? 0 : 2
                    label: isMajor ? widget.majorLabel(unitIndex) : ""
                    // Faded by the distance from the centre line that the scale is heading for, so
                    // that a frame of the glide re-evaluates no tick.
                    opacity: 1 - Math.min(Math.abs(subIndex - widget._centreSub) * widget._subSpacing
                                          / Math.max(1, 0.45 * widget.height), 0.8)
                }
            }
        }

        Rectangle {
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 2
            height: 0.25 * widget.height
            z: 2
            gradient: Gradient {
                GradientStop { position: 0; color: TmUtils.Colors.background }
                GradientStop { position: 1; color: "transparent" }
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 2
            height: 0.25 * widget.height
            z: 2
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: TmUtils.Colors.background }
            }
        }

        Rectangle {
            anchors.left: parent.left
            anchors.leftMargin: 18
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            height: 1
            z: 3
            color: TmUtils.Colors.accent
            opacity: 0.25
        }
    }

    // The value without its unit, measured in the readout's font.
    TextMetrics {
        id: valueMetrics

        font: readoutMetrics.font
        text: Number(throttle.currentValue).toFixed(root.readoutDecimals)
    }

    // Over the body's right edge, never wider than the body where the value fits there: a narrow
    // tape shows the value and leaves out the unit. Where the body is too narrow for the value, the
    // callout reaches over the caption as far as the value needs, within the widget. Without a
    // value it reads "Signal unavailable" or an em dash.
    TapeReadout {
        id: readout

        readonly property real _bodyRoom: Math.max(0, widget.width - 2 * widget.border.width)
        readonly property real _widgetRoom: Math.max(0, root.width - 2 * widget.border.width)
        readonly property real _valueWidth: valueMetrics.advanceWidth + _arrowWidth + 12
        readonly property bool _unitFits: readoutMetrics.advanceWidth + _arrowWidth + 12 <= _bodyRoom

        objectName: "tapeReadout"
        width: Math.min(implicitWidth, Math.max(_bodyRoom, _valueWidth), _widgetRoom)
        height: implicitHeight
        anchors.right: widget.right
        anchors.rightMargin: 2
        anchors.verticalCenter: widget.verticalCenter
        z: 5
        opacity: LiveValue.opacity(root.manager)
        readoutText: !LiveValue.hasValue(root.manager) ? LiveValue.text(root.manager, 0, -1)
                   : _unitFits ? readoutMetrics.text : valueMetrics.text
    }
}
