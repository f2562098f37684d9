import QtQuick
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// One condition of the event search: a signal, an operator and, for a comparison, a number or a
// second signal. Shows the record it is given and reports every edit as changed(field, value).
Item {
    id: root

    required property var condition
    required property var signalNames
    required property bool removable

    signal changed(string field, var value)
    signal removeRequested()

    readonly property var _numericOps: [
        { text: ">", value: ">" },
        { text: "\u2265", value: ">=" },
        { text: "<", value: "<" },
        { text: "\u2264", value: "<=" },
        { text: "=", value: "==" },
        { text: "\u2260", value: "!=" }
    ]
    readonly property var _booleanOps: [
        { text: "is true", value: "isTrue" },
        { text: "is false", value: "isFalse" }
    ]
    readonly property var _allOps: _numericOps.concat(_booleanOps)
    readonly property bool _isUnary: condition.op === "isTrue" || condition.op === "isFalse"
    readonly property bool _comparesSignals: condition.rhs === "signal"

    function _opIndex(op) {
        for (let i = 0; i < _allOps.length; ++i) {
            if (_allOps[i].value === op)
                return i
        }
        return 0
    }

    implicitHeight: column.implicitHeight

    ColumnLayout {
        id: column

        width: root.width
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            spacing: 4

            TmControls.TmSearchableComboBox {
                objectName: "signalPicker"
                Layout.fillWidth: true
                implicitWidth: 0
                imodel: root.signalNames
                selectedText: root.condition.signal
                placeholderText: qsTr("pick a signal")
                onPicked: text => root.changed("signal", text)
            }

            TmControls.TmIconButton {
                id: removeButton

                objectName: "removeButton"
                visible: root.removable
                iconSource: TmUtils.Icons.close
                iconHoverColor: TmUtils.Colors.error
                variant: TmControls.TmIconButton.Variant.Flat
                size: TmControls.TmIconButton.Size.Small
                onClicked: root.removeRequested()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 4

            TmControls.TmComboBox {
                objectName: "opBox"
                Layout.preferredWidth: 80
                textRole: "text"
                valueRole: "value"
                model: root._allOps
                currentIndex: root._opIndex(root.condition.op)
                onActivated: index => root.changed("op", root._allOps[index].value)
            }

            TmControls.TmComboBox {
                objectName: "rhsBox"
                Layout.preferredWidth: 96
                visible: !root._isUnary
                model: [qsTr("value"), qsTr("signal")]
                currentIndex: root._comparesSignals ? 1 : 0
                onActivated: index => root.changed("rhs", index === 1 ? "signal" : "value")
            }

            TmControls.TmNumberField {
                objectName: "valueField"
                Layout.fillWidth: true
                implicitWidth: 0
                visible: !root._isUnary && !root._comparesSignals
                number: root.condition.value
                onNumberEdited: number => root.changed("value", number)
            }

            Item {
                objectName: "filler"
                Layout.fillWidth: true
                visible: root._isUnary || root._comparesSignals
            }
        }

        TmControls.TmSearchableComboBox {
            objectName: "rhsSignalPicker"
            Layout.fillWidth: true
            Layout.rightMargin: removeButton.visible ? removeButton.width + 4 : 0
            implicitWidth: 0
            visible: !root._isUnary && root._comparesSignals
            imodel: root.signalNames
            selectedText: root.condition.rhsSignal
            placeholderText: qsTr("pick a signal")
            onPicked: text => root.changed("rhsSignal", text)
        }
    }
}
