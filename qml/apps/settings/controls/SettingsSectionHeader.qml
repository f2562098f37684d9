import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0

// The caption above a section of the settings sidebar, in capitals.
Item {
    id: root

    property string sectionName

    implicitHeight: label.implicitHeight + Sizing.marginLarge + Sizing.marginSmall

    Label {
        id: label

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Sizing.marginSmall
        anchors.leftMargin: Sizing.marginMedium
        text: root.sectionName.toUpperCase()
        font.pixelSize: Sizing.fontSizeSmall
        font.bold: true
        color: Colors.textTertiary
        elide: Text.ElideRight
    }
}
