import QtQuick
import imports.utils 1.0 as TmUtils

// An area filled by the nine-patch card picture; corners and shadow keep their size.
Item {
    id: root

    property alias borderImage: borderImage

    BorderImage {
        id: borderImage
        anchors.fill: parent
        source: TmUtils.Images.cardSource
        border.left: 100
        border.right: 100
        border.top: 100
        border.bottom: 100
    }
}
