import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils

// A list row with an optional icon, a one-line title and a wrapping description. Selection is
// the owner's; a click is only reported.
Rectangle {
    id: root

    property string itemTitle: ""
    property string itemDescription: ""
    property string itemIconSource: ""
    property bool selected: false

    signal clicked()

    implicitHeight: layout.implicitHeight + 2 * TmUtils.Sizing.marginMedium
    radius: TmUtils.Sizing.radiusSmall
    color: selected ? TmUtils.Colors.selected : mouseArea.containsMouse ? TmUtils.Colors.hover : TmUtils.Colors.transparent

    Behavior on color {
        ColorAnimation { duration: 120 }
    }

    RowLayout {
        id: layout

        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginMedium
        spacing: TmUtils.Sizing.spacingMedium

        Image {
            source: root.itemIconSource
            sourceSize.width: 20
            sourceSize.height: 20
            fillMode: Image.PreserveAspectFit
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            visible: root.itemIconSource.length > 0
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Label {
                Layout.fillWidth: true
                text: TmUtils.NameFormat.line(root.itemTitle)
                textFormat: Text.PlainText
                font.pixelSize: TmUtils.Sizing.fontSizeMedium
                font.bold: root.selected
                color: TmUtils.Colors.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            Label {
                Layout.fillWidth: true
                text: root.itemDescription
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                color: TmUtils.Colors.textTertiary
                wrapMode: Text.WordWrap
                visible: text.length > 0
            }
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
