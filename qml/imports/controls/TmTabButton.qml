import QtQuick
import QtQuick.Layouts
import QtQml.Models
import imports.controls 1.0 as TmControls
import imports.utils 1.0 as TmUtils

// One tab of a TmTabBar: its `index` must be its position in the bar's ObjectModel.
Item {
    id: root

    property string text: ""
    property alias pixelSize: _title.font.pixelSize
    property real verticalPadding: 12
    property bool showIcon: false
    property string iconSource: TmUtils.Icons.circle
    property color iconColor: TmUtils.Colors.textSecondary
    property bool showRemoveButton: false
    property int index: -1
    property bool selected: ListView.view ? ListView.view.currentIndex === ObjectModel.index : false
    property int removeBtnWidth: showRemoveButton ? removeBtn.width : 0

    signal clicked()
    signal removeRequested()

    implicitWidth: Math.max(80, mainLayout.implicitWidth + removeBtnWidth)
    implicitHeight: _title.contentHeight + 2 * verticalPadding
    opacity: mainMouseArea.pressed ? 0.7 : mainMouseArea.containsMouse ? 0.85 : 1

    onClicked: {
        if (ListView.view)
            ListView.view.currentIndex = index
    }

    Rectangle {
        id: mainRect

        color: TmUtils.Colors.transparent
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: root.showRemoveButton ? removeBtn.left : parent.right

        RowLayout {
            id: mainLayout

            anchors.fill: parent
            spacing: 8

            TmControls.TmIcon {
                visible: root.showIcon
                iconSource: root.iconSource
                iconColor: root.iconColor
                variant: TmControls.TmIconButton.Variant.Flat
                size: TmControls.TmIconButton.Size.Small
            }

            TmControls.TmH2 {
                id: _title
                objectName: "tabTitle"

                text: TmUtils.NameFormat.line(root.text)
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignCenter
                Layout.fillWidth: true
                visible: text !== ""
                color: root.selected ? TmUtils.Colors.textPrimary : TmUtils.Colors.textSecondary
                verticalAlignment: Qt.AlignVCenter
                horizontalAlignment: Qt.AlignHCenter
                font.pixelSize: 14
                font.capitalization: Font.Capitalize
                font.bold: true
            }
        }

        MouseArea {
            id: mainMouseArea

            anchors.fill: parent
            hoverEnabled: true
            onClicked: root.clicked()
        }
    }

    Item {
        id: removeBtn

        width: 20
        height: 20
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        visible: root.showRemoveButton

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: deleteArea.containsMouse ? TmUtils.Colors.error : "transparent"

            Behavior on color {
                ColorAnimation { duration: 120 }
            }
        }

        TmControls.ColoredImage {
            anchors.centerIn: parent
            width: 12
            height: 12
            source: TmUtils.Icons.close
            color: TmUtils.Colors.textPrimary
            fillMode: Image.PreserveAspectFit
        }

        MouseArea {
            id: deleteArea

            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.removeRequested()
        }
    }
}
