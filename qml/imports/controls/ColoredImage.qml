import QtQuick
import imports.controls 1.0 as TmControls

// Draws a picture, as a rule a monochrome icon, in one colour whatever colours the file holds. The
// picture is recoloured as it is loaded (TintedImages), so that no offscreen layer and effect is
// made for each picture, and equal pictures in equal colours share one image.
Item {
    id: coloredImageRoot

    property color color: "white"
    // The picture: a file or a resource.
    property url source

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
        source: TmControls.TintedImages.url(coloredImageRoot.source, coloredImageRoot.color)
    }
}
