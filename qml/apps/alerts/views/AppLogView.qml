import QtQuick
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import imports.commonstores 1.0 as TmStores

// The application's event log, the same one the status bar shows.
Item {
    id: root

    TmControls.EventLogView {
        objectName: "eventLogView"
        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginLarge
        model: TmStores.EventLogModel
        onClearRequested: TmStores.EventLogModel.clear()
    }
}
