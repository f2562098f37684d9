import QtQuick
import QtQuick.Shapes
import imports.utils 1.0 as TmUtils

// The callout on the tape's centre line: a bevelled box with an arrow pointing at the scale.
Item {
    id: root

    property string readoutText: "--"
    readonly property real _arrowWidth: 10
    readonly property real _bodyRadius: 3
    readonly property color _fill: TmUtils.Colors.surfaceContainer
    readonly property color _stroke: TmUtils.Colors.accent

    // From the text's natural width at its full size, measured apart from the shown text, which is
    // laid out in (and shrinks to fit) the width this sizes: the callout's width never waits on it.
    implicitWidth: Math.max(74, naturalText.advanceWidth + _arrowWidth + 12)
    implicitHeight: 40

    TextMetrics {
        id: naturalText

        text: root.readoutText
        font: readout.font
    }

    Shape {
        id: calloutShape

        anchors.fill: parent
        antialiasing: true

        ShapePath {
            fillColor: root._fill
            strokeColor: root._stroke
            strokeWidth: 2
            joinStyle: ShapePath.MiterJoin
            startX: 0
            startY: root.height / 2

            PathLine { x: root._arrowWidth; y: root._bodyRadius }
            PathLine { x: root._arrowWidth + root._bodyRadius; y: 0 }
            PathLine { x: root.width - root._bodyRadius; y: 0 }
            PathLine { x: root.width; y: root._bodyRadius }
            PathLine { x: root.width; y: root.height - root._bodyRadius }
            PathLine { x: root.width - root._bodyRadius; y: root.height }
            PathLine { x: root._arrowWidth + root._bodyRadius; y: root.height }
            PathLine { x: root._arrowWidth; y: root.height - root._bodyRadius }
            PathLine { x: 0; y: root.height / 2 }
        }
    }

    Text {
        id: readout

        objectName: "readout"
        anchors.fill: parent
        anchors.leftMargin: root._arrowWidth
        text: root.readoutText
        textFormat: Text.PlainText
        color: TmUtils.Colors.textPrimary
        font.pixelSize: 13
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        // A callout narrower than its text (the tape keeps it inside its body) shrinks the text,
        // or breaks a notice onto a second line.
        fontSizeMode: Text.Fit
        minimumPixelSize: 7
        wrapMode: Text.WordWrap
        maximumLineCount: 2
    }
}
