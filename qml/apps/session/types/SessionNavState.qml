import QtQuick

// What the session navigation panel shows; the page root binds every field to the list store.
QtObject {
    property var sessionsModel: null
    property int activeSessionId: -1
    property int selectedSessionId: -1
    property int currentPage: 0
    property int pageSize: 10
    property int totalCount: 0
    property bool loading: false
    // The list could not be read: what it shows is not known to be what is stored.
    property bool readFailed: false
}
