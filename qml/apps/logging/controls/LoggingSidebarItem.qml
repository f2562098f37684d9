import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0

// A selectable sidebar row: optional icon, title and optional description.
Rectangle {
    id: root

    property string itemTitle: ""
    property string itemDescription: ""
    property string itemIconSource: ""
    property bool selected: false

    signal clicked()

    implicitHeight: layout.implicitHeight + 2 * Sizing.marginMedium
    radius: Sizing.radiusSmall
    color: selected ? Colors.selected : mouseArea.containsMouse ? Colors.hover : Colors.transparent

    Behavior on color {
        ColorAnimation { duration: 120 }
    }

    RowLayout {
        id: layout

        anchors.fill: parent
        anchors.margins: Sizing.marginMedium
        spacing: Sizing.spacingMedium

        Image {
            id: icon

            source: root.itemIconSource
            sourceSize.width: 20
            sourceSize.height: 20
            fillMode: Image.PreserveAspectFit
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            visible: root.itemIconSource !== ""
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Label {
                id: titleLabel

                Layout.fillWidth: true
                text: root.itemTitle
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.bold: root.selected
                color: Colors.textPrimary
                elide: Text.ElideRight
            }

            Label {
                id: descriptionLabel

                Layout.fillWidth: true
                text: root.itemDescription
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Colors.textTertiary
                wrapMode: Text.WordWrap
                visible: text !== ""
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
