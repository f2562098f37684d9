import QtQuick
import imports.utils 1.0 as TmUtils
import apps.alerts 1.0 as TmAlerts

// The page of the alerts area: a background in the theme's colour under the area's root view.
Rectangle {
    objectName: "alertsPage"
    color: TmUtils.Colors.background

    TmAlerts.Main {
        anchors.fill: parent
    }
}
