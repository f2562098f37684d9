import QtQuick
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import apps.dashboard

// The body of the dashboard page: the toolbar over the canvas. Every request of either is passed
// up under the view's own signal names; the view changes no stored data.
Item {
    id: root

    required property DashboardLayoutState layoutState
    required property WidgetCatalogState catalogState
    required property var comInterfacesSignalsModel
    required property string activeSessionName

    signal widgetDeleteRequested(int widgetId)
    signal widgetDropped(string type, int col, int row, int colSpan, int rowSpan)
    signal widgetResizeRequested(int widgetId, int newColSpan, int newRowSpan)
    signal widgetMoveRequested(int widgetId, int col, int row)
    signal editModeToggled()
    signal dataSignalDropped(int widgetId, string interfaceName, var signal)
    signal dashboardSwitchRequested(int id)
    signal dashboardCreateRequested(string name)
    signal dashboardDeleteRequested(int id)
    signal dashboardRenameRequested(int id, string name)
    signal viewRawConsoleRequested()
    signal backgroundColorSelected(color color)
    signal backgroundImageSelected(url source)
    signal backgroundResetRequested()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        DashboardToolbar {
            id: toolbar

            objectName: "dashboardToolbar"
            layoutState: root.layoutState
            activeSessionName: root.activeSessionName
            visible: !TmUtils.WindowContext.zenMode

            onEditModeToggled: root.editModeToggled()
            onDashboardSwitchRequested: id => root.dashboardSwitchRequested(id)
            onDashboardCreateRequested: name => root.dashboardCreateRequested(name)
            onDashboardDeleteRequested: id => root.dashboardDeleteRequested(id)
            onDashboardRenameRequested: (id, name) => root.dashboardRenameRequested(id, name)
            onViewRawConsoleRequested: root.viewRawConsoleRequested()
            onBackgroundColorSelected: color => root.backgroundColorSelected(color)
            onBackgroundImageSelected: source => root.backgroundImageSelected(source)
            onBackgroundResetRequested: root.backgroundResetRequested()
        }

        DashboardCanvasPanel {
            id: canvas

            objectName: "canvas"
            Layout.fillWidth: true
            Layout.fillHeight: true
            layoutState: root.layoutState

            onWidgetDeleteRequested: widgetId => root.widgetDeleteRequested(widgetId)
            onWidgetResizeRequested: (widgetId, newColSpan, newRowSpan) =>
                                     root.widgetResizeRequested(widgetId, newColSpan, newRowSpan)
            onWidgetMoveRequested: (widgetId, col, row) => root.widgetMoveRequested(widgetId, col, row)
            onDataSignalDropped: (widgetId, interfaceName, dsignal) =>
                                 root.dataSignalDropped(widgetId, interfaceName, dsignal)
            onWidgetDropped: (type, col, row, colSpan, rowSpan) => root.widgetDropped(type, col, row, colSpan, rowSpan)
        }
    }
}
