import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils

// Edits one rule condition. It shows the condition it is given and announces every edit as a new,
// complete condition; the embedding view's binding of `condition` stays in force, so the next value
// it supplies replaces the one shown.
ColumnLayout {
    id: root

    property var condition: ({ type: 0, comparator: ">", threshold: 0, lowerBound: 0, upperBound: 0, timeoutSeconds: 5 })
    // What the controls show: the bound condition, or the last edit until a new one is bound.
    property var _shown: condition

    signal conditionWasChanged(var newCondition)

    readonly property var _types: [
        { text: qsTr("Threshold"), type: 0, enabled: true },
        { text: qsTr("Deadman / stale"), type: 1, enabled: true },
        { text: qsTr("Range (coming soon)"), type: 2, enabled: false },
        { text: qsTr("Rate of change (coming soon)"), type: 3, enabled: false },
        { text: qsTr("Expression (coming soon)"), type: 4, enabled: false }
    ]
    readonly property var _comparators: [
        { text: qsTr("greater than (>)"), value: ">" },
        { text: qsTr("less than (<)"), value: "<" },
        { text: qsTr("between"), value: "between" },
        { text: qsTr("outside"), value: "outside" }
    ]

    onConditionChanged: _shown = condition
    spacing: TmUtils.Sizing.spacingMedium

    function _updateCondition(updates) {
        const next = {}
        const current = _shown || {}
        for (const key of Object.keys(current))
            next[key] = current[key]
        for (const key of Object.keys(updates))
            next[key] = updates[key]
        _shown = next
        conditionWasChanged(next)
    }

    // The longest leading decimal number of the text; no number, zero and non-finite values give 0.
    function _parseNumber(text) {
        const match = /^\s*([+-]?(?:Infinity|(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))/.exec(String(text))
        if (!match)
            return 0
        const value = Number(match[1])
        return (isFinite(value) && value !== 0) ? value : 0
    }

    function _typeIndex(type) {
        for (let i = 0; i < _types.length; ++i) {
            if (_types[i].type === type)
                return i
        }
        return 0
    }

    function _comparatorIndex(comparator) {
        for (let i = 0; i < _comparators.length; ++i) {
            if (_comparators[i].value === comparator)
                return i
        }
        return 0
    }

    component FieldLabel: Text {
        Layout.preferredWidth: 120
        color: TmUtils.Colors.textSecondary
        font.pixelSize: TmUtils.Sizing.fontSizeSmall
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: TmUtils.Sizing.spacingMedium

        FieldLabel {
            text: qsTr("Condition type")
        }

        ComboBox {
            id: typeCombo

            objectName: "typeCombo"
            Layout.fillWidth: true
            model: root._types
            textRole: "text"
            valueRole: "type"
            currentIndex: root._typeIndex(root._shown ? root._shown.type : 0)
            delegate: ItemDelegate {
                required property var modelData
                required property int index

                width: typeCombo.width
                text: modelData.text
                enabled: modelData.enabled
                highlighted: typeCombo.highlightedIndex === index
            }
            onActivated: (index) => {
                const entry = root._types[index]
                if (entry.enabled)
                    root._updateCondition({ type: entry.type })
                // The box always follows the condition's type, also after a choice it cannot take.
                typeCombo.currentIndex = Qt.binding(() => root._typeIndex(root._shown ? root._shown.type : 0))
            }
        }
    }

    Loader {
        id: subformLoader

        objectName: "subformLoader"
        Layout.fillWidth: true
        sourceComponent: {
            const type = root._shown ? root._shown.type : 0
            if (type === 0)
                return thresholdSubform
            if (type === 1)
                return deadmanSubform
            return placeholderSubform
        }
    }

    Component {
        id: thresholdSubform

        ColumnLayout {
            readonly property bool isBetween: root._shown.comparator === "between" || root._shown.comparator === "outside"

            objectName: "thresholdSubform"
            spacing: TmUtils.Sizing.spacingMedium

            RowLayout {
                Layout.fillWidth: true
                spacing: TmUtils.Sizing.spacingMedium

                FieldLabel {
                    text: qsTr("Comparator")
                }

                ComboBox {
                    id: comparatorCombo

                    objectName: "comparatorCombo"
                    Layout.fillWidth: true
                    model: root._comparators
                    textRole: "text"
                    valueRole: "value"
                    currentIndex: root._comparatorIndex(root._shown.comparator)
                    onActivated: (index) => {
                        root._updateCondition({ comparator: root._comparators[index].value })
                        comparatorCombo.currentIndex = Qt.binding(() => root._comparatorIndex(root._shown.comparator))
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: TmUtils.Sizing.spacingMedium
                visible: !parent.isBetween

                FieldLabel {
                    text: qsTr("Threshold")
                }

                TextField {
                    objectName: "thresholdField"
                    Layout.fillWidth: true
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: String(root._shown.threshold)
                    onEditingFinished: {
                        root._updateCondition({ threshold: root._parseNumber(text) })
                        text = Qt.binding(() => String(root._shown.threshold))
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: TmUtils.Sizing.spacingMedium
                visible: parent.isBetween

                FieldLabel {
                    text: qsTr("Lower / upper")
                }

                TextField {
                    objectName: "lowerField"
                    Layout.fillWidth: true
                    placeholderText: qsTr("Lower")
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: String(root._shown.lowerBound)
                    onEditingFinished: {
                        root._updateCondition({ lowerBound: root._parseNumber(text) })
                        text = Qt.binding(() => String(root._shown.lowerBound))
                    }
                }

                TextField {
                    objectName: "upperField"
                    Layout.fillWidth: true
                    placeholderText: qsTr("Upper")
                    inputMethodHints: Qt.ImhFormattedNumbersOnly
                    text: String(root._shown.upperBound)
                    onEditingFinished: {
                        root._updateCondition({ upperBound: root._parseNumber(text) })
                        text = Qt.binding(() => String(root._shown.upperBound))
                    }
                }
            }
        }
    }

    Component {
        id: deadmanSubform

        RowLayout {
            objectName: "deadmanSubform"
            spacing: TmUtils.Sizing.spacingMedium

            FieldLabel {
                text: qsTr("Timeout (seconds)")
            }

            SpinBox {
                objectName: "timeoutBox"
                Layout.fillWidth: true
                from: 1
                to: 86400
                editable: true
                value: root._shown.timeoutSeconds ? root._shown.timeoutSeconds : 5
                onValueModified: root._updateCondition({ timeoutSeconds: value })
            }
        }
    }

    Component {
        id: placeholderSubform

        Rectangle {
            objectName: "placeholderSubform"
            implicitHeight: 60
            color: TmUtils.Colors.alphaColor(TmUtils.Colors.warning, 0.1)
            border.width: TmUtils.Sizing.borderSmall
            border.color: TmUtils.Colors.warning
            radius: TmUtils.Sizing.radiusSmall

            Text {
                anchors.centerIn: parent
                text: qsTr("This condition type isn't editable yet.")
                color: TmUtils.Colors.textSecondary
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
            }
        }
    }
}
