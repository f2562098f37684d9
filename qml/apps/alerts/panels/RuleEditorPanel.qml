import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.alerts

// Edits one alert rule. It shows the rule it is given and announces each edit as a new, complete
// rule object; the rule it was given is never modified, and the next rule the view supplies
// replaces the one shown.
Rectangle {
    id: root

    property var rule: null
    property var availableSignals: []
    // The rule shown: the bound one, or the panel's own edited copy until a new one is bound.
    property var _current: rule

    signal ruleWasChanged(var updatedRule)
    signal deleteRuleRequested(string ruleId)

    readonly property var _severities: [
        { text: qsTr("Warning"), severity: 0 },
        { text: qsTr("Error"), severity: 1 },
        { text: qsTr("Critical"), severity: 2 }
    ]

    onRuleChanged: _current = rule
    color: TmUtils.Colors.surface
    border.color: TmUtils.Colors.outline
    border.width: TmUtils.Sizing.borderSmall
    radius: TmUtils.Sizing.radiusSmall

    function _copyOfRule() {
        const copy = {}
        for (const key of Object.keys(_current))
            copy[key] = _current[key]
        return copy
    }

    function _update(field, value) {
        if (!_current)
            return
        const copy = _copyOfRule()
        copy[field] = value
        _current = copy
        ruleWasChanged(copy)
    }

    function _updateCondition(newCondition) {
        _update("condition", newCondition)
    }

    function _updateActions(newActions) {
        _update("actions", newActions)
    }

    function _chooseSignal(index) {
        if (!_current)
            return
        const entry = availableSignals[index]
        const copy = _copyOfRule()
        copy.signalName = entry.signalName
        copy.interfaceName = entry.interfaceName
        _current = copy
        ruleWasChanged(copy)
    }

    function _signalIndex() {
        if (!_current || !availableSignals)
            return -1
        for (let i = 0; i < availableSignals.length; ++i) {
            if (availableSignals[i].signalName === _current.signalName
                    && availableSignals[i].interfaceName === _current.interfaceName)
                return i
        }
        return -1
    }

    component Heading: Text {
        color: TmUtils.Colors.textSecondary
        font.pixelSize: TmUtils.Sizing.fontSizeSmall
        font.bold: true
    }
    component FieldLabel: Text {
        Layout.preferredWidth: 120
        color: TmUtils.Colors.textSecondary
        font.pixelSize: TmUtils.Sizing.fontSizeSmall
    }
    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: TmUtils.Colors.divider
    }

    Item {
        objectName: "emptyState"
        anchors.centerIn: parent
        width: parent.width * 0.6
        height: emptyColumn.implicitHeight
        visible: root._current === null

        ColumnLayout {
            id: emptyColumn

            anchors.centerIn: parent
            width: parent.width
            spacing: TmUtils.Sizing.spacingMedium

            Text {
                objectName: "emptyTitle"
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Select a rule to edit")
                color: TmUtils.Colors.textSecondary
                font.pixelSize: TmUtils.Sizing.fontSizeLarge
                font.bold: true
            }

            Text {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignHCenter
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTr("Choose a rule from the list, or create a new one to start watching a signal.")
                color: TmUtils.Colors.textTertiary
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
            }
        }
    }

    // The wheel the view leaves unused goes on to the view around it.
    TmControls.WheelPassOn {
        parent: scrollView
    }

    ScrollView {
        id: scrollView

        objectName: "editor"
        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginLarge
        clip: true
        visible: root._current !== null

        ColumnLayout {
            width: root.width - 2 * TmUtils.Sizing.marginLarge - 20
            spacing: TmUtils.Sizing.spacingLarge

            RowLayout {
                Layout.fillWidth: true
                spacing: TmUtils.Sizing.spacingMedium

                Label {
                    text: qsTr("Edit rule")
                    color: TmUtils.Colors.textPrimary
                    font.pixelSize: TmUtils.Sizing.fontSizeMedium
                    font.bold: true
                }

                Item {
                    Layout.fillWidth: true
                }

                TmControls.TmCheckBox {
                    objectName: "enabledCheckBox"
                    text: qsTr("Enabled")
                    checked: root._current ? root._current.enabledRule === true : false
                    onToggled: root._update("enabledRule", checked)
                }

                TmControls.TmIconButton {
                    objectName: "deleteButton"
                    iconSource: TmUtils.Icons.del
                    iconHoverColor: TmUtils.Colors.accent
                    variant: TmControls.TmIconButton.Variant.Flat
                    size: TmControls.TmIconButton.Size.Small
                    onClicked: {
                        if (root._current)
                            root.deleteRuleRequested(root._current.ruleId)
                    }
                }
            }

            Divider {}

            ColumnLayout {
                Layout.fillWidth: true
                spacing: TmUtils.Sizing.spacingMedium

                Heading {
                    text: qsTr("Identity")
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: TmUtils.Sizing.spacingMedium

                    FieldLabel {
                        text: qsTr("Name")
                    }

                    TextField {
                        objectName: "nameField"
                        Layout.fillWidth: true
                        text: root._current ? root._current.ruleName : ""
                        onEditingFinished: root._update("ruleName", text)
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: TmUtils.Sizing.spacingMedium

                    FieldLabel {
                        text: qsTr("Description")
                    }

                    TextField {
                        objectName: "descriptionField"
                        Layout.fillWidth: true
                        placeholderText: qsTr("Optional")
                        text: root._current && root._current.description ? root._current.description : ""
                        onEditingFinished: root._update("description", text)
                    }
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: TmUtils.Sizing.spacingMedium

                Heading {
                    text: qsTr("Signal")
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: TmUtils.Sizing.spacingMedium

                    FieldLabel {
                        text: qsTr("Signal")
                    }

                    ComboBox {
                        id: signalBox

                        objectName: "signalBox"
                        Layout.fillWidth: true
                        model: root.availableSignals
                        textRole: "signalName"
                        currentIndex: root._signalIndex()
                        onActivated: (index) => {
                            root._chooseSignal(index)
                            signalBox.currentIndex = Qt.binding(() => root._signalIndex())
                        }
                    }
                }

                Text {
                    objectName: "interfaceLine"
                    Layout.fillWidth: true
                    Layout.leftMargin: 120 + TmUtils.Sizing.spacingMedium
                    text: root._current
                          ? qsTr("Interface: %1").arg(root._current.interfaceName ? root._current.interfaceName : "—")
                          : ""
                    color: TmUtils.Colors.textTertiary
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    font.family: TmUtils.Fonts.jetBrainsMono
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: TmUtils.Sizing.spacingMedium

                Text {
                    Layout.preferredWidth: 120
                    text: qsTr("Severity")
                    color: TmUtils.Colors.textSecondary
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    font.bold: true
                }

                ComboBox {
                    id: severityBox

                    objectName: "severityBox"
                    Layout.fillWidth: true
                    model: root._severities
                    textRole: "text"
                    valueRole: "severity"
                    currentIndex: root._current ? root._current.severity : 0
                    onActivated: (index) => {
                        root._update("severity", root._severities[index].severity)
                        severityBox.currentIndex = Qt.binding(() => root._current ? root._current.severity : 0)
                    }
                }
            }

            Divider {}

            ColumnLayout {
                Layout.fillWidth: true
                spacing: TmUtils.Sizing.spacingMedium

                Heading {
                    text: qsTr("Condition")
                }

                ConditionEditor {
                    objectName: "conditionEditor"
                    Layout.fillWidth: true
                    condition: root._current ? root._current.condition : ({ type: 0 })
                    onConditionWasChanged: (newCondition) => root._updateCondition(newCondition)
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: TmUtils.Sizing.spacingMedium

                FieldLabel {
                    text: qsTr("Debounce (samples)")
                }

                SpinBox {
                    objectName: "debounceBox"
                    Layout.fillWidth: true
                    from: 1
                    to: 1000
                    stepSize: 1
                    editable: true
                    value: root._current && root._current.debounceSamples ? root._current.debounceSamples : 1
                    onValueModified: root._update("debounceSamples", value)
                }
            }

            Divider {}

            ActionListEditor {
                objectName: "actionListEditor"
                Layout.fillWidth: true
                actions: root._current && root._current.actions ? root._current.actions : []
                onActionsWasChanged: (newActions) => root._updateActions(newActions)
            }

            Item {
                Layout.preferredHeight: TmUtils.Sizing.marginLarge
            }
        }
    }
}
