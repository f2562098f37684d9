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
    property string unit: isBound ? manager.unit : ""
    readonly property var manager: interfaceName.length > 0 && signalName.length > 0
                                   ? SingleSignalManagerRegistry.manager(interfaceName, signalName, 1) : null
    readonly property bool isBound: manager !== null
    readonly property bool hasRange: isBound && manager.maxValue > manager.minValue
    property int decimals: 1
    readonly property int _autoDisplayMode: !isBound ? MetricCardWidget.DisplayMode.Percentage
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
    readonly property int scaledSegmentCount: Math.max(4, Math.floor(Math.max(0, width - 2 * scaledMargin)
                                                                     / (scaledSegmentWidth + scaledSegmentSpacing)))
    readonly property int scaledFontSizeLabel: Math.max(10, Math.min(12, _round(TmUtils.Sizing.fontSizeMedium * heightScale)))
    readonly property int scaledFontSizeValue: Math.max(14, _round(TmUtils.Sizing.fontSizeLarge * heightScale))
    readonly property int scaledMargin: Math.max(8, _round(TmUtils.Sizing.marginLarge * heightScale))
    readonly property int scaledSpacing: Math.max(2, _round(TmUtils.Sizing.spacingMedium * heightScale))
    readonly property real ratio: hasRange ? Math.max(0, Math.min(1, (throttle.currentValue - manager.minValue)
                                                                   / (manager.maxValue - manager.minValue))) : 0
    readonly property int filledSegments: isNaN(ratio * scaledSegmentCount) ? 0 : _round(ratio * scaledSegmentCount)
    readonly property color barColor: ratio >= criticalThreshold ? TmUtils.Colors.error
                                    : ratio >= warningThreshold ? TmUtils.Colors.warning : TmUtils.Colors.success
    readonly property int _valueKind: isBound ? manager.valueKind : -1
    readonly property color _unlitColor: TmUtils.Colors.alphaColor(TmUtils.Colors.outline, 0.4)

    signal clicked()

    color: TmUtils.Colors.transparent
    implicitWidth: 240
    implicitHeight: 120

    function _round(x) {
        return Math.floor(x + 0.5)
    }

    function formatValue(v) {
        return TmUtils.ValueFormat.value(v, _valueKind, decimals)
    }

    function formatLabel(v) {
        return TmUtils.ValueFormat.label(v, _valueKind, decimals)
    }

    // Percentage mode: a value that is not a number reads as the absolute modes show it.
    function _percentText() {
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

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: root.scaledMargin
        spacing: root.scaledSpacing

        RowLayout {
            Layout.fillWidth: true
            spacing: TmUtils.Sizing.spacingSmall

            Text {
                visible: root.iconText.length > 0
                text: root.iconText
                font.family: root.iconFontFamily
                font.pixelSize: root.scaledFontSizeLabel
                color: TmUtils.Colors.textSecondary
            }

            SignalLabel {
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                interfaceName: root.interfaceName
                signalName: root.signalName
                isBound: root.isBound
                pixelSize: root.scaledFontSizeLabel
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: TmUtils.Sizing.spacingSmall

            Text {
                id: minLabel

                objectName: "minLabel"
                visible: root.displayMode === MetricCardWidget.DisplayMode.AbsoluteOfMax
                text: root.isBound ? root.formatLabel(root.manager.minValue) : ""
                font.family: TmUtils.Fonts.regular
                font.pixelSize: root.scaledFontSizeLabel
                color: TmUtils.Colors.textTertiary
                Layout.alignment: Qt.AlignBaseline
            }

            Text {
                objectName: "primaryAsPercentage"
                visible: root.displayMode === MetricCardWidget.DisplayMode.Percentage
                text: root._percentText()
                font.family: TmUtils.Fonts.regular
                font.pixelSize: root.scaledFontSizeValue
                font.bold: true
                color: TmUtils.Colors.textPrimary
            }

            Item {
                Layout.fillWidth: true
            }

            Text {
                objectName: "primaryAsAbsolute"
                visible: root.displayMode !== MetricCardWidget.DisplayMode.Percentage
                text: root.formatValue(throttle.currentValue)
                font.family: TmUtils.Fonts.regular
                font.pixelSize: root.scaledFontSizeValue
                font.bold: true
                color: TmUtils.Colors.textPrimary
            }

            Text {
                objectName: "primaryUnit"
                visible: root.displayMode !== MetricCardWidget.DisplayMode.Percentage && root.unit.length > 0
                text: root.unit
                textFormat: Text.PlainText
                font.family: TmUtils.Fonts.regular
                font.pixelSize: root.scaledFontSizeLabel
                color: TmUtils.Colors.textPrimary
                Layout.alignment: Qt.AlignBaseline
            }

            Item {
                Layout.fillWidth: true
            }

            Text {
                objectName: "maxLabel"
                visible: root.displayMode === MetricCardWidget.DisplayMode.AbsoluteOfMax
                text: root.isBound ? root.formatLabel(root.manager.maxValue) : ""
                font.family: TmUtils.Fonts.regular
                font.pixelSize: root.scaledFontSizeLabel
                color: TmUtils.Colors.textTertiary
                Layout.alignment: Qt.AlignBaseline
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: root.scaledSegmentHeight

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
