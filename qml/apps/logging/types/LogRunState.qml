import QtQuick

// The selected recording as the logging views read it. The owner binds every field; views never
// write them. runId is "external" while an external log folder is selected (its path in externalUrl).
QtObject {
    property string runId: ""
    property string name: ""
    property var startTime: undefined
    property var endTime: undefined
    property int status: -1
    property string measurement: ""
    property string parentSessionName: ""
    property string externalUrl: ""
    property string archivePath: ""
    property var artifacts: ({})
    property var events: []
    // The database could not be read for this recording (another program holds it): the fields are
    // empty, not the recording; they fill in once it is read again.
    property bool unread: false
}
