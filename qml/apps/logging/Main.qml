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

    LoggingShellView {
        objectName: "loggingShellView"
        anchors.fill: parent
        store: root.store
    }
}
