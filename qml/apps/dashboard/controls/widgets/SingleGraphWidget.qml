import QtQuick
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import apps.dashboard

// The recent history of one signal as a sparkline, with the range ends and the current value.
// The value comes first, then the plot: in a small widget the margins narrow, the caption and the
// range ends show only where they fit without touching, a low plot stands beside the value rather
// than through it, and one too small to show more than a strip gives way to the value alone.
Item {
    id: root

    property string interfaceName: ""
    property string signalName: ""
    readonly property int maxPoints: 1700
    readonly property var manager: interfaceName.length > 0 && signalName.length > 0
                                   ? SingleSignalManagerRegistry.manager(interfaceName, signalName, maxPoints) : null
    readonly property bool hasRange: manager !== null && manager.maxValue > manager.minValue
    readonly property real yMin: hasRange ? manager.minValue : -200
    readonly property real yMax: hasRange ? manager.maxValue : 300
    readonly property int _valueKind: manager !== null ? manager.valueKind : -1
    // Narrow margins below the height at which the standard ones would leave a thin strip of plot.
    readonly property int _margin: height < 120 ? TmUtils.Sizing.marginSmall + 2 : 12
    readonly property int _captionPixelSize: height < 120 ? TmUtils.Sizing.fontSizeSmall : TmUtils.Sizing.fontSizeMedium
    // The least height of a plot drawn behind the value.
    readonly property real _leastPlotHeight: 32
    // A plot lower than twice that stands beside the value instead of behind it, so that it never runs
    // through the value as a strip, and only where it keeps this much width.
    readonly property real _leastPlotWidth: 40
    // The part of the widget's bottom-right corner that its frame's chrome covers; the value ends
    // before it.
    property real coveredCorner: 0

    ThrottledValueProxy {
        id: throttle

        objectName: "throttle"
        source: root.manager
        interval: 250
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: root._margin
        spacing: 4

        SignalLabel {
            id: caption

            Layout.fillWidth: true
            Layout.preferredHeight: implicitHeight
            // Only while the plot keeps at least twice the caption's height.
            visible: root.height - 2 * root._margin >= 3 * implicitHeight
            interfaceName: root.interfaceName
            signalName: root.signalName
            isBound: root.manager !== null
            pixelSize: root._captionPixelSize
        }

        Item {
            id: graphArea

            readonly property bool _lowPlot: height < 2 * root._leastPlotHeight
            // The value's width in its size over a plot, measured apart from the value text, whose
            // size in turn depends on whether the plot shows.
            readonly property real _plotWidth: _lowPlot ? width - valueText._rightInset - valueMetrics.advanceWidth - 6 : width
            // Both range ends fit one above the other, and the bottom one beside the value.
            readonly property bool _plotFits: height >= root._leastPlotHeight && _plotWidth >= root._leastPlotWidth
            readonly property bool _rangeLabelsFit: _plotFits && height >= topLabel.implicitHeight + bottomLabel.implicitHeight + 2
                                                    && bottomLabel.implicitWidth + 8 + valueText.contentWidth <= width
                                                    && topLabel.implicitHeight + valueText.contentHeight <= height

            Layout.fillWidth: true
            Layout.fillHeight: true
            opacity: LiveValue.opacity(root.manager)

            TextMetrics {
                id: valueMetrics

                font.family: valueText.font.family
                font.bold: true
                font.pixelSize: valueText._sizeOverPlot
                text: valueText.text
            }

            SingleSignalGraphRenderer {
                objectName: "renderer"
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                width: graphArea._plotWidth
                visible: graphArea._plotFits
                manager: root.manager
                maxPoints: root.maxPoints
                yMin: root.yMin
                yMax: root.yMax
                lineColor: TmUtils.Colors.accent
                fillColor: Qt.rgba(0.24, 0.54, 1, 1)
                lineWidth: 2
                fillOpacity: 0.3
            }

            Text {
                id: topLabel

                objectName: "topLabel"
                anchors.top: parent.top
                anchors.left: parent.left
                visible: graphArea._rangeLabelsFit
                text: TmUtils.ValueFormat.label(root.yMax, root._valueKind)
                font.family: TmUtils.Fonts.regular
                font.pixelSize: 10
                color: TmUtils.Colors.textTertiary
            }

            Text {
                id: bottomLabel

                objectName: "bottomLabel"
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                visible: graphArea._rangeLabelsFit
                text: TmUtils.ValueFormat.label(root.yMin, root._valueKind)
                font.family: TmUtils.Fonts.regular
                font.pixelSize: 10
                color: TmUtils.Colors.textTertiary
            }

            Text {
                id: valueText

                objectName: "valueText"
                readonly property real _rightInset: Math.max(0, root.coveredCorner - root._margin)
                readonly property real _sizeOverPlot: Math.max(10, Math.min(28, graphArea.height * 0.45))

                anchors.bottom: parent.bottom
                anchors.right: parent.right
                anchors.rightMargin: _rightInset
                width: Math.min(implicitWidth, parent.width - _rightInset)
                height: Math.min(implicitHeight, parent.height)
                horizontalAlignment: Text.AlignRight
                verticalAlignment: graphArea._plotFits ? Text.AlignBottom : Text.AlignVCenter
                fontSizeMode: Text.Fit
                minimumPixelSize: 7
                text: LiveValue.text(root.manager, throttle.currentValue, root._valueKind)
                      + (LiveValue.hasValue(root.manager) && root.manager.unit.length > 0 ? " " + root.manager.unit : "")
                textFormat: Text.PlainText
                font.family: TmUtils.Fonts.regular
                // Large and faint over a tall plot; under half the height of a low one, so that the
                // range ends keep their corners.
                font.pixelSize: graphArea._plotFits ? _sizeOverPlot : Math.max(10, Math.min(28, graphArea.height))
                font.bold: true
                color: TmUtils.Colors.textPrimary
                // Faint over a plot; plain beside one or alone.
                opacity: graphArea._plotFits && !graphArea._lowPlot ? 0.4 : 1
            }
        }
    }
}
