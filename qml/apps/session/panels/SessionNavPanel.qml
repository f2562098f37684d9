import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.session

// The left column of the sessions page: header with the create button, the empty-list hint and
// the paged list. It shows its state object and passes every request up.
Rectangle {
    id: root

    required property SessionNavState navState

    signal createSessionClicked()
    signal sessionSelected(int sessionId)
    signal sessionDeleteClicked(int sessionId)
    signal setActiveSessionRequested(int sessionId)
    signal nextPageRequested()
    signal previousPageRequested()
    signal sessionListPageSizeChanged(int newSize)

    color: TmUtils.Colors.surfaceContainer

    ColumnLayout {
        anchors.fill: parent
        anchors.topMargin: TmUtils.Sizing.marginMedium
        anchors.bottomMargin: TmUtils.Sizing.marginMedium
        anchors.leftMargin: TmUtils.Sizing.marginSmall
        anchors.rightMargin: TmUtils.Sizing.marginSmall
        spacing: TmUtils.Sizing.marginMedium

        Item {
            Layout.fillWidth: true
            implicitHeight: headerRow.implicitHeight + TmUtils.Sizing.marginLarge + TmUtils.Sizing.marginSmall

            RowLayout {
                id: headerRow

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom

                Label {
                    text: qsTr("SESSIONS")
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    font.bold: true
                    color: TmUtils.Colors.textTertiary
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                }

                TmControls.TmIconButton {
                    objectName: "createSessionButton"
                    iconSource: TmUtils.Icons.plus
                    iconColor: TmUtils.Colors.textTertiary
                    iconHoverColor: TmUtils.Colors.accent
                    variant: TmControls.TmIconButton.Variant.Flat
                    size: TmControls.TmIconButton.Size.Small
                    onClicked: root.createSessionClicked()
                }
            }
        }

        Label {
            objectName: "emptyListText"
            text: qsTr("No sessions found.\n\nCreate one to get started!")
            Layout.topMargin: 100
            Layout.fillWidth: true
            color: TmUtils.Colors.textTertiary
            font.pixelSize: TmUtils.Sizing.fontSizeMedium
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            visible: sessionListView.itemCount === 0 && !root.navState.loading && !root.navState.readFailed
        }

        // A list that could not be read is not known to be empty, nor to hold only the rows shown.
        Label {
            objectName: "unreadListText"
            text: qsTr("Sessions cannot be read yet: the database is in use by another program.")
            Layout.topMargin: sessionListView.itemCount === 0 ? 100 : 0
            Layout.fillWidth: true
            color: TmUtils.Colors.textTertiary
            font.pixelSize: TmUtils.Sizing.fontSizeMedium
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            visible: root.navState.readFailed
        }

        SessionListView {
            id: sessionListView

            objectName: "sessionListView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sessionsModel: root.navState.sessionsModel
            activeSessionId: root.navState.activeSessionId
            selectedSessionId: root.navState.selectedSessionId
            currentPage: root.navState.currentPage
            pageSize: root.navState.pageSize
            totalCount: root.navState.totalCount
            loading: root.navState.loading

            onSessionSelected: (sessionId) => root.sessionSelected(sessionId)
            onSessionDeleteClicked: (sessionId) => root.sessionDeleteClicked(sessionId)
            onSetActiveSessionRequested: (sessionId) => root.setActiveSessionRequested(sessionId)
            onNextPageRequested: root.nextPageRequested()
            onPreviousPageRequested: root.previousPageRequested()
            onSessionPageSizeChanged: (newCount) => root.sessionListPageSizeChanged(newCount)
        }
    }
}
