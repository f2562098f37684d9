import QtQuick
import apps.logging

// The logging area: one store for everything the page knows, shown by the shell view.
Item {
    id: root

    property RootStore store: RootStore {}

    onVisibleChanged: {
        if (visible)
            store.applyDefaultSelection()
    }

    // A list that could not be read when the page was shown gets its default once it is read.
    Connections {
        target: root.store.archiveModel
        function onReadFailedChanged() {
            if (root.visible && !root.store.archiveModel.readFailed)
                root.store.applyDefaultSelection()
        }
    }

    LoggingShellView {
        objectName: "loggingShellView"
        anchors.fill: parent
        store: root.store
    }
}
