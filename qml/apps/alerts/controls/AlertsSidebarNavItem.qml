import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils

// One entry of the alerts sidebar.
Rectangle {
    id: root

    property string itemTitle
    property string itemIconSource
    property bool selected: false

    signal clicked()

    implicitHeight: layout.implicitHeight + 2 * TmUtils.Sizing.marginMedium
    radius: TmUtils.Sizing.radiusSmall
    color: selected ? TmUtils.Colors.selected : (mouseArea.containsMouse ? TmUtils.Colors.hover : TmUtils.Colors.transparent)

    Behavior on color {
        ColorAnimation {
            duration: 120
        }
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
            visible: String(root.itemIconSource) !== ""
        }

        Label {
            objectName: "navTitle"
            text: root.itemTitle
            font.pixelSize: TmUtils.Sizing.fontSizeMedium
            font.bold: root.selected
            color: TmUtils.Colors.textPrimary
            Layout.fillWidth: true
            elide: Text.ElideRight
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
