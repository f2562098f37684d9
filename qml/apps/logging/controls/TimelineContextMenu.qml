import QtQuick
import imports.controls 1.0 as TmControls

// The timeline's context menu: focus navigation, and pane edits when opened on a graph pane
// (paneIndex 0 or more). It shows the state its owner binds and reports each choice by a signal.
TmControls.TmContextMenu {
    id: root

    required property bool canFocus
    required property int focusDepth
    property int paneIndex: -1
    property bool canAddPane: false
    property bool canRemovePane: false

    signal focusRequested()
    signal popRequested()
    signal clearRequested()
    signal addPaneRequested()
    signal removePaneRequested()

    TmControls.TmContextMenuItem {
        objectName: "focusItem"
        text: qsTr("Focus on window")
        enabled: root.canFocus
        onTriggered: root.focusRequested()
    }
    TmControls.TmContextMenuItem {
        objectName: "popItem"
        text: qsTr("Zoom out one level")
        enabled: root.focusDepth > 0
        onTriggered: root.popRequested()
    }
    TmControls.TmContextMenuItem {
        objectName: "clearItem"
        text: qsTr("Show full session")
        enabled: root.focusDepth > 0
        onTriggered: root.clearRequested()
    }
    TmControls.TmContextMenuSeparator {
        objectName: "paneSeparator"
        visible: root.paneIndex >= 0
    }
    TmControls.TmContextMenuItem {
        objectName: "addPaneItem"
        text: qsTr("Add graph below")
        visible: root.paneIndex >= 0
        enabled: root.canAddPane
        onTriggered: root.addPaneRequested()
    }
    TmControls.TmContextMenuItem {
        objectName: "removePaneItem"
        text: qsTr("Remove this graph")
        visible: root.paneIndex >= 0
        enabled: root.canRemovePane
        onTriggered: root.removePaneRequested()
    }
}
