import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils

// The upper-case caption above a group of sidebar rows.
Item {
    id: root

    property string sectionName: ""

    implicitHeight: label.implicitHeight + TmUtils.Sizing.marginLarge + TmUtils.Sizing.marginSmall

    Label {
        id: label

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: TmUtils.Sizing.marginMedium
        anchors.bottomMargin: TmUtils.Sizing.marginSmall
        text: root.sectionName.toUpperCase()
        textFormat: Text.PlainText
        font.pixelSize: TmUtils.Sizing.fontSizeSmall
        font.bold: true
        color: TmUtils.Colors.textTertiary
        elide: Text.ElideRight
    }
}
