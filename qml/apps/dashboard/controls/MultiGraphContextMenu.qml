import QtQuick
import imports.controls 1.0 as TmControls

// The multi-graph's pane menu: add a pane below, remove the pane it was opened on.
TmControls.TmContextMenu {
    id: root

    property bool canAddPane: false
    property bool canRemovePane: false
    // Why a pane cannot be added; shown over "Add graph below" while it is disabled.
    property string addPaneHint: ""

    signal addPaneRequested()
    signal removePaneRequested()

    TmControls.TmContextMenuItem {
        objectName: "addPaneItem"
        text: qsTr("Add graph below")
        enabled: root.canAddPane
        disabledToolTip: root.addPaneHint
        onTriggered: root.addPaneRequested()
    }

    TmControls.TmContextMenuItem {
        objectName: "removePaneItem"
        text: qsTr("Remove this graph")
        enabled: root.canRemovePane
        onTriggered: root.removePaneRequested()
    }
}
