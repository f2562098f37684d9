import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The registered external log folders, one path per row. A left click selects a folder, a right
// click offers "Remove from list"; the owner decides what happens and hands back the selection.
Item {
    id: root

    property alias model: list.model
    property alias count: list.count
    property string selectedPath: ""
    readonly property real rowHeight: rowMetrics.implicitHeight

    signal folderSelected(string path)
    signal folderRemoveRequested(string path)

    function heightForRows(rows) {
        return rows * rowHeight + Math.max(0, rows - 1) * list.spacing
    }

    implicitHeight: list.count > 0 ? heightForRows(list.count) : emptyState.implicitHeight

    Label {
        id: rowMetrics

        visible: false
        text: "Ag"
    }

    ListView {
        id: list

        // The rows leave room for the bar, which would stand over their paths.
        readonly property real rowWidth: width - scrollBar.room

        objectName: "folderList"
        anchors.fill: parent
        anchors.leftMargin: TmUtils.Sizing.marginMedium
        anchors.rightMargin: TmUtils.Sizing.marginMedium
        spacing: TmUtils.Sizing.spacingMedium
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        boundsMovement: Flickable.StopAtBounds

        ScrollBar.vertical: TmControls.TmListScrollBar {
            id: scrollBar

            objectName: "folderScrollBar"
        }

        delegate: Item {
            id: row

            required property string modelData
            readonly property bool isSelected: modelData === root.selectedPath
            property bool showToolTip: false

            objectName: "folderRow"
            width: list.rowWidth
            height: root.rowHeight

            Label {
                id: pathLabel

                objectName: "pathLabel"
                width: row.width
                text: row.modelData
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                color: row.isSelected ? TmUtils.Colors.accent : TmUtils.Colors.textPrimary
                font.bold: row.isSelected

                TmControls.TmToolTip {
                    text: row.modelData
                    visible: row.showToolTip
                    delay: 800
                    timeout: 4000
                }
            }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onContainsMouseChanged: row.showToolTip = containsMouse
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton) {
                        contextMenu.path = row.modelData
                        contextMenu.popup()
                        return
                    }
                    root.folderSelected(row.modelData)
                }
            }
        }
    }

    Column {
        id: emptyState

        objectName: "emptyState"
        anchors.centerIn: parent
        width: root.width * 0.8
        spacing: 12
        visible: list.count === 0

        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "No external logs yet"
            color: TmUtils.Colors.textPrimary
            font.pixelSize: 16
            font.bold: true
        }
    }

    Menu {
        id: contextMenu

        property string path: ""

        objectName: "contextMenu"

        MenuItem {
            objectName: "removeItem"
            text: qsTr("Remove from list")
            onTriggered: root.folderRemoveRequested(contextMenu.path)
        }
    }
}
