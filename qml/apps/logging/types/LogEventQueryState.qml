import QtQuick

// The event search as the event query panel reads it; the owner binds every field to the event
// query store, which gives them their meaning. Views never write them.
QtObject {
    property var signalNames: []
    property var conditions: []
    property bool matchAll: true
    property real minDurationUs: 1000000
    property real mergeGapUs: 200000
    property bool wholeSession: true
    property bool canRun: false
    property var events: []
    property var summary: ({})
    property string error: ""
    property bool busy: false
    property bool stale: false
}
