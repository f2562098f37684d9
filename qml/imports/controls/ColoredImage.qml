import QtQuick
import Qt5Compat.GraphicalEffects

// Draws a picture, as a rule a monochrome icon, in one colour whatever colours the file holds.
Item {
    id: coloredImageRoot

    property color color: "white"

    property alias asynchronous: image.asynchronous
    property alias cache: image.cache
    property alias fillMode: image.fillMode
    property alias horizontalAlignment: image.horizontalAlignment
    property alias mirror: image.mirror
    readonly property alias paintedHeight: image.paintedHeight
    readonly property alias paintedWidth: image.paintedWidth
    readonly property alias progress: image.progress
    property alias rotation: image.rotation
    property alias mipmap: image.mipmap
    property alias source: image.source
    property alias sourceSize: image.sourceSize
    readonly property alias status: image.status
    property alias verticalAlignment: image.verticalAlignment

    // The picture's own size is only the fallback: a caller that gives just a height gets the
    // width that keeps the picture's aspect, and one that gives both sizes gets exactly those.
    implicitWidth: image.implicitWidth
    implicitHeight: image.implicitHeight

    Image {
        id: image

        anchors.fill: parent
        smooth: true
        mipmap: true
        antialiasing: true
        fillMode: Image.PreserveAspectFit
        // Rasterise vector pictures at the height at which they are shown.
        sourceSize.height: Math.trunc(height) || 0

        // The colouring layer and its effect exist only while the icon is shown: a hidden icon, such
        // as those of a widget's edit controls outside edit mode, costs no effect to create or keep.
        layer.enabled: coloredImageRoot.visible
        layer.effect: ColorOverlay {
            color: coloredImageRoot.color
        }
    }
}
