import QtQuick
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.alerts

// The alerts area: the sidebar over the monitor, rules and application-log views, all under the
// work-in-progress veil.
Item {
    id: root

    property int currentViewIndex: 0

    RowLayout {
        anchors.fill: parent
        spacing: 0

        AlertsSidebar {
            objectName: "alertsSidebar"
            Layout.preferredWidth: TmUtils.Constants.leftPanelWidth
            Layout.minimumWidth: 180
            Layout.fillHeight: true
            selectedViewIndex: root.currentViewIndex
            onViewSelected: (index) => root.currentViewIndex = index
        }

        StackLayout {
            objectName: "viewStack"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: root.currentViewIndex

            AlertMonitorView {
                objectName: "monitorView"
            }
            AlertRulesView {
                objectName: "rulesView"
            }
            AppLogView {
                objectName: "appLogView"
            }
        }
    }

    TmControls.WipOverlay {
        objectName: "wipOverlay"
        anchors.fill: parent
    }
}
