pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.session

// The signal list editor of one interface: the list with selection, hover preview and context
// menu, the add and edit form with its confirmations, and the replace-or-append question for a
// chosen signal-list file. Every change leaves as a request signal; the list follows the model it
// is given. Escape cancels the form or the confirmation on show.
FocusScope {
    id: root

    required property var signalListModel
    required property string currentPluginType
    // The interface whose list is on show. An open form or confirmation belongs to it and closes
    // when another one comes, also one of the same type whose list has a signal of the same name in
    // the same place: what it would add, save or remove is never done to the other one.
    property int sessionId: -1
    property string instanceName: ""
    required property bool hasDataSignals
    required property string pendingImportPath
    // A signal-list file is being read for the interface; its list replaces the one on show.
    property bool signalFileReading: false
    // The stored list could not be read yet; it is shown once the database answers.
    property bool signalsUnread: false

    property int selectedIndex: -1
    property bool isAddingNew: false
    property bool confirmingDelete: false
    property bool confirmingRemoveAll: false
    readonly property bool detailVisible: selectedIndex >= 0 || isAddingNew
    property int _contextMenuIndex: -1
    property var selectedSignalData: ({})
    // The name of the selected row when it was selected or last saved; the selection only holds
    // while the row at selectedIndex still bears it.
    property string _selectedName: ""
    property int _modelRevision: 0
    readonly property bool nameTaken: {
        void _modelRevision
        const name = signalForm.nameField.text
        return !!signalListModel && name !== ""
                && signalListModel.isNameTakenByOtherRow(name, isAddingNew ? -1 : selectedIndex)
    }
    // The least height at which the form's buttons are whole: the form gives up its fields first.
    readonly property real minimumHeight: signalLisMainLayout.anchors.topMargin + signalLisMainLayout.implicitHeight
                                          - (signalForm.visible ? signalForm.implicitHeight - signalForm.minimumHeight : 0)

    signal loadSignalList(string path)
    signal appendSignalList(string path)
    signal importCancelled()
    signal updateSignalRequested(int index, string name, string description, string unit, int valueKind, real minValue, real maxValue)
    signal addSignalRequested(string name, string description, string unit, int valueKind, real minValue, real maxValue)
    signal removeSignalRequested(int index)
    signal duplicateSignalRequested(int index)
    signal removeAllSignalsRequested()

    function _num(text, fallback) {
        const value = parseFloat(text)
        return isFinite(value) ? value : fallback
    }

    function openNew() {
        selectedIndex = -1
        isAddingNew = true
        confirmingDelete = false
        confirmingRemoveAll = false
        selectedSignalData = ({})
        _selectedName = ""
        signalForm.clear()
        signalForm.nameField.forceActiveFocus()
    }

    function selectAt(idx) {
        const row = signalListModel ? signalListModel.getSignalAt(idx) : ({})
        selectedIndex = idx
        isAddingNew = false
        confirmingDelete = false
        confirmingRemoveAll = false
        selectedSignalData = row
        _selectedName = row.name !== undefined ? row.name : ""
        if (row.name !== undefined)
            signalListView.positionViewAtIndex(idx, ListView.Contain)
        signalForm.fill(row)
        // Keys reach the editor from here on, so that Escape closes the form.
        root.forceActiveFocus()
    }

    function clearSelection() {
        selectedIndex = -1
        isAddingNew = false
        confirmingDelete = false
        confirmingRemoveAll = false
        selectedSignalData = ({})
        _selectedName = ""
    }

    // After the rows were replaced or removed the index may point at another signal, even one of
    // another interface: keep the selection only while it still names the same signal.
    function _revalidateSelection() {
        _modelRevision += 1
        if (selectedIndex < 0)
            return
        const row = signalListModel ? signalListModel.getSignalAt(selectedIndex) : ({})
        if (row.name === undefined || row.name !== _selectedName)
            clearSelection()
    }

    function _save() {
        const name = signalForm.nameField.text
        const description = signalForm.descField.text
        const unit = signalForm.unitField.text
        const valueKind = signalForm.typeCombo.currentIndex
        const min = _num(signalForm.minField.text, 0)
        const max = _num(signalForm.maxField.text, 100)
        if (isAddingNew) {
            addSignalRequested(name, description, unit, valueKind, min, max)
            clearSelection()
        } else {
            _selectedName = name
            updateSignalRequested(selectedIndex, name, description, unit, valueKind, min, max)
        }
    }

    // Escape answers like the Cancel on show: a confirmation first, then the form.
    function _cancelShownPane() {
        if (confirmingDelete)
            confirmingDelete = false
        else if (confirmingRemoveAll)
            confirmingRemoveAll = false
        else if (detailVisible)
            clearSelection()
        else
            return false
        return true
    }

    onSessionIdChanged: clearSelection()
    onInstanceNameChanged: clearSelection()
    onPendingImportPathChanged: console.debug("ComSignalsListView - onPendingImportPathChanged - ", pendingImportPath, ", ")
    Keys.onEscapePressed: (event) => event.accepted = root._cancelShownPane()

    clip: true
    implicitHeight: signalLisMainLayout.implicitHeight

    Connections {
        target: root.signalListModel
        ignoreUnknownSignals: true
        function onModelReset() {
            root._revalidateSelection()
        }
        function onRowsRemoved() {
            root._revalidateSelection()
        }
        function onRowsInserted() {
            root._modelRevision += 1
        }
        function onDataChanged() {
            root._modelRevision += 1
        }
    }

    ColumnLayout {
        id: signalLisMainLayout

        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 4
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 6

            Label {
                text: qsTr("Data Signals")
                font.pixelSize: 13
                font.bold: true
                color: TmUtils.Colors.textPrimary
                Layout.alignment: Qt.AlignVCenter
            }
            Item {
                Layout.fillWidth: true
            }
            TmControls.TmIconButton {
                objectName: "addSignalButton"
                size: TmControls.TmIconButton.Size.Small
                iconSource: TmUtils.Icons.plus
                iconColor: TmUtils.Colors.accent
                iconHoverColor: TmUtils.Colors.accentText
                Layout.alignment: Qt.AlignVCenter
                visible: root.currentPluginType === "Simulated" && !root.signalsUnread
                onClicked: root.openNew()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: TmUtils.Colors.surfaceVariant
        }

        RowLayout {
            objectName: "signalFileReadingRow"
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 6
            visible: root.signalFileReading

            TmControls.TmBusyIndicator {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                running: root.signalFileReading
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("Reading the signal list…")
                font.pixelSize: 12
                color: TmUtils.Colors.textSecondary
                elide: Text.ElideRight
            }
        }

        ListView {
            id: signalListView

            property int selectedIndex: root.selectedIndex
            property var outerHost: root
            property var contextMenu: delegateContextMenu
            readonly property real scrollBarSpace: listScrollBar.room

            objectName: "signalList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 60
            Layout.minimumHeight: 60
            clip: true
            // Rows are made as they come into view, none ahead of it between frames: the rows go at once
            // when another interface or session is shown, and Qt 6.4 warns of a row it was making ahead.
            cacheBuffer: 0
            // Nor before the list has been on show once: a page made between the window's frames
            // stands hidden until it is whole, and the rows in view would be made between frames
            // too, where another session made active meanwhile takes them away half made.
            property bool _shownOnce: visible
            onVisibleChanged: {
                if (visible)
                    _shownOnce = true
            }
            model: _shownOnce ? root.signalListModel : null
            interactive: contentHeight > height
            ScrollBar.vertical: TmControls.TmListScrollBar {
                id: listScrollBar

                objectName: "signalListScrollBar"
            }

            delegate: SignalListRow {}
        }

        Menu {
            id: delegateContextMenu

            objectName: "signalContextMenu"

            MenuItem {
                text: qsTr("Edit")
                onTriggered: root.selectAt(root._contextMenuIndex)
            }
            MenuItem {
                text: qsTr("Duplicate")
                visible: root.currentPluginType === "Simulated"
                height: visible ? implicitHeight : 0
                onTriggered: root.duplicateSignalRequested(root._contextMenuIndex)
            }
            MenuSeparator {}
            MenuItem {
                text: qsTr("Delete")
                onTriggered: {
                    root.selectAt(root._contextMenuIndex)
                    root.confirmingDelete = true
                }
            }
        }

        Label {
            objectName: "noSignalsLabel"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: root.signalsUnread ? qsTr("The signal list cannot be read yet: the database is in use by "
                                             + "another program. It is shown as soon as it can be read.")
                                     : qsTr("No signals loaded.")
            wrapMode: Text.WordWrap
            font.pixelSize: 13
            horizontalAlignment: Text.AlignHCenter
            color: TmUtils.Colors.textSecondary
            visible: !root.hasDataSignals && !root.isAddingNew
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            Layout.topMargin: 6
            Layout.bottomMargin: 4
            color: TmUtils.Colors.surfaceVariant
            visible: root.detailVisible
        }

        ColumnLayout {
            objectName: "idlePane"
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 6
            visible: !root.detailVisible && root.hasDataSignals && !root.confirmingRemoveAll
                     && root.pendingImportPath.length === 0

            Label {
                Layout.fillWidth: true
                text: qsTr("Select a signal to edit")
                font.pixelSize: 12
                color: TmUtils.Colors.textSecondary
                horizontalAlignment: Text.AlignHCenter
            }
            TmControls.TmButton {
                objectName: "removeAllButton"
                text: qsTr("Remove all")
                Layout.alignment: Qt.AlignHCenter
                onClicked: root.confirmingRemoveAll = true
            }
        }

        SignalConfirmation {
            objectName: "deleteConfirmation"
            Layout.fillWidth: true
            visible: root.confirmingDelete
            question: qsTr("Remove \"%1\"?").arg(signalForm.nameField.text)
            questionObjectName: "deleteQuestion"
            confirmText: qsTr("Remove")
            confirmObjectName: "confirmRemoveButton"
            onConfirmed: {
                root.removeSignalRequested(root.selectedIndex)
                root.clearSelection()
            }
            onCancelled: root.confirmingDelete = false
        }

        SignalConfirmation {
            objectName: "removeAllConfirmation"
            Layout.fillWidth: true
            visible: root.confirmingRemoveAll
            readonly property int signalCount: root.signalListModel ? root.signalListModel.signalCount : 0
            question: (signalCount === 1 ? qsTr("Remove all %1 signal?") : qsTr("Remove all %1 signals?")).arg(signalCount)
            questionObjectName: "removeAllQuestion"
            confirmText: qsTr("Remove all")
            confirmObjectName: "confirmRemoveAllButton"
            onConfirmed: {
                root.removeAllSignalsRequested()
                root.clearSelection()
            }
            onCancelled: root.confirmingRemoveAll = false
        }

        SignalForm {
            id: signalForm

            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: implicitHeight
            Layout.maximumHeight: implicitHeight
            Layout.minimumHeight: minimumHeight
            visible: root.detailVisible && !root.confirmingDelete
            isAddingNew: root.isAddingNew
            currentPluginType: root.currentPluginType
            signalData: root.selectedSignalData
            nameTaken: root.nameTaken
            onSaveClicked: root._save()
            onDeleteClicked: root.confirmingDelete = true
            onCancelClicked: root.clearSelection()
        }

        SignalImportPrompt {
            Layout.fillWidth: true
            Layout.topMargin: 8
            pendingImportPath: root.pendingImportPath
            onReplaceClicked: (path) => root.loadSignalList(path)
            onAppendClicked: (path) => root.appendSignalList(path)
            onCancelClicked: root.importCancelled()
        }
    }
}
