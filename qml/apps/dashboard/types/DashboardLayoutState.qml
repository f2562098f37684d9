import QtQuick

// What the dashboard view, canvas and toolbar show: bound by the page root from the stores.
// Only the two side-panel flags are written by the view itself.
QtObject {
    property var layoutModel: null
    property var dashboardsModel: null
    // The session whose dashboards show.
    property int sessionId: -1
    // The sessions deleted while the program runs: nothing may be stored for them any more.
    property var deletedSessionIds: []
    property int currentDashboardId: -1
    property bool editMode: false
    // The dashboards could not be read: an empty board is not known to be empty.
    property bool readFailed: false
    property bool signalPanelExpanded: false
    property bool libraryPanelExpanded: false
    property int columns: 24
    property int rows: 24
    property int gutter: 8
    property string backgroundMode: "color"
    property string backgroundColor: ""
    property url backgroundImage
}
