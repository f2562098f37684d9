import QtQuick
import imports.utils 1.0 as TmUtils

// The page of the logging area: a background in the theme's colour under the area's root view.
// The area's view lands here with its own module; until then the page stays empty.
Rectangle {
    objectName: "loggingPage"
    color: TmUtils.Colors.background
}
