import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0

// One option: its name and explanation on the left, the control that edits it on the right.
Item {
    id: root

    property string label
    property string description
    property bool showDivider: true
    default property alias control: controlSlot.children

    Layout.fillWidth: true
    implicitHeight: layout.implicitHeight + 2 * Sizing.marginMedium

    Rectangle {
        objectName: "rowDivider"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: Sizing.borderSmall
        color: Colors.divider
        visible: root.showDivider
    }

    RowLayout {
        id: layout

        anchors.fill: parent
        anchors.topMargin: Sizing.marginMedium
        anchors.bottomMargin: Sizing.marginMedium
        spacing: Sizing.spacingLarge

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2

            Label {
                text: root.label
                font.pixelSize: Sizing.fontSizeMedium
                color: Colors.textPrimary
                Layout.fillWidth: true
                elide: Text.ElideRight
            }

            Label {
                text: root.description
                font.pixelSize: Sizing.fontSizeSmall
                color: Colors.textTertiary
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                visible: text.length > 0
            }
        }

        Item {
            id: controlSlot

            Layout.preferredWidth: childrenRect.width
            Layout.preferredHeight: Math.max(childrenRect.height, Sizing.fontSizeLarge)
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        }
    }
}
