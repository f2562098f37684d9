import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// One tab per dashboard of the session, with fields to add a dashboard and rename the active one.
// It changes no data: every action leaves as a request. A name field stays open while another
// session or dashboard comes to show, and what it accepts goes to the session or dashboard it was
// opened on; it closes, storing nothing, when that session is deleted.
RowLayout {
    id: root

    required property var dashboardsModel
    required property int activeDashboardId
    // The session whose dashboards the tabs show.
    property int sessionId: -1
    // The sessions deleted since the program started.
    property var deletedSessionIds: []
    property bool addMode: false
    property bool renameMode: false
    // What the open name fields were opened on.
    property int _addSessionId: -1
    property int _renameDashboardId: -1
    property int _renameSessionId: -1

    signal switchRequested(int id)
    signal createRequested(int sessionId, string name)
    signal deleteRequested(int id)
    signal renameRequested(int id, string name)

    spacing: 2

    function _activeDashboardName() {
        if (!dashboardsModel)
            return ""
        for (let i = 0; i < dashboardsModel.count; ++i) {
            const entry = dashboardsModel.get(i)
            if (entry.id === activeDashboardId)
                return entry.name
        }
        return ""
    }

    // Only with every tab there: an index beyond the tabs made so far is cut back by the bar's list,
    // and the tabs still to come move the bar's current index along.
    function _syncCurrentIndex() {
        if (!dashboardsModel || tabBar.count !== dashboardsModel.count)
            return
        for (let i = 0; i < dashboardsModel.count; ++i) {
            if (dashboardsModel.get(i).id === activeDashboardId) {
                tabBar.setCurrentIndex(i)
                Qt.callLater(_revealCurrentTab)
                return
            }
        }
    }

    // Scrolls the tabs so that the current one stands wholly in view.
    function _revealCurrentTab() {
        tabBar.revealCurrentTab()
    }

    // A name typed for a session that is gone has nowhere to go: its dashboards went with it.
    function _closeFieldsOfDeletedSessions() {
        if (addMode && deletedSessionIds.indexOf(_addSessionId) >= 0)
            addCancelBtn.clicked()
        if (renameMode && deletedSessionIds.indexOf(_renameSessionId) >= 0)
            renameCancelBtn.clicked()
    }

    onActiveDashboardIdChanged: _syncCurrentIndex()
    onDeletedSessionIdsChanged: _closeFieldsOfDeletedSessions()
    Component.onCompleted: _syncCurrentIndex()

    Connections {
        target: root.dashboardsModel
        ignoreUnknownSignals: true

        function onCountChanged() {
            root._syncCurrentIndex()
        }
    }

    TmControls.TmIconButton {
        id: addBtn

        objectName: "addBtn"
        visible: !root.addMode && !root.renameMode
        iconSource: TmUtils.Icons.plus
        iconHoverColor: TmUtils.Colors.accent
        variant: TmControls.TmIconButton.Variant.Flat
        size: TmControls.TmIconButton.Size.Small
        opacity: 0.7
        Layout.alignment: Qt.AlignLeft
        onClicked: {
            root._addSessionId = root.sessionId
            root.addMode = true
            addNameField.forceActiveFocus()
        }
    }

    TmControls.TmTextField {
        id: addNameField

        objectName: "addNameField"
        visible: root.addMode
        Layout.preferredWidth: 160
        placeholderText: qsTr("Dashboard name")
        Keys.onReturnPressed: {
            if (addAcceptBtn.enabled)
                addAcceptBtn.clicked()
        }
        Keys.onEscapePressed: addCancelBtn.clicked()
    }

    TmControls.TmIconButton {
        id: addAcceptBtn

        objectName: "addAcceptBtn"
        visible: root.addMode
        enabled: addNameField.text.trim().length > 0
        iconSource: TmUtils.Icons.check
        iconHoverColor: TmUtils.Colors.accent
        variant: TmControls.TmIconButton.Variant.Flat
        size: TmControls.TmIconButton.Size.Small
        opacity: 0.7
        onClicked: {
            root.createRequested(root._addSessionId, addNameField.text.trim())
            addNameField.text = ""
            root.addMode = false
        }
    }

    TmControls.TmIconButton {
        id: addCancelBtn

        objectName: "addCancelBtn"
        visible: root.addMode
        iconSource: TmUtils.Icons.close
        iconHoverColor: TmUtils.Colors.error
        variant: TmControls.TmIconButton.Variant.Flat
        size: TmControls.TmIconButton.Size.Small
        opacity: 0.7
        onClicked: {
            addNameField.text = ""
            root.addMode = false
        }
    }

    // The tabs take their width from the bar; the holder keeps the bar's own content width out of
    // the row's layout, so the two never size each other. Tabs beyond its width are cut off at its
    // edges, never drawn over the buttons beside it; the bar scrolls the current tab into view.
    Item {
        objectName: "tabBarHolder"
        visible: !root.renameMode
        clip: true
        Layout.leftMargin: 16
        Layout.fillWidth: true
        Layout.preferredHeight: tabBar.implicitHeight

        TmControls.TmTabBarMaterial {
            id: tabBar

            objectName: "tabBar"
            width: parent.width
            height: parent.height
            onWidthChanged: Qt.callLater(root._revealCurrentTab)

            Repeater {
                model: root.dashboardsModel

                // Made between the window's frames, the tabs come after the model and the active
                // dashboard, last first: the active dashboard's tab is made current once all are there.
                onItemAdded: Qt.callLater(root._syncCurrentIndex)

                TmControls.TmRemovableTabButton {
                    required property int id
                    required property string name
                    required property int index

                    objectName: "dashboardTab_" + index
                    text: name
                    width: Math.max(100, tabBar.width / Math.max(1, root.dashboardsModel ? root.dashboardsModel.count : 0))
                    showRemoveButton: root.dashboardsModel.count > 1 && tabBar.currentIndex === index
                    onRemoveRequested: root.deleteRequested(id)
                    onClicked: root.switchRequested(id)
                }
            }
        }
    }

    TmControls.TmIconButton {
        id: renameBtn

        objectName: "renameBtn"
        visible: !root.addMode && !root.renameMode && root.dashboardsModel !== null
                 && root.dashboardsModel.count > 0
        iconSource: TmUtils.Icons.edit
        iconHoverColor: TmUtils.Colors.accent
        variant: TmControls.TmIconButton.Variant.Flat
        size: TmControls.TmIconButton.Size.Small
        opacity: 0.7
        onClicked: {
            root._renameDashboardId = root.activeDashboardId
            root._renameSessionId = root.sessionId
            renameField.text = root._activeDashboardName()
            root.renameMode = true
            renameField.forceActiveFocus()
        }
    }

    TmControls.TmTextField {
        id: renameField

        objectName: "renameField"
        visible: root.renameMode
        Layout.leftMargin: 16
        Layout.preferredWidth: 160
        placeholderText: qsTr("Dashboard name")
        Keys.onReturnPressed: {
            if (renameAcceptBtn.enabled)
                renameAcceptBtn.clicked()
        }
        Keys.onEscapePressed: renameCancelBtn.clicked()
    }

    TmControls.TmIconButton {
        id: renameAcceptBtn

        objectName: "renameAcceptBtn"
        visible: root.renameMode
        enabled: renameField.text.trim().length > 0
        iconSource: TmUtils.Icons.check
        iconHoverColor: TmUtils.Colors.accent
        variant: TmControls.TmIconButton.Variant.Flat
        size: TmControls.TmIconButton.Size.Small
        opacity: 0.7
        onClicked: {
            root.renameRequested(root._renameDashboardId, renameField.text.trim())
            root.renameMode = false
        }
    }

    TmControls.TmIconButton {
        id: renameCancelBtn

        objectName: "renameCancelBtn"
        visible: root.renameMode
        iconSource: TmUtils.Icons.close
        iconHoverColor: TmUtils.Colors.error
        variant: TmControls.TmIconButton.Variant.Flat
        size: TmControls.TmIconButton.Size.Small
        opacity: 0.7
        onClicked: root.renameMode = false
    }
}
