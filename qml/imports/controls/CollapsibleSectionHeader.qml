import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils

// The title line of a side-list section: open or closed marker, upper-case title and an optional
// accessory. The user keeps the open state; a click only asks for a change.
Rectangle {
    id: root

    property string title: ""
    property bool expanded: true
    property bool collapsible: true
    property Component accessory: null
    property real accessorySize: 20

    signal toggleRequested()

    Layout.fillWidth: true
    implicitHeight: headerRow.implicitHeight + 2 * TmUtils.Sizing.marginSmall
    color: !collapsible ? TmUtils.Colors.transparent
                        : headerMouse.pressed ? TmUtils.Colors.pressed
                                              : headerMouse.containsMouse ? TmUtils.Colors.hover
                                                                          : TmUtils.Colors.transparent

    MouseArea {
        id: headerMouse
        objectName: "headerMouse"
        anchors.fill: parent
        enabled: root.collapsible
        hoverEnabled: root.collapsible
        cursorShape: Qt.PointingHandCursor
        onClicked: root.toggleRequested()
    }

    RowLayout {
        id: headerRow

        anchors.fill: parent
        anchors.leftMargin: TmUtils.Sizing.marginSmall
        anchors.rightMargin: TmUtils.Sizing.marginSmall
        spacing: 6

        Label {
            objectName: "marker"
            visible: root.collapsible
            text: root.expanded ? "\u25BC" : "\u25B6"
            font.pixelSize: TmUtils.Sizing.fontSizeXSmall
            color: TmUtils.Colors.accent
            Layout.alignment: Qt.AlignVCenter
        }

        Label {
            objectName: "titleLabel"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: TmUtils.NameFormat.line(root.title).toUpperCase()
            textFormat: Text.PlainText
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            font.bold: true
            color: TmUtils.Colors.accent
            elide: Text.ElideMiddle
        }

        Loader {
            visible: root.accessory !== null
            sourceComponent: root.accessory
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: root.accessorySize
            Layout.preferredHeight: root.accessorySize
        }
    }
}
