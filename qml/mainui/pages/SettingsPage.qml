import QtQuick
import imports.utils 1.0 as TmUtils
import apps.settings 1.0 as TmSettings

// The page of the settings area: a background in the theme's colour under the area's root view.
Rectangle {
    objectName: "settingsPage"
    color: TmUtils.Colors.background

    TmSettings.Main {
        anchors.fill: parent
    }
}
