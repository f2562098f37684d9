import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.session

// The add and edit form of the signal list editor: the six fields of one signal and, for a
// selected signal, its read-only addressing. The fields scroll when the editor is short of room;
// the buttons below them always stay in view. The form only holds texts: the editor fills it and
// acts on its three clicks.
ColumnLayout {
    id: root

    required property bool isAddingNew
    required property string currentPluginType
    // The selected signal's map for the addressing block; empty while adding.
    required property var signalData
    // Another signal of the list bears the name in the name field.
    required property bool nameTaken

    readonly property alias nameField: nameField
    readonly property alias unitField: unitField
    readonly property alias typeCombo: typeCombo
    readonly property alias minField: minField
    readonly property alias maxField: maxField
    readonly property alias descField: descField
    // Why the text in "Min" or "Max" cannot be stored; empty when it can.
    readonly property string minRefusal: _numberRefusal(minField.text)
    readonly property string maxRefusal: _numberRefusal(maxField.text)
    readonly property bool canSave: nameField.text.length >= 1 && minRefusal === "" && maxRefusal === ""
                                    && !nameTaken
    // The least height that keeps the buttons whole and some of the fields in view.
    readonly property real minimumHeight: buttonRow.implicitHeight + buttonRow.Layout.topMargin + spacing
                                          + fieldScroll.Layout.minimumHeight

    signal saveClicked()
    signal deleteClicked()
    signal cancelClicked()

    // The number a text states in full, in decimal or exponent form; NaN for any other text, so that
    // a trailing letter or a dropped exponent never turns into a different number.
    function parseNumber(text) {
        const candidate = String(text).trim()
        return /^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(candidate) ? Number(candidate) : NaN
    }

    function _numberRefusal(text) {
        if (String(text).trim() === "")
            return qsTr("Enter a number")
        const value = parseNumber(text)
        if (isNaN(value))
            return qsTr("Not a number: use digits, a point and an optional exponent such as 1e-3")
        if (!isFinite(value))
            return qsTr("Too large to store: the magnitude must stay below 1.8e308")
        return ""
    }

    // Puts the fields of a new signal in place.
    function clear() {
        nameField.text = ""
        unitField.text = ""
        typeCombo.currentIndex = 1
        minField.text = "0"
        maxField.text = "100"
        descField.text = ""
        fieldScroll.contentItem.contentY = 0
    }

    // Copies a row map of the signal list model into the fields; missing keys give the defaults.
    function fill(row) {
        nameField.text = row.name !== undefined ? row.name : ""
        unitField.text = row.unit !== undefined ? row.unit : ""
        typeCombo.currentIndex = row.valueKind !== undefined ? row.valueKind : 0
        minField.text = row.minValue !== undefined ? String(row.minValue) : "0"
        maxField.text = row.maxValue !== undefined ? String(row.maxValue) : "100"
        descField.text = row.description !== undefined ? row.description : ""
        fieldScroll.contentItem.contentY = 0
    }

    // Scrolls the fields so that the item that took the keyboard focus is in view.
    function _reveal(item) {
        let inside = item
        while (inside && inside !== fieldColumn)
            inside = inside.parent
        if (!inside)
            return
        const flick = fieldScroll.contentItem
        const top = item.mapToItem(fieldColumn, 0, 0).y
        const bottom = top + item.height
        if (top < flick.contentY)
            flick.contentY = top
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(bottom - flick.height, fieldColumn.implicitHeight - flick.height)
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

    objectName: "signalForm"
    spacing: 4

    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() {
            if (root.visible && root.Window.activeFocusItem)
                root._reveal(root.Window.activeFocusItem)
        }
    }

    // The wheel the view leaves unused goes on to the view around it.
    TmControls.WheelPassOn {
        parent: fieldScroll
    }

    ScrollView {
        id: fieldScroll

        objectName: "signalFieldScroll"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.preferredHeight: fieldColumn.implicitHeight
        Layout.maximumHeight: fieldColumn.implicitHeight
        // About one field row stays in view however short the editor gets.
        Layout.minimumHeight: Math.min(fieldColumn.implicitHeight, 48)
        clip: true
        contentWidth: availableWidth
        contentHeight: fieldColumn.implicitHeight
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

        ColumnLayout {
            id: fieldColumn

            width: fieldScroll.availableWidth
            spacing: 4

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
                }
            }
            Label {
                objectName: "minRefusal"
                Layout.fillWidth: true
                Layout.leftMargin: 70
                text: root.minRefusal
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                color: TmUtils.Colors.error
                visible: text !== ""
            }
            FieldRow {
                label: qsTr("Max")
                TmControls.TmTextField {
                    id: maxField
                    objectName: "maxField"
                    Layout.fillWidth: true
                    text: "100"
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                }
            }
            Label {
                objectName: "maxRefusal"
                Layout.fillWidth: true
                Layout.leftMargin: 70
                text: root.maxRefusal
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                color: TmUtils.Colors.error
                visible: text !== ""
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
            SignalAddressingBlock {
                Layout.fillWidth: true
                Layout.topMargin: 6
                currentPluginType: root.currentPluginType
                signalData: root.signalData
                isAddingNew: root.isAddingNew
            }
        }
    }

    RowLayout {
        id: buttonRow

        objectName: "signalFormButtons"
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
            enabled: root.canSave
            onClicked: root.saveClicked()
        }
        TmControls.TmButton {
            objectName: "deleteSignalButton"
            text: qsTr("Delete")
            Layout.fillWidth: true
            visible: !root.isAddingNew
            onClicked: root.deleteClicked()
        }
        TmControls.TmButton {
            objectName: "cancelSignalButton"
            text: qsTr("Cancel")
            Layout.fillWidth: true
            onClicked: root.cancelClicked()
        }
    }
}
