import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils

// A small bold caption in letter-spaced capitals.
Item {
    id: root

    required property string text
    property int letterSpacing: 2
    property bool bold: true

    implicitWidth: lbl.implicitWidth
    implicitHeight: lbl.implicitHeight

    Label {
        id: lbl
        text: root.text
        font.pixelSize: TmUtils.Sizing.fontSizeSmall
        font.capitalization: Font.AllUppercase
        font.letterSpacing: root.letterSpacing
        font.bold: root.bold
        color: TmUtils.Colors.textTertiary
    }
}
