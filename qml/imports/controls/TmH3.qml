import QtQuick
import imports.controls 1.0 as TmControls

TmControls.TmBaseText {
    font.pixelSize: 32
    lineHeight: 1
    elide: Text.ElideRight
}
