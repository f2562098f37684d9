import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0

// The title block of a settings page.
Item {
    id: root

    property string title
    property string description

    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column

        anchors.left: parent.left
        anchors.right: parent.right
        spacing: Sizing.spacingSmall

        Label {
            text: root.title
            font.pixelSize: Sizing.fontSizeLarge
            font.bold: true
            color: Colors.textPrimary
            Layout.fillWidth: true
            elide: Text.ElideRight
        }

        Label {
            text: root.description
            font.pixelSize: Sizing.fontSizeMedium
            color: Colors.textTertiary
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: text.length > 0
        }
    }
}
