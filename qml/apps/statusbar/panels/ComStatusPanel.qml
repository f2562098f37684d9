import QtQuick
import QtQuick.Controls
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import "../controls"

// The strip of interface states in the status bar; requests of its items pass through unchanged.
Item {
    id: root

    property alias model: listView.model
    property Item popoverClearOf: null

    signal requestConnect(string interfaceName)
    signal requestDisconnect(string interfaceName)

    Rectangle {
        id: panelFrame

        anchors.fill: parent
        anchors.margins: 2
        color: TmUtils.Colors.surfaceVariant

        ListView {
            id: listView
            objectName: "interfaceList"

            anchors.fill: parent
            anchors.margins: 6
            orientation: ListView.Horizontal
            // Rows are made as they come into view, none ahead of it between frames: the rows go at once
            // when another interface or session is shown, and Qt 6.4 warns of a row it was making ahead.
            cacheBuffer: 0
            spacing: 6
            clip: true
            interactive: true
            boundsBehavior: Flickable.StopAtBounds

            delegate: ComInterfaceDelegate {
                popoverClearOf: root.popoverClearOf
                onRequestComConnect: (interfaceName) => root.requestConnect(interfaceName)
                onRequestComDisconnect: (interfaceName) => root.requestDisconnect(interfaceName)
            }

            // Interfaces beyond the strip's end slide into view under the wheel.
            TmControls.SidewaysWheel {
                objectName: "interfaceWheel"
                view: listView
            }

            ScrollIndicator.horizontal: ScrollIndicator {
                objectName: "interfaceScrollIndicator"
            }
        }
    }
}
