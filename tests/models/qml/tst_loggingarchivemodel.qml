import QtQuick
import QtQml.Models
import QtTest
import apps.logging

// The logging views create the model in QML and feed it Backend.loggingArchive().
TestCase {
    name: "LoggingArchiveModelQml"

    LoggingArchiveModel {
        id: archive
    }

    Instantiator {
        id: groups
        model: archive
        delegate: QtObject {
            required property int sessionId
            required property string sessionName
            required property bool isOrphan
            required property var runs
            readonly property string label: sessionName + (isOrphan ? " (orphan)" : "") + ": " + runs.length
        }
    }

    function test_rowsFollowTheGivenGroups() {
        compare(groups.count, 0)
        archive.setArchive([{ sessionId: 3, sessionName: "Bench", isOrphan: false, runs: [{ runId: "a" }, { runId: "b" }] },
                            { sessionId: -1, sessionName: "Archived", isOrphan: true, runs: [] }])
        compare(groups.count, 2)
        compare(groups.objectAt(0).label, "Bench: 2")
        compare(groups.objectAt(1).label, "Archived (orphan): 0")
        compare(groups.objectAt(1).sessionId, -1)
        archive.setArchive([])
        compare(groups.count, 0)
    }
}
