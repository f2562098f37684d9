import QtQuick
import imports.utils 1.0 as TmUtils
import "../controls" as TmControls

// The navigation rail: one button per page. It widens after the pointer rests on it and reports
// the page id of a clicked button; its host decides which page is shown.
Rectangle {
    id: mainNav

    property int activePageId: TmUtils.Constants.sessionsPageId
    property bool expanded: false

    signal navItemChanged(int index)

    function handleNavClick(btn, index) {
        navItemChanged(index)
    }

    color: TmUtils.Colors.surface
    clip: true
    implicitWidth: expanded ? 150 : 60

    Behavior on implicitWidth {
        NumberAnimation { duration: 250; easing.type: Easing.InOutQuad }
    }

    HoverHandler {
        onHoveredChanged: {
            if (hovered) {
                collapseTimer.stop()
                expandTimer.start()
            } else {
                expandTimer.stop()
                collapseTimer.start()
            }
        }
    }

    Timer {
        id: expandTimer
        interval: 1200
        repeat: false
        onTriggered: mainNav.expanded = true
    }

    Timer {
        id: collapseTimer
        interval: 1200
        repeat: false
        onTriggered: mainNav.expanded = false
    }

    TmControls.NavButton {
        id: btn1
        objectName: "navSessions"
        text: "Sessions"
        iconSource: TmUtils.Icons.home
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.topMargin: 20
        width: parent.width
        explicitHeight: 50
        showText: mainNav.expanded
        checked: mainNav.activePageId === TmUtils.Constants.sessionsPageId
        onClicked: mainNav.handleNavClick(btn1, TmUtils.Constants.sessionsPageId)
    }
    TmControls.NavButton {
        id: btn2
        objectName: "navDashboard"
        text: "Dashboard"
        iconSource: TmUtils.Icons.dashboard
        anchors.left: parent.left
        anchors.top: btn1.bottom
        width: parent.width
        explicitHeight: 50
        showText: mainNav.expanded
        checked: mainNav.activePageId === TmUtils.Constants.dashboardPageId
        onClicked: mainNav.handleNavClick(btn2, TmUtils.Constants.dashboardPageId)
    }
    TmControls.NavButton {
        id: btn3
        objectName: "navAlerts"
        text: "Alerts"
        iconSource: TmUtils.Icons.warning
        anchors.left: parent.left
        anchors.top: btn2.bottom
        width: parent.width
        explicitHeight: 50
        showText: mainNav.expanded
        checked: mainNav.activePageId === TmUtils.Constants.alertPageId
        onClicked: mainNav.handleNavClick(btn3, TmUtils.Constants.alertPageId)
    }
    TmControls.NavButton {
        id: btn4
        objectName: "navLogging"
        text: "Logging"
        iconSource: TmUtils.Icons.save
        anchors.left: parent.left
        anchors.top: btn3.bottom
        width: parent.width
        explicitHeight: 50
        showText: mainNav.expanded
        checked: mainNav.activePageId === TmUtils.Constants.loggingPageId
        onClicked: mainNav.handleNavClick(btn4, TmUtils.Constants.loggingPageId)
    }
    TmControls.NavButton {
        id: btn5
        objectName: "navSettings"
        text: "Settings"
        iconSource: TmUtils.Icons.settings
        anchors.left: parent.left
        anchors.top: btn4.bottom
        width: parent.width
        explicitHeight: 50
        showText: mainNav.expanded
        checked: mainNav.activePageId === TmUtils.Constants.settingsPageId
        onClicked: mainNav.handleNavClick(btn5, TmUtils.Constants.settingsPageId)
    }
}
