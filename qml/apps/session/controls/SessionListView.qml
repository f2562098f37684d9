pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.session

// One page of the session list with its pager and page-size choice; every request leaves as a
// signal.
Item {
    id: root

    required property var sessionsModel
    required property int activeSessionId
    required property int selectedSessionId
    required property int currentPage
    required property int pageSize
    required property int totalCount
    required property bool loading
    readonly property int totalPages: {
        const pages = Math.ceil(totalCount / pageSize)
        return isFinite(pages) ? pages : 0
    }
    readonly property alias itemCount: listView.count
    readonly property var pageSizes: [10, 20, 50, 100]
    readonly property bool _arrowsShown: totalCount >= pageSize
    // The size choice stays while a smaller size could still matter, so a user who picked a large
    // size can go back.
    readonly property bool _choiceShown: totalCount >= 10 || pageSize !== 10

    signal sessionSelected(int sessionId)
    signal sessionDeleteClicked(int sessionId)
    signal setActiveSessionRequested(int sessionId)
    signal nextPageRequested()
    signal previousPageRequested()
    signal sessionPageSizeChanged(int newCount)

    function findIndexBySessionId(sessionId) {
        for (let i = 0; sessionsModel && i < sessionsModel.count; ++i) {
            if (sessionsModel.get(i).sessionId === sessionId)
                return i
        }
        return -1
    }

    function syncCurrentIndex() {
        listView.currentIndex = findIndexBySessionId(selectedSessionId)
    }

    // The creation date as the rows show it, in local time.
    function formatDate(isoString) {
        if (!isoString)
            return ""
        const date = new Date(isoString)
        return isNaN(date.getTime()) ? isoString : Qt.formatDateTime(date, "MMM dd, yyyy")
    }

    onSelectedSessionIdChanged: syncCurrentIndex()

    ColumnLayout {
        anchors.fill: parent

        ListView {
            id: listView

            objectName: "sessionList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // Rows are made as they come into view, none ahead of it between frames: the rows go at once
            // when another interface or session is shown, and Qt 6.4 warns of a row it was making ahead.
            cacheBuffer: 0
            model: root.sessionsModel
            spacing: 0
            visible: !root.loading
            clip: true
            focus: false
            ScrollBar.vertical: TmControls.TmListScrollBar {
                id: sessionBar

                objectName: "sessionScrollBar"
            }
            onCountChanged: root.syncCurrentIndex()
            Component.onCompleted: root.syncCurrentIndex()

            delegate: SessionListViewDelegate {
                id: sessionDelegate

                required property int sessionId
                required property string name
                required property string createdAt
                required property int index

                width: ListView.view.width - sessionBar.room
                itemTitle: name
                itemDescription: root.formatDate(createdAt)
                activeItem: sessionId === root.activeSessionId

                onClicked: {
                    root.sessionSelected(sessionDelegate.sessionId)
                    listView.currentIndex = sessionDelegate.index
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.RightButton
                    onClicked: (mouse) => {
                        contextMenu.sessionId = sessionDelegate.sessionId
                        const point = mapToItem(root, mouse.x, mouse.y)
                        contextMenu.popup(root, point.x, point.y)
                    }
                }
            }
        }

        TmControls.TmBusyIndicator {
            Layout.alignment: Qt.AlignVCenter | Qt.AlignHCenter
            scale: 0.5
            running: root.loading
            visible: root.loading
            z: 10
        }

        // Narrow enough for the panel's least width with arrows, page label and size box in one row.
        RowLayout {
            objectName: "pagerRow"
            Layout.fillWidth: true
            Layout.margins: 5
            spacing: 6
            visible: root._arrowsShown || root._choiceShown

            TmControls.TmButton {
                id: prevPageButton

                objectName: "prevPageButton"
                text: "<"
                Layout.preferredWidth: 36
                visible: root._arrowsShown
                enabled: root.currentPage > 0 && !root.loading
                onClicked: root.previousPageRequested()
            }

            Label {
                objectName: "pageLabel"
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                color: TmUtils.Colors.textPrimary
                visible: root._arrowsShown
                text: (root.currentPage + 1) + " of " + root.totalPages
            }

            TmControls.TmButton {
                id: nextPageButton

                objectName: "nextPageButton"
                text: ">"
                Layout.preferredWidth: 36
                visible: root._arrowsShown
                enabled: root.currentPage < root.totalPages - 1 && !root.loading
                onClicked: root.nextPageRequested()
            }

            Item {
                Layout.fillWidth: true
                visible: !root._arrowsShown
            }

            TmControls.TmComboBox {
                id: pageSizeChoice

                objectName: "pageSizeChoice"
                Layout.preferredWidth: 76
                Layout.minimumWidth: 64
                model: root.pageSizes
                currentIndex: root.pageSizes.indexOf(root.pageSize)
                visible: root._choiceShown
                onCurrentValueChanged: {
                    if (currentValue !== undefined && currentValue !== root.pageSize)
                        root.sessionPageSizeChanged(currentValue)
                }
            }
        }
    }

    Menu {
        id: contextMenu

        property int sessionId: -1

        MenuItem {
            text: "Set as Active Session"
            onTriggered: root.setActiveSessionRequested(contextMenu.sessionId)
        }
        MenuItem {
            text: "Delete Session"
            onTriggered: root.sessionDeleteClicked(contextMenu.sessionId)
        }
    }
}
