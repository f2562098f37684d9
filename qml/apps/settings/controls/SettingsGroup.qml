import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0

// A titled card of settings rows.
Item {
    id: root

    property string title
    property string description
    default property alias content: contentColumn.children

    implicitHeight: outer.implicitHeight

    ColumnLayout {
        id: outer

        anchors.left: parent.left
        anchors.right: parent.right
        spacing: Sizing.spacingMedium

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            // A target's name, typed by the user, is shown as typed.
            Label {
                text: root.title
                textFormat: Text.PlainText
                font.pixelSize: Sizing.fontSizeMedium
                font.bold: true
                color: Colors.textPrimary
                Layout.fillWidth: true
                elide: Text.ElideRight
                visible: text.length > 0
            }

            Label {
                text: root.description
                textFormat: Text.PlainText
                font.pixelSize: Sizing.fontSizeSmall
                color: Colors.textTertiary
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                visible: text.length > 0
            }
        }

        Rectangle {
            objectName: "groupCard"
            Layout.fillWidth: true
            Layout.preferredHeight: contentColumn.implicitHeight + 2 * Sizing.marginMedium
            color: Colors.surface
            border.color: Colors.outline
            border.width: Sizing.borderSmall
            radius: Sizing.radiusSmall

            ColumnLayout {
                id: contentColumn

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: Sizing.marginMedium
                spacing: 0
            }
        }
    }
}
