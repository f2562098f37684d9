import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils

// One session of the paged list: name, a second line, the chevron of the current row and a bold
// name for the active session.
Rectangle {
    id: root

    property string itemTitle: ""
    property string itemDescription: ""
    property bool currentItem: ListView.isCurrentItem
    property bool activeItem: false

    signal clicked()

    implicitHeight: layout.implicitHeight + 2 * TmUtils.Sizing.marginMedium
    radius: TmUtils.Sizing.radiusSmall
    color: currentItem ? TmUtils.Colors.selected
                       : mouseArea.containsMouse ? TmUtils.Colors.hover : TmUtils.Colors.transparent

    Behavior on color {
        ColorAnimation { duration: 120 }
    }

    RowLayout {
        id: layout

        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginMedium
        spacing: TmUtils.Sizing.spacingSmall

        Image {
            objectName: "chevron"
            source: TmUtils.Icons.chevronRight
            sourceSize.width: 20
            sourceSize.height: 20
            fillMode: Image.PreserveAspectFit
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            opacity: root.currentItem ? 1 : 0
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Label {
                objectName: "titleLabel"
                Layout.fillWidth: true
                text: TmUtils.NameFormat.line(root.itemTitle)
                textFormat: Text.PlainText
                font.pixelSize: 14
                font.bold: root.activeItem
                color: TmUtils.Colors.textPrimary
                elide: Text.ElideRight
            }

            Label {
                objectName: "descriptionLabel"
                Layout.fillWidth: true
                text: root.itemDescription
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: TmUtils.Colors.textTertiary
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
