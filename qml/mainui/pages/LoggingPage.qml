import QtQuick
import imports.utils 1.0 as TmUtils
import apps.logging 1.0 as Logging

// The page of the logging area: a background in the theme's colour under the area's root view.
Rectangle {
    objectName: "loggingPage"
    color: TmUtils.Colors.background

    Logging.Main {
        objectName: "loggingMain"
        anchors.fill: parent
    }
}
