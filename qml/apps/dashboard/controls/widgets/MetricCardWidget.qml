import QtQuick
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import apps.dashboard

// One signal as a value with a segmented bar that fills with the value's place in the range and
// turns orange and red past two thresholds.
Rectangle {
    id: root

    enum DisplayMode {
        Percentage = 0,
        AbsoluteOfMax = 1,
        Absolute = 2
    }

    property string title: ""
    property string iconText: ""
    property string iconFontFamily: TmUtils.Fonts.lineicons
    property string interfaceName: ""
    property string signalName: ""
    property string unit: manager ? manager.unit : ""
    readonly property var manager: interfaceName.length > 0 && signalName.length > 0
                                   ? SingleSignalManagerRegistry.manager(interfaceName, signalName, 1) : null
    readonly property bool isBound: manager !== null
    readonly property bool hasRange: manager !== null && manager.maxValue > manager.minValue
    property int decimals: 1
    readonly property int _autoDisplayMode: !manager ? MetricCardWidget.DisplayMode.Percentage
                                          : manager.minValue === 0 && manager.maxValue === 100 ? MetricCardWidget.DisplayMode.Percentage
                                          : hasRange ? MetricCardWidget.DisplayMode.AbsoluteOfMax
                                          : MetricCardWidget.DisplayMode.Absolute
    property int displayMode: _autoDisplayMode
    property real warningThreshold: 0.8
    property real criticalThreshold: 0.95
    readonly property real heightScale: Math.max(0.5, Math.min(2, height / implicitHeight))
    readonly property int scaledSegmentHeight: Math.max(6, _round(14 * heightScale))
    readonly property int scaledSegmentWidth: Math.max(3, _round(6 * heightScale))
    readonly property int scaledSegmentSpacing: Math.max(1, _round(2 * heightScale))
    readonly property int scaledSegmentCount: Math.max(4, Math.floor(Math.max(0, width - 2 * _margin)
                                                                     / (scaledSegmentWidth + scaledSegmentSpacing)))
    readonly property int scaledFontSizeLabel: Math.max(10, Math.min(12, _round(TmUtils.Sizing.fontSizeMedium * heightScale)))
    readonly property int scaledFontSizeValue: Math.max(14, _round(TmUtils.Sizing.fontSizeLarge * heightScale))
    readonly property int scaledMargin: Math.max(8, _round(TmUtils.Sizing.marginLarge * heightScale))
    // A card under half its natural height keeps its margins, gaps and texts small, so that the
    // caption still fits above the value. A narrow card keeps narrow margins at any height, so
    // that they leave the value its room.
    readonly property bool _compact: height < implicitHeight / 2
    readonly property int _margin: Math.min(_compact ? TmUtils.Sizing.marginSmall : scaledMargin,
                                            Math.max(1, Math.floor(width / 8)))
    readonly property int _labelPixelSize: _compact ? 9 : scaledFontSizeLabel
    readonly property int _valuePixelSize: _compact ? 13 : scaledFontSizeValue
    readonly property int scaledSpacing: Math.max(2, _round(TmUtils.Sizing.spacingMedium * heightScale))
    readonly property bool _hasValue: LiveValue.hasValue(manager)
    readonly property real ratio: hasRange && _hasValue ? Math.max(0, Math.min(1, (throttle.currentValue - manager.minValue)
                                                                                / (manager.maxValue - manager.minValue))) : 0
    readonly property int filledSegments: isNaN(ratio * scaledSegmentCount) ? 0 : _round(ratio * scaledSegmentCount)
    readonly property color barColor: ratio >= criticalThreshold ? TmUtils.Colors.error
                                    : ratio >= warningThreshold ? TmUtils.Colors.warning : TmUtils.Colors.success
    readonly property int _valueKind: manager ? manager.valueKind : -1
    readonly property color _unlitColor: TmUtils.Colors.alphaColor(TmUtils.Colors.outline, 0.4)

    signal clicked()

    color: TmUtils.Colors.transparent
    implicitWidth: 240
    implicitHeight: 120

    function _round(x) {
        return Math.floor(x + 0.5)
    }

    function formatValue(v) {
        return LiveValue.text(manager, v, _valueKind, decimals)
    }

    function formatLabel(v) {
        return TmUtils.ValueFormat.label(v, _valueKind, decimals)
    }

    // Percentage mode: a value that is not a number reads as the absolute modes show it.
    function _percentText() {
        if (!_hasValue)
            return LiveValue.text(manager, 0, _valueKind, decimals)
        if (isNaN(ratio))
            return "\u2014"
        return _round(ratio * 100) + "%"
    }

    ThrottledValueProxy {
        id: throttle

        objectName: "throttle"
        source: root.manager
        interval: 250
    }

    // The value row comes first; the caption and then the bar take their rows only while the
    // card is tall enough, and the range ends only while the row is wide enough. The rows are as
    // wide as the card, never as wide as their texts: a layout wider than the card would resize
    // its texts and then itself again without end.
    ColumnLayout {
        id: column

        readonly property real _innerHeight: root.height - 2 * root._margin
        readonly property bool _captionFits: _innerHeight >= valueRow.implicitHeight + spacing + captionRow.implicitHeight
        readonly property bool _barFits: _innerHeight >= valueRow.implicitHeight + spacing + root.scaledSegmentHeight
                                         + (_captionFits ? spacing + captionRow.implicitHeight : 0)

        anchors.fill: parent
        anchors.margins: root._margin
        spacing: root._compact ? 1 : root.scaledSpacing

        RowLayout {
            id: captionRow

            Layout.fillWidth: true
            Layout.minimumWidth: 0
            visible: column._captionFits
            spacing: TmUtils.Sizing.spacingSmall

            Text {
                visible: root.iconText.length > 0
                text: root.iconText
                font.family: root.iconFontFamily
                font.pixelSize: root._labelPixelSize
                color: TmUtils.Colors.textSecondary
            }

            SignalLabel {
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                interfaceName: root.interfaceName
                signalName: root.signalName
                isBound: root.isBound
                pixelSize: root._labelPixelSize
            }
        }

        RowLayout {
            id: valueRow

            readonly property bool _rangeFits: minLabel.implicitWidth + maxLabel.implicitWidth + valueText.implicitWidth
                                               + (primaryUnit.visible ? primaryUnit.implicitWidth + spacing : 0)
                                               + 4 * spacing <= width
            // The unit stands beside the value only while the value keeps at least the unit's
            // size there; in a narrower card the value alone takes the row.
            readonly property bool _unitFits: valueText.implicitWidth * root._labelPixelSize / root._valuePixelSize
                                              + primaryUnit.implicitWidth + spacing <= width

            Layout.fillWidth: true
            Layout.minimumWidth: 0
            spacing: TmUtils.Sizing.spacingSmall
            opacity: LiveValue.opacity(root.manager)

            Text {
                id: minLabel

                objectName: "minLabel"
                visible: root.displayMode === MetricCardWidget.DisplayMode.AbsoluteOfMax && valueRow._rangeFits
                text: root.manager ? root.formatLabel(root.manager.minValue) : ""
                font.family: TmUtils.Fonts.regular
                font.pixelSize: root._labelPixelSize
                color: TmUtils.Colors.textTertiary
                Layout.alignment: Qt.AlignBaseline
            }

            Item {
                Layout.fillWidth: true
            }

            // The value in either mode; it shrinks rather than leave the card.
            Text {
                id: valueText

                readonly property bool asPercentage: root.displayMode === MetricCardWidget.DisplayMode.Percentage

                objectName: asPercentage ? "primaryAsPercentage" : "primaryAsAbsolute"
                Layout.maximumWidth: Math.max(0, valueRow.width - (primaryUnit.visible ? primaryUnit.implicitWidth + valueRow.spacing : 0))
                text: asPercentage ? root._percentText() : root.formatValue(throttle.currentValue)
                textFormat: Text.PlainText
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.min(root._labelPixelSize, root._valuePixelSize)
                font.family: TmUtils.Fonts.regular
                font.pixelSize: root._valuePixelSize
                font.bold: true
                color: TmUtils.Colors.textPrimary
            }

            Text {
                id: primaryUnit

                objectName: "primaryUnit"
                visible: root.displayMode !== MetricCardWidget.DisplayMode.Percentage && root.unit.length > 0 && root._hasValue
                         && valueRow._unitFits
                text: root.unit
                textFormat: Text.PlainText
                font.family: TmUtils.Fonts.regular
                font.pixelSize: root._labelPixelSize
                color: TmUtils.Colors.textPrimary
                Layout.alignment: Qt.AlignBaseline
            }

            Item {
                Layout.fillWidth: true
            }

            Text {
                id: maxLabel

                objectName: "maxLabel"
                visible: root.displayMode === MetricCardWidget.DisplayMode.AbsoluteOfMax && valueRow._rangeFits
                text: root.manager ? root.formatLabel(root.manager.maxValue) : ""
                font.family: TmUtils.Fonts.regular
                font.pixelSize: root._labelPixelSize
                color: TmUtils.Colors.textTertiary
                Layout.alignment: Qt.AlignBaseline
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: root.scaledSegmentHeight
            visible: column._barFits
            opacity: LiveValue.opacity(root.manager)

            Row {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                spacing: root.scaledSegmentSpacing

                Repeater {
                    objectName: "segments"
                    model: root.scaledSegmentCount

                    Rectangle {
                        required property int index
                        // A new value re-colours only the segments that it lights or darkens.
                        readonly property bool lit: index < root.filledSegments

                        width: root.scaledSegmentWidth
                        height: root.scaledSegmentHeight
                        radius: 1
                        color: lit ? root.barColor : root._unlitColor

                        Behavior on color {
                            ColorAnimation { duration: 180; easing.type: Easing.OutQuad }
                        }
                    }
                }
            }
        }

    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.clicked()
    }
}
