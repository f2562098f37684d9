import QtQuick
import QtQuick.Controls
import imports.popups 1.0 as TmPopups
import QtCore
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The configuration fields of one interface, one row per field with the editor of its type. The
// editors show the given values and report what the user commits; rows with a condition appear
// while the controlling field has the asked-for value.
//
// Every report names the interface it is for: the one its row was made for. The rows are made anew
// for every interface opened, also for one whose fields equal those on show (another interface of
// the same type), so a value typed in one interface and committed only once another is open (the
// typing ends when the field loses the focus, which may come after the click that opened the other
// one) still goes to its own. A typed value not yet committed is committed before new values
// replace it and when its row goes; once the values of another interface come in, a row reports
// nothing else.
Item {
    id: root

    required property var configFields
    required property var configValues
    // The interface whose values are on show.
    property int sessionId: -1
    property string instanceName: ""
    // The ids of the fields whose value the connected interface does not run with yet.
    property var fieldsAwaitingConnect: []

    // The least width of the widest row, its label and its editor beside each other with the editor at
    // the width its value and its buttons take, and room for the scroll bar: narrower, an editor is
    // squeezed, cuts its text or reaches past the form. The widths of the editors alone count, never
    // those of the wrapping notes under them, which follow the form's width.
    readonly property real leastWidth: {
        let widest = 0
        for (let i = 0; i < rowsRepeater.count; ++i) {
            const loader = rowsRepeater.itemAt(i)
            if (loader && loader.item && loader.item.leastWidth !== undefined)
                widest = Math.max(widest, loader.item.leastWidth)
        }
        return widest + fieldsScrollBar.width
    }

    signal fieldUpdated(string fieldId, var value, int sessionId, string instanceName)

    // One entry per field, naming the interface its row is made for. A view keeps its rows
    // when it is handed a list equal to the one it shows, as the fields of another interface of the
    // same type are; with the interface in every entry, another interface is always another list.
    readonly property var _rows: (configFields || []).map(field => ({
        "field": field,
        "owner": { "sessionId": sessionId, "instanceName": instanceName }
    }))

    // No rows before the form has been on show once: a page made between the window's frames
    // stands hidden until it is whole, and rows made then would be made between frames too, where
    // another session made active meanwhile takes them away half made.
    property bool _shownOnce: visible

    onVisibleChanged: {
        if (visible)
            _shownOnce = true
    }

    function _report(row, value) {
        fieldUpdated(row.fieldId, value, row.owner.sessionId, row.owner.instanceName)
    }

    // False once another interface's values are coming in: the row is about to go, and what it shows
    // from then on is not its interface's.
    function _showsItsInterface(row) {
        return row.owner.sessionId === sessionId && row.owner.instanceName === instanceName
    }

    function _awaitsConnect(row) {
        return _showsItsInterface(row) && (fieldsAwaitingConnect || []).indexOf(row.fieldId) >= 0
    }

    function _defaultValueOf(fieldId) {
        for (let i = 0; configFields && i < configFields.length; ++i) {
            if (configFields[i].id === fieldId)
                return configFields[i].defaultValue
        }
        return undefined
    }

    function _isShown(descriptor) {
        const condition = descriptor && descriptor.options ? descriptor.options.visibleWhen : undefined
        if (!condition)
            return true
        let value = configValues ? configValues[condition.field] : undefined
        if (value === undefined)
            value = _defaultValueOf(condition.field)
        const valueText = value === undefined ? "" : String(value)
        return valueText === String(condition.equals)
    }

    function _editorFor(type) {
        switch (type) {
        case "text": return textFieldComponent
        case "password": return passwordFieldComponent
        case "file": return fileFieldComponent
        case "number": return numberFieldComponent
        case "combo": return comboBoxComponent
        case "slider": return sliderComponent
        case "spinner": return numberFieldComponent
        case "info": return infoFieldComponent
        }
        return null
    }

    function _option(options, key, fallback) {
        const value = options ? options[key] : undefined
        return value === undefined || value === null ? fallback : value
    }

    clip: true
    implicitHeight: fieldsListView.contentHeight

    // All rows are made at once, and the form is as tall as they are together: a list view making
    // its rows as they come into view would give an estimate that grows with the view, and the
    // layout around it, which gives the form that height where it stands above the signal list,
    // would lay out again and again.
    Flickable {
        id: fieldsListView

        objectName: "fieldsListView"
        anchors.fill: parent
        clip: true
        // The rows keep clear of the scroll bar while it shows, so that it covers no button.
        readonly property real _barRoom: fieldsScrollBar.room

        function positionViewAtEnd() {
            contentY = Math.max(0, contentHeight - height)
        }

        contentWidth: width
        contentHeight: fieldsColumn.implicitHeight
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: TmControls.TmListScrollBar {
            id: fieldsScrollBar

            objectName: "fieldsScrollBar"
        }

        Column {
            id: fieldsColumn

            objectName: "fieldsColumn"

            width: fieldsListView.width - fieldsListView._barRoom

            Repeater {
                id: rowsRepeater

                model: root._shownOnce ? root._rows : []

                delegate: Loader {
                    id: fieldLoader

                    required property var modelData
                    readonly property var fieldData: modelData.field

                    width: fieldsColumn.width
                    active: root._isShown(fieldData)
                    sourceComponent: root._editorFor(fieldData.type)
                    onLoaded: {
                        item.owner = modelData.owner
                        item.fieldId = String(fieldData.id)
                        item.label = fieldData.label
                        item.defaultValue = fieldData.defaultValue
                        item.options = fieldData.options
                        item.initialValue = Qt.binding(() => {
                            const stored = root.configValues ? root.configValues[fieldLoader.fieldData.id] : undefined
                            return stored !== undefined ? stored : fieldLoader.fieldData.defaultValue
                        })
                    }
                }
            }
        }
    }

    component FieldLabel: Label {
        color: TmUtils.Colors.textPrimary
        textFormat: Text.PlainText
        Layout.preferredWidth: 120
        Layout.alignment: Qt.AlignLeft | Qt.AlignVCenter
        horizontalAlignment: Text.AlignLeft
    }

    // A text field that asks for the width its value takes (its hint while it has none), not a text
    // field's usual fixed width: the form's least width counts it. The value shown, not the text being
    // typed, so that the form is not laid out anew at every key.
    component FittedTextField: TmControls.TmTextField {
        id: fittedField

        property string shownValue: ""

        implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                                Math.ceil(valueMetrics.advanceWidth) + leftPadding + rightPadding)

        TextMetrics {
            id: valueMetrics

            font: fittedField.font
            text: fittedField.shownValue !== "" ? fittedField.shownValue : fittedField.placeholderText
        }
    }

    // Why a typed value was not taken, under its field.
    component RefusalLabel: Label {
        Layout.fillWidth: true
        Layout.leftMargin: 140
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: TmUtils.Colors.error
    }

    // A value changed while the interface is connected: the plug-in took its values when it
    // connected, and takes this one only when it connects again.
    component AwaitingConnectNote: Label {
        required property Item row

        objectName: "awaitingConnect_" + row.fieldId
        visible: root._awaitsConnect(row)
        Layout.fillWidth: true
        Layout.leftMargin: 140
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.pixelSize: 12
        color: TmUtils.Colors.warning
        text: qsTr("Takes effect at the next connect: the connection keeps the value it was started with")
    }

    component Spacer: Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 6
        color: "transparent"
    }

    Component {
        id: numberFieldComponent

        ColumnLayout {
            id: numberRow

            readonly property real leastWidth: editorLine.implicitWidth

            property var owner: ({ "sessionId": -1, "instanceName": "" })
            property string fieldId
            property string label
            property var options
            property var defaultValue
            property var initialValue

            // The typed text that was refused last; empty while the value on show was accepted.
            property string refusedText: ""
            property bool refused: false
            // Typed since the value was last taken or shown.
            property bool _typed: false

            // Whole numbers only: fractional bounds and steps are rounded, missing bounds span
            // the int range.
            function _bound(key, fallback) {
                const value = Number(root._option(options, key, fallback))
                return isFinite(value) ? Math.round(value) : fallback
            }

            // Typed text is checked, not clamped: a text that is no whole number within the range is
            // refused, the field keeps (and shows again) its value and nothing is reported. Blanks
            // around the number do not count, as in the signal editor.
            function _valueFromText(text) {
                const typed = String(text).trim()
                const number = /^[-+]?[0-9]+$/.test(typed) ? parseInt(typed, 10) : NaN
                _typed = false
                Qt.callLater(_showValue)
                if (isNaN(number) || number < numberField.from || number > numberField.to) {
                    refusedText = typed
                    refused = true
                    return numberField.value
                }
                refused = false
                return number
            }

            function _showValue() {
                if (numberField.contentItem)
                    numberField.contentItem.text = Qt.binding(() => numberField.displayText)
            }

            // Takes typed text that the spin box has not taken (it takes it on Return only, through
            // _valueFromText). A text that is no number in range is refused as on Return, or dropped
            // when the row goes.
            function _commitTyped(rowGoes) {
                if (!_typed || !numberField.contentItem)
                    return
                _typed = false
                const typed = String(numberField.contentItem.text).trim()
                const number = /^[-+]?[0-9]+$/.test(typed) ? parseInt(typed, 10) : NaN
                if (isNaN(number) || number < numberField.from || number > numberField.to) {
                    if (!rowGoes) {
                        refusedText = typed
                        refused = true
                        _showValue()
                    }
                    return
                }
                refused = false
                if (number !== numberField.value) {
                    numberField.value = number
                    root._report(numberRow, number)
                }
                if (!rowGoes)
                    _showValue()
            }

            width: parent ? parent.width : 0
            spacing: 5
            onInitialValueChanged: {
                _commitTyped(false)
                numberField.value = Number(initialValue) || 0
            }
            Component.onDestruction: _commitTyped(true)

            RowLayout {
                id: editorLine

                spacing: 20
                FieldLabel { text: numberRow.label }
                TmControls.TmSpinBox {
                    id: numberField

                    objectName: "numberField_" + numberRow.fieldId
                    from: numberRow._bound("min", -2147483648)
                    to: numberRow._bound("max", 2147483647)
                    stepSize: Math.max(1, numberRow._bound("step", 1))
                    editable: true
                    // Ports and identifiers read as digits, without group separators.
                    textFromValue: (value, locale) => String(value)
                    valueFromText: (text, locale) => numberRow._valueFromText(text)
                    // Every typed character stays in the field until the text is committed: a
                    // character dropped while typing would change the number without a word.
                    validator: RegularExpressionValidator {
                        regularExpression: /.*/
                    }
                    onValueModified: {
                        numberRow._typed = false
                        numberRow.refused = false
                        root._report(numberRow, value)
                    }

                    // Leaving the field ends the typing as Return does.
                    Connections {
                        target: numberField.contentItem
                        ignoreUnknownSignals: true
                        function onTextEdited() {
                            numberRow._typed = true
                        }
                        // Return is the spin box's own.
                        function onEditingFinished() {
                            if (!numberField.contentItem.activeFocus)
                                numberRow._commitTyped(false)
                        }
                    }
                }
            }
            RefusalLabel {
                objectName: "numberRefusal_" + numberRow.fieldId
                visible: numberRow.refused
                text: {
                    // In one pass: a typed "%2" stays as it is.
                    const values = [numberRow.refusedText, numberField.from, numberField.to]
                    return qsTr("\"%1\" was not taken: enter a whole number from %2 to %3")
                           .replace(/%([123])/g, (marker, digit) => values[digit - 1])
                }
            }
            AwaitingConnectNote { row: numberRow }
            Spacer {}
        }
    }

    Component {
        id: passwordFieldComponent

        ColumnLayout {
            id: passwordRow

            readonly property real leastWidth: editorLine.implicitWidth

            property var owner: ({ "sessionId": -1, "instanceName": "" })
            property string fieldId
            property string label
            property var options
            property var defaultValue
            property var initialValue
            readonly property bool saved: root.configValues ? root.configValues[fieldId + "Saved"] === true : false

            function _commit() {
                if (!passwordField.edited)
                    return
                passwordField.edited = false
                root._report(passwordRow, passwordField.text)
            }

            width: parent ? parent.width : 0
            spacing: 5
            onInitialValueChanged: {
                _commit()
                passwordField.text = initialValue === undefined ? "" : initialValue
                passwordField.edited = false
            }
            Component.onDestruction: _commit()

            RowLayout {
                id: editorLine

                spacing: 20
                FieldLabel { text: passwordRow.label }
                FittedTextField {
                    id: passwordField

                    property bool edited: false

                    objectName: "passwordField_" + passwordRow.fieldId
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    echoMode: TextInput.Password
                    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                    placeholderText: passwordRow.saved ? qsTr("Saved in keychain — type to replace")
                                                       : root._option(passwordRow.options, "placeholder", "")
                    onTextEdited: edited = true
                    onEditingFinished: passwordRow._commit()
                }
            }
            AwaitingConnectNote { row: passwordRow }
            Spacer {}
        }
    }

    Component {
        id: textFieldComponent

        ColumnLayout {
            id: textRow

            readonly property real leastWidth: editorLine.implicitWidth

            property var owner: ({ "sessionId": -1, "instanceName": "" })
            property string fieldId
            property string label
            property var options
            property var defaultValue
            property var initialValue

            // The form the plug-in asks of the text (its "regex" option), with the words that say
            // it ("formatHint"); a field without one takes any text.
            readonly property var _format: {
                const pattern = root._option(options, "regex", "")
                try {
                    return pattern === "" ? null : new RegExp(pattern)
                } catch (error) {
                    console.warn("ComConfigListView: field", fieldId, "has a pattern that cannot be read:", pattern)
                    return null
                }
            }
            property string refusedText: ""
            property bool refused: false
            // Typed since the field last finished editing.
            property bool _edited: false

            function _showValue() {
                textField.text = initialValue === undefined ? "" : initialValue
            }

            // A text of the wrong form is refused: the field shows its value again and nothing is
            // reported. A checked text counts without the blanks around it. The reason stays until
            // the user has typed a text that is taken, not only until the field loses the focus.
            function _commit() {
                const edited = _edited
                _edited = false
                if (!edited && !root._showsItsInterface(textRow))
                    return
                if (!_format) {
                    root._report(textRow, textField.text)
                    return
                }
                const typed = textField.text.trim()
                if (!_format.test(typed)) {
                    refusedText = typed
                    refused = true
                    _showValue()
                    return
                }
                if (edited)
                    refused = false
                textField.text = typed
                root._report(textRow, typed)
            }

            width: parent ? parent.width : 0
            spacing: 5
            onInitialValueChanged: {
                if (_edited)
                    _commit()
                _showValue()
            }
            Component.onDestruction: {
                if (_edited)
                    _commit()
            }

            RowLayout {
                id: editorLine

                spacing: 20
                FieldLabel { text: textRow.label }
                FittedTextField {
                    id: textField

                    objectName: "textField_" + textRow.fieldId
                    shownValue: textRow.initialValue === undefined ? "" : String(textRow.initialValue)
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    placeholderText: root._option(textRow.options, "placeholder", "")
                    onTextEdited: textRow._edited = true
                    onEditingFinished: textRow._commit()
                }
            }
            RefusalLabel {
                objectName: "textRefusal_" + textRow.fieldId
                visible: textRow.refused
                text: {
                    const hint = root._option(textRow.options, "formatHint", "")
                    const reason = hint !== "" ? hint : qsTr("the text does not have the form %1 takes")
                                                        .replace("%1", () => textRow.label)
                    return qsTr("\"%1\" was not taken: %2").replace(/%([12])/g, (marker, digit) =>
                                                                     digit === "1" ? textRow.refusedText : reason)
                }
            }
            AwaitingConnectNote { row: textRow }
            Spacer {}
        }
    }

    Component {
        id: fileFieldComponent

        ColumnLayout {
            id: fileField

            readonly property real leastWidth: editorLine.implicitWidth

            property var owner: ({ "sessionId": -1, "instanceName": "" })
            property string fieldId
            property string label
            property var options
            property var defaultValue
            property var initialValue

            // Typed since the path was last reported or shown.
            property bool _edited: false

            function _commit() {
                const edited = _edited
                _edited = false
                if (edited || root._showsItsInterface(fileField))
                    root._report(fileField, pathField.text)
            }

            width: parent ? parent.width : 0
            spacing: 5
            onInitialValueChanged: {
                if (_edited)
                    _commit()
                pathField.text = initialValue === undefined ? "" : initialValue
            }
            Component.onDestruction: {
                if (_edited)
                    _commit()
            }

            RowLayout {
                id: editorLine

                spacing: 20
                FieldLabel { text: fileField.label }
                FittedTextField {
                    id: pathField

                    objectName: "pathField_" + fileField.fieldId
                    shownValue: fileField.initialValue === undefined ? "" : String(fileField.initialValue)
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    placeholderText: root._option(fileField.options, "placeholder", "")
                    onTextEdited: fileField._edited = true
                    onEditingFinished: fileField._commit()
                }
                TmControls.TmButton {
                    objectName: "browseButton_" + fileField.fieldId
                    text: qsTr("Browse…")
                    onClicked: fileDialog.open()
                }
            }
            AwaitingConnectNote { row: fileField }
            Spacer {}

            TmPopups.TmFileDialog {
                id: fileDialog

                objectName: "fileDialog_" + fileField.fieldId
                title: fileField.label
                // The user's files, not the folder the program was started from.
                currentFolder: StandardPaths.standardLocations(StandardPaths.HomeLocation)[0]
                nameFilters: {
                    const filters = root._option(fileField.options, "nameFilters", [])
                    return filters.length > 0 ? filters : ["All files (*)"]
                }
                onAccepted: {
                    pathField.text = TmUtils.FileUrl.toLocalPath(selectedFile)
                    fileField._commit()
                }
            }
        }
    }

    Component {
        id: comboBoxComponent

        ColumnLayout {
            id: comboRow

            readonly property real leastWidth: editorLine.implicitWidth

            property var owner: ({ "sessionId": -1, "instanceName": "" })
            property string fieldId
            property string label
            property var options
            property var defaultValue
            property var initialValue
            // An editable field offers its list and takes any typed text as well (a port path).
            readonly property bool editable: root._option(options, "editable", false) === true

            // The text on show that is in use or was reported last; typing that ends on it reports nothing.
            property string _settledText: ""
            // Typed in the editable box since its text was last reported or shown.
            property bool _typed: false
            // A value shown from outside is no choice of the user's, focused box or not.
            property bool _seeding: false

            // Shows the value that is in use, also one that the list does not hold.
            function _showValue() {
                if (_typed)
                    _report(comboBox.editText.trim())
                _typed = false
                _seeding = true
                _seedValue()
                _seeding = false
            }

            function _seedValue() {
                const text = initialValue === undefined ? "" : String(initialValue)
                const index = comboBox.find(text)
                if (index >= 0)
                    comboBox.currentIndex = index
                else if (editable)
                    comboBox.currentIndex = -1
                if (editable)
                    comboBox.editText = text
                _settledText = text
            }

            function _report(text) {
                _typed = false
                if (text === _settledText)
                    return
                _settledText = text
                root._report(comboRow, text)
            }

            width: parent ? parent.width : 0
            spacing: 5
            onInitialValueChanged: _showValue()
            onEditableChanged: _showValue()
            Component.onDestruction: {
                if (_typed)
                    _report(comboBox.editText.trim())
            }

            RowLayout {
                id: editorLine

                spacing: 20
                FieldLabel { text: comboRow.label }
                TmControls.TmComboBox {
                    id: comboBox

                    objectName: "comboBox_" + comboRow.fieldId
                    // The width its value takes beside its arrow, at least a box's usual width: the
                    // form's least width counts it. An editable box counts the value in use, not the
                    // text being typed, so that the form is not laid out anew at every key.
                    implicitWidth: Math.max(160, Math.ceil(valueMetrics.advanceWidth) + leftPadding + rightPadding
                                                 + (contentItem ? contentItem.leftPadding + contentItem.rightPadding : 0))
                    Layout.fillWidth: true
                    editable: comboRow.editable
                    model: root._option(comboRow.options, "model", [])
                    onCurrentTextChanged: {
                        if (activeFocus && !editable && !comboRow._seeding)
                            root._report(comboRow, currentText)
                    }
                    onActivated: {
                        if (editable)
                            comboRow._report(currentText)
                    }

                    TextMetrics {
                        id: valueMetrics

                        font: comboBox.font
                        text: comboBox.editable ? comboRow._settledText : comboBox.displayText
                    }

                    // Return and leaving the field both end the typing.
                    Connections {
                        target: comboBox.editable ? comboBox.contentItem : null
                        ignoreUnknownSignals: true
                        function onTextEdited() {
                            comboRow._typed = true
                        }
                        function onEditingFinished() {
                            comboRow._report(comboBox.editText.trim())
                        }
                    }
                }
            }
            AwaitingConnectNote { row: comboRow }
            Spacer {}
        }
    }

    Component {
        id: sliderComponent

        ColumnLayout {
            id: sliderRow

            readonly property real leastWidth: editorLine.implicitWidth

            property var owner: ({ "sessionId": -1, "instanceName": "" })
            property string fieldId
            property string label
            property var options
            property var defaultValue
            property var initialValue

            function _number(key, fallback) {
                const value = Number(root._option(options, key, fallback))
                return isFinite(value) ? value : fallback
            }

            width: parent ? parent.width : 0
            spacing: 5
            onInitialValueChanged: slider.value = Number(initialValue) || 0

            RowLayout {
                id: editorLine

                spacing: 20
                FieldLabel { text: sliderRow.label }
                Label {
                    objectName: "sliderValue_" + sliderRow.fieldId
                    text: slider.value.toFixed(1)
                    font.pixelSize: 16
                    color: TmUtils.Colors.textPrimary
                    horizontalAlignment: Text.AlignLeft
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                }
                Label {
                    text: slider.from.toFixed(1)
                    font.pixelSize: 11
                    color: TmUtils.Colors.textTertiary
                    horizontalAlignment: Text.AlignLeft
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                }
                TmControls.TmSlider {
                    id: slider

                    objectName: "slider_" + sliderRow.fieldId
                    // It takes what the row has to spare, but needs less than a slider's usual 200 px:
                    // its value stands beside it as text, and it only has to be long enough to drag.
                    implicitWidth: 100
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                    snapMode: Slider.SnapAlways
                    from: sliderRow._number("min", 0)
                    to: sliderRow._number("max", 100)
                    stepSize: sliderRow._number("step", 1)
                    onPressedChanged: {
                        if (!pressed)
                            root._report(sliderRow, value)
                    }
                }
                Label {
                    text: slider.to.toFixed(1)
                    font.pixelSize: 11
                    color: TmUtils.Colors.textTertiary
                    horizontalAlignment: Text.AlignLeft
                    Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
                }
            }
            AwaitingConnectNote { row: sliderRow }
            Spacer {}
        }
    }

    Component {
        id: infoFieldComponent

        ColumnLayout {
            id: infoRow

            property var owner: ({ "sessionId": -1, "instanceName": "" })
            property string fieldId
            property string label
            property var options
            property var defaultValue
            property var initialValue

            width: parent ? parent.width : 0
            spacing: 0

            Label {
                objectName: "info_" + infoRow.fieldId
                text: infoRow.initialValue === undefined ? "" : infoRow.initialValue
                textFormat: Text.PlainText
                color: TmUtils.Colors.textSecondary
                font.pixelSize: 12
                font.italic: true
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
            Spacer {}
        }
    }
}
