pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.session

// The signal list editor of one interface: the list with selection, hover preview and context
// menu, the add and edit form with its confirmations, the read-only addressing of the selected
// signal and the replace-or-append question for a chosen signal-list file. Every change leaves
// as a request signal; the list follows the model it is given.
Item {
    id: root

    required property var signalListModel
    required property string currentPluginType
    required property bool hasDataSignals
    required property string pendingImportPath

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
    readonly property bool nameTaken: _nameTakenByAnotherRow(nameField.text, _modelRevision)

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
        nameField.text = ""
        unitField.text = ""
        typeCombo.currentIndex = 1
        minField.text = "0"
        maxField.text = "100"
        descField.text = ""
        nameField.forceActiveFocus()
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
        nameField.text = row.name !== undefined ? row.name : ""
        unitField.text = row.unit !== undefined ? row.unit : ""
        typeCombo.currentIndex = row.valueKind !== undefined ? row.valueKind : 0
        minField.text = row.minValue !== undefined ? String(row.minValue) : "0"
        maxField.text = row.maxValue !== undefined ? String(row.maxValue) : "100"
        descField.text = row.description !== undefined ? row.description : ""
    }

    function clearSelection() {
        selectedIndex = -1
        isAddingNew = false
        confirmingDelete = false
        confirmingRemoveAll = false
        selectedSignalData = ({})
        _selectedName = ""
    }

    function _nameTakenByAnotherRow(name, revision) {
        if (!signalListModel || name === "")
            return false
        const all = signalListModel.getAllSignals()
        for (let i = 0; i < all.length; ++i) {
            if (all[i].name === name && (isAddingNew || i !== selectedIndex))
                return true
        }
        return false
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
        const name = nameField.text
        const min = _num(minField.text, 0)
        const max = _num(maxField.text, 100)
        if (isAddingNew) {
            addSignalRequested(name, descField.text, unitField.text, typeCombo.currentIndex, min, max)
            clearSelection()
        } else {
            _selectedName = name
            updateSignalRequested(selectedIndex, name, descField.text, unitField.text, typeCombo.currentIndex,
                                  min, max)
        }
    }

    function _isByteAddressed(type) {
        return type === "Udp" || type === "SerialPort"
    }

    function _has(key) {
        return selectedSignalData && selectedSignalData[key] !== undefined
    }

    function _text(key) {
        const value = selectedSignalData ? selectedSignalData[key] : undefined
        return value === undefined || value === null ? "" : String(value)
    }

    readonly property bool _addressingShown: {
        if (isAddingNew)
            return false
        const type = currentPluginType
        if (_isByteAddressed(type))
            return _has("byteOffset")
        if (type === "Simatic S7")
            return _has("db") || _has("byteOffset")
        if (type === "CAN Bus")
            return _has("messageId")
        if (type === "MQTT")
            return _has("topic")
        if (type === "Bluetooth LE")
            return _has("characteristicUuid")
        return false
    }

    onPendingImportPathChanged: console.debug("ComSignalsListView - onPendingImportPathChanged - ", pendingImportPath, ", ")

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

    component FieldRow: RowLayout {
        property alias label: rowLabel.text
        Layout.fillWidth: true
        Label {
            id: rowLabel
            font.pixelSize: 11
            color: TmUtils.Colors.textSecondary
            Layout.preferredWidth: 64
        }
    }

    component AddressRow: RowLayout {
        property alias label: addressLabel.text
        property alias value: addressValue.text
        property bool wide: false
        Layout.fillWidth: true
        Label {
            id: addressLabel
            font.pixelSize: 11
            color: TmUtils.Colors.textSecondary
            Layout.preferredWidth: 80
        }
        Label {
            id: addressValue
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: TmUtils.Colors.textTertiary
            elide: Text.ElideRight
            Layout.fillWidth: parent.wide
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
                visible: root.currentPluginType === "Simulated"
                onClicked: root.openNew()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: TmUtils.Colors.surfaceVariant
        }

        ListView {
            id: signalListView

            property int selectedIndex: root.selectedIndex
            property var outerHost: root

            objectName: "signalList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: 60
            Layout.minimumHeight: 60
            clip: true
            model: root.signalListModel
            interactive: contentHeight > height
            ScrollBar.vertical: ScrollBar { active: true }

            delegate: Item {
                id: delegateItem

                required property int index
                required property string signalname
                required property string description
                required property string unit
                required property string datatype
                required property real minvalue
                required property real maxvalue
                readonly property var _lv: ListView.view

                width: _lv ? _lv.width : 0
                height: 30

                Rectangle {
                    anchors.fill: parent
                    radius: 4
                    color: delegateItem._lv && delegateItem.index === delegateItem._lv.selectedIndex
                           ? Qt.rgba(TmUtils.Colors.accent.r, TmUtils.Colors.accent.g, TmUtils.Colors.accent.b, 0.15)
                           : "transparent"
                }

                RowLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 6
                    anchors.rightMargin: 4
                    spacing: 6

                    TmControls.ColoredImage {
                        source: TmUtils.Icons.signal
                        color: TmUtils.Colors.accent
                        fillMode: Image.PreserveAspectFit
                        Layout.preferredWidth: 14
                        Layout.preferredHeight: 14
                        Layout.alignment: Qt.AlignVCenter
                    }
                    Label {
                        objectName: "signalName"
                        text: delegateItem.signalname
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        elide: Text.ElideRight
                        color: TmUtils.Colors.textPrimary
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                    }
                    Label {
                        text: delegateItem.unit
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: TmUtils.Colors.textTertiary
                        visible: delegateItem.unit !== ""
                        Layout.alignment: Qt.AlignVCenter
                    }
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    cursorShape: Qt.PointingHandCursor
                    hoverEnabled: true
                    onContainsMouseChanged: {
                        if (containsMouse)
                            signalPopup.open()
                        else
                            signalPopup.close()
                    }
                    onClicked: (mouse) => {
                        if (!delegateItem._lv)
                            return
                        const host = delegateItem._lv.outerHost
                        if (mouse.button === Qt.LeftButton) {
                            host.selectAt(delegateItem.index)
                        } else {
                            host._contextMenuIndex = delegateItem.index
                            delegateContextMenu.popup()
                        }
                    }
                }

                SignalPreviewPopup {
                    id: signalPopup

                    x: -width - 8
                    y: (delegateItem.height - height) / 2
                    signalName: delegateItem.signalname
                    description: delegateItem.description
                    unit: delegateItem.unit
                    dataType: delegateItem.datatype
                    minValue: delegateItem.minvalue
                    maxValue: delegateItem.maxvalue
                }
            }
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
            text: qsTr("No signals loaded.")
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

        ScrollView {
            id: detailScroll

            Layout.fillWidth: true
            Layout.preferredHeight: detailColumn.implicitHeight
            Layout.maximumHeight: detailColumn.implicitHeight
            Layout.minimumHeight: 0
            clip: true
            contentWidth: availableWidth
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
            visible: root.detailVisible || root.confirmingDelete || root.confirmingRemoveAll
                     || root.pendingImportPath.length > 0

            ColumnLayout {
                id: detailColumn

                width: detailScroll.availableWidth
                spacing: 0

                ColumnLayout {
                    objectName: "deleteConfirmation"
                    Layout.fillWidth: true
                    spacing: 8
                    visible: root.confirmingDelete

                    Label {
                        objectName: "deleteQuestion"
                        Layout.fillWidth: true
                        text: qsTr("Remove \"%1\"?").arg(nameField.text)
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: TmUtils.Colors.textPrimary
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        TmControls.TmButton {
                            objectName: "confirmRemoveButton"
                            text: qsTr("Remove")
                            Layout.fillWidth: true
                            useCustomColors: true
                            customBackground: "#c0392b"
                            customForeground: "white"
                            onClicked: {
                                root.removeSignalRequested(root.selectedIndex)
                                root.clearSelection()
                            }
                        }
                        TmControls.TmButton {
                            text: qsTr("Cancel")
                            Layout.fillWidth: true
                            onClicked: root.confirmingDelete = false
                        }
                    }
                }

                ColumnLayout {
                    objectName: "removeAllConfirmation"
                    Layout.fillWidth: true
                    spacing: 8
                    visible: root.confirmingRemoveAll

                    Label {
                        objectName: "removeAllQuestion"
                        Layout.fillWidth: true
                        text: qsTr("Remove all %1 signals?").arg(root.signalListModel ? root.signalListModel.signalCount : 0)
                        font.pixelSize: 13
                        color: TmUtils.Colors.textPrimary
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        TmControls.TmButton {
                            objectName: "confirmRemoveAllButton"
                            text: qsTr("Remove all")
                            Layout.fillWidth: true
                            useCustomColors: true
                            customBackground: "#c0392b"
                            customForeground: "white"
                            onClicked: {
                                root.removeAllSignalsRequested()
                                root.clearSelection()
                            }
                        }
                        TmControls.TmButton {
                            text: qsTr("Cancel")
                            Layout.fillWidth: true
                            onClicked: root.confirmingRemoveAll = false
                        }
                    }
                }

                ColumnLayout {
                    objectName: "signalForm"
                    Layout.fillWidth: true
                    spacing: 4
                    visible: root.detailVisible && !root.confirmingDelete

                    FieldRow {
                        label: qsTr("Name")
                        TmControls.TmTextField {
                            id: nameField
                            objectName: "nameField"
                            Layout.fillWidth: true
                            placeholderText: "signal_name"
                        }
                    }
                    Label {
                        objectName: "nameTakenLabel"
                        Layout.fillWidth: true
                        text: qsTr("A signal with this name already exists")
                        font.pixelSize: 11
                        color: TmUtils.Colors.error
                        visible: root.nameTaken
                    }
                    FieldRow {
                        label: qsTr("Unit")
                        TmControls.TmTextField {
                            id: unitField
                            objectName: "unitField"
                            Layout.fillWidth: true
                            placeholderText: "e.g. RPM"
                        }
                    }
                    FieldRow {
                        label: qsTr("Type")
                        TmControls.TmComboBox {
                            id: typeCombo
                            objectName: "typeCombo"
                            Layout.fillWidth: true
                            editable: false
                            model: ["Integer", "Floating point", "Boolean"]
                        }
                    }
                    FieldRow {
                        label: qsTr("Min")
                        TmControls.TmTextField {
                            id: minField
                            objectName: "minField"
                            Layout.fillWidth: true
                            text: "0"
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            validator: DoubleValidator {
                                locale: "C"
                                notation: DoubleValidator.StandardNotation
                            }
                        }
                    }
                    FieldRow {
                        label: qsTr("Max")
                        TmControls.TmTextField {
                            id: maxField
                            objectName: "maxField"
                            Layout.fillWidth: true
                            text: "100"
                            inputMethodHints: Qt.ImhFormattedNumbersOnly
                            validator: DoubleValidator {
                                locale: "C"
                                notation: DoubleValidator.StandardNotation
                            }
                        }
                    }
                    FieldRow {
                        label: qsTr("Description")
                        TmControls.TmTextField {
                            id: descField
                            objectName: "descField"
                            Layout.fillWidth: true
                            placeholderText: "optional"
                        }
                    }

                    ColumnLayout {
                        objectName: "addressingBlock"
                        Layout.fillWidth: true
                        Layout.topMargin: 6
                        spacing: 2
                        visible: root._addressingShown

                        Rectangle {
                            Layout.fillWidth: true
                            Layout.preferredHeight: 1
                            Layout.bottomMargin: 4
                            color: TmUtils.Colors.surfaceVariant
                        }
                        Label {
                            Layout.fillWidth: true
                            text: qsTr("Addressing (read-only)")
                            font.pixelSize: 10
                            color: TmUtils.Colors.textDisabled
                        }
                        AddressRow {
                            label: qsTr("Byte Offset")
                            value: root._text("byteOffset")
                            visible: (root._isByteAddressed(root.currentPluginType)
                                      || root.currentPluginType === "Simatic S7") && root._has("byteOffset")
                        }
                        AddressRow {
                            label: qsTr("Type")
                            value: root._text("dataType")
                            visible: root._has("dataType")
                        }
                        AddressRow {
                            label: qsTr("DB")
                            value: root._text("db")
                            visible: root.currentPluginType === "Simatic S7" && root._has("db")
                        }
                        AddressRow {
                            label: qsTr("Bit")
                            value: root._text("bit")
                            visible: root.currentPluginType === "Simatic S7" && root._has("bit")
                        }
                        AddressRow {
                            label: qsTr("Message ID")
                            value: root._text("messageId")
                            visible: root.currentPluginType === "CAN Bus" && root._has("messageId")
                        }
                        AddressRow {
                            label: qsTr("Start Bit")
                            value: root._text("startBit")
                            visible: root.currentPluginType === "CAN Bus" && root._has("startBit")
                        }
                        AddressRow {
                            label: qsTr("Length")
                            value: root._text("length")
                            visible: root.currentPluginType === "CAN Bus" && root._has("length")
                        }
                        AddressRow {
                            label: qsTr("Byte Order")
                            value: root._text("byteOrder")
                            visible: root.currentPluginType === "CAN Bus" && root._has("byteOrder")
                        }
                        AddressRow {
                            label: qsTr("Factor / Offset")
                            value: (root._text("factor") || "1") + " / " + (root._text("offset") || "0")
                            visible: root.currentPluginType === "CAN Bus" && (root._has("factor") || root._has("offset"))
                        }
                        AddressRow {
                            label: qsTr("Topic")
                            value: root._text("topic")
                            wide: true
                            visible: root.currentPluginType === "MQTT" && root._has("topic")
                        }
                        AddressRow {
                            label: qsTr("JSON Path")
                            value: root._text("jsonPath")
                            wide: true
                            visible: root.currentPluginType === "MQTT" && root._has("jsonPath")
                        }
                        AddressRow {
                            label: qsTr("Char. UUID")
                            value: root._text("characteristicUuid")
                            wide: true
                            visible: root.currentPluginType === "Bluetooth LE" && root._has("characteristicUuid")
                        }
                        Label {
                            objectName: "addressingNote"
                            Layout.fillWidth: true
                            Layout.topMargin: 2
                            text: qsTr("Edit addressing by re-importing the config file")
                            font.pixelSize: 10
                            font.italic: true
                            wrapMode: Text.WordWrap
                            color: TmUtils.Colors.textDisabled
                            visible: root.currentPluginType !== "Simulated" && root.currentPluginType !== "Bluetooth LE"
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        spacing: 6

                        TmControls.TmButton {
                            objectName: "saveSignalButton"
                            text: root.isAddingNew ? qsTr("Add") : qsTr("Save")
                            Layout.fillWidth: true
                            useCustomColors: true
                            customBackground: TmUtils.Colors.accent
                            customForeground: TmUtils.Colors.accentText
                            enabled: nameField.text.length >= 1 && minField.acceptableInput
                                     && maxField.acceptableInput && !root.nameTaken
                            onClicked: root._save()
                        }
                        TmControls.TmButton {
                            objectName: "deleteSignalButton"
                            text: qsTr("Delete")
                            Layout.fillWidth: true
                            visible: !root.isAddingNew
                            onClicked: root.confirmingDelete = true
                        }
                        TmControls.TmButton {
                            objectName: "cancelSignalButton"
                            text: qsTr("Cancel")
                            Layout.fillWidth: true
                            onClicked: root.clearSelection()
                        }
                    }
                }

                ColumnLayout {
                    objectName: "importPrompt"
                    Layout.fillWidth: true
                    spacing: 8
                    visible: root.pendingImportPath.length > 0

                    Label {
                        Layout.fillWidth: true
                        text: qsTr("Replace existing signals with file contents, or append?")
                        font.pixelSize: 13
                        color: TmUtils.Colors.textPrimary
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignHCenter
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        TmControls.TmButton {
                            objectName: "replaceButton"
                            text: qsTr("Replace")
                            Layout.fillWidth: true
                            useCustomColors: true
                            customBackground: TmUtils.Colors.accent
                            customForeground: TmUtils.Colors.accentText
                            onClicked: root.loadSignalList(root.pendingImportPath)
                        }
                        TmControls.TmButton {
                            objectName: "appendButton"
                            text: qsTr("Append")
                            Layout.fillWidth: true
                            onClicked: root.appendSignalList(root.pendingImportPath)
                        }
                        TmControls.TmButton {
                            objectName: "cancelImportButton"
                            text: qsTr("Cancel")
                            Layout.fillWidth: true
                            onClicked: root.importCancelled()
                        }
                    }
                }
            }
        }
    }
}
