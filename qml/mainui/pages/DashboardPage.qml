import QtQuick
import imports.utils 1.0 as TmUtils
import apps.dashboard 1.0 as TmDash

// The page of the dashboard area: the area's root view over a background in the theme's colour.
Rectangle {
    objectName: "dashboardPage"
    color: TmUtils.Colors.background

    TmDash.Main {
        objectName: "dashboardMain"
        anchors.fill: parent
    }
}
