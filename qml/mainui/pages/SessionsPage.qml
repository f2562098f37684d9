import QtQuick
import imports.utils 1.0 as TmUtils
import apps.session 1.0 as TmSession

// The page of the sessions area: a background in the theme's colour under the area's root view.
Rectangle {
    objectName: "sessionsPage"
    color: TmUtils.Colors.background

    TmSession.Main {
        objectName: "sessionsMain"
        anchors.fill: parent
    }
}
