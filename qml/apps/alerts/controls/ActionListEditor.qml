import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils

// Edits the list of a rule's actions: lists them, removes one, appends one of three types, and
// announces every change as the complete new list. The embedding view's binding of `actions`
// stays in force.
ColumnLayout {
    id: root

    property var actions: []
    property var _shown: actions

    signal actionsWasChanged(var newActions)

    readonly property var _addEntries: [
        { text: qsTr("+ Visual banner"), type: "banner" },
        { text: qsTr("+ Sound"), type: "sound" },
        { text: qsTr("+ Log entry"), type: "log" }
    ]

    onActionsChanged: _shown = actions
    spacing: TmUtils.Sizing.spacingSmall

    function _emit(newActions) {
        _shown = newActions
        actionsWasChanged(newActions)
    }

    function _addAction(type) {
        const copy = (_shown || []).slice()
        copy.push({ type: type, config: {} })
        _emit(copy)
    }

    function _removeAction(index) {
        const copy = (_shown || []).slice()
        copy.splice(index, 1)
        _emit(copy)
    }

    function _labelForType(type) {
        if (type === "banner")
            return qsTr("Visual banner")
        if (type === "sound")
            return qsTr("Sound")
        if (type === "log")
            return qsTr("Log entry")
        if (type === "webhook")
            return qsTr("Webhook (coming soon)")
        if (type === "email")
            return qsTr("Email (coming soon)")
        return type
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: TmUtils.Sizing.spacingMedium

        Text {
            text: qsTr("Actions")
            color: TmUtils.Colors.textSecondary
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            font.bold: true
        }

        Item {
            Layout.fillWidth: true
        }

        ComboBox {
            id: addCombo

            objectName: "addCombo"
            Layout.preferredWidth: 200
            model: root._addEntries
            textRole: "text"
            currentIndex: -1
            displayText: qsTr("+ Add action…")
            onActivated: (index) => {
                root._addAction(root._addEntries[index].type)
                addCombo.currentIndex = -1
            }
        }
    }

    Repeater {
        objectName: "actionRepeater"
        model: root._shown

        delegate: Rectangle {
            required property int index
            required property var modelData

            objectName: "actionRow"
            Layout.fillWidth: true
            implicitHeight: actionRow.implicitHeight + TmUtils.Sizing.marginMedium
            color: TmUtils.Colors.surfaceVariant
            border.width: TmUtils.Sizing.borderSmall
            border.color: TmUtils.Colors.outline
            radius: TmUtils.Sizing.radiusSmall

            RowLayout {
                id: actionRow

                anchors.fill: parent
                anchors.leftMargin: TmUtils.Sizing.marginMedium
                anchors.rightMargin: TmUtils.Sizing.marginSmall
                anchors.topMargin: TmUtils.Sizing.marginSmall
                anchors.bottomMargin: TmUtils.Sizing.marginSmall
                spacing: TmUtils.Sizing.spacingMedium

                Text {
                    objectName: "actionLabel"
                    Layout.fillWidth: true
                    text: root._labelForType(modelData.type)
                    color: TmUtils.Colors.textPrimary
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                }

                ToolButton {
                    objectName: "removeActionButton"
                    text: "×"
                    font.pixelSize: TmUtils.Sizing.fontSizeMedium
                    onClicked: root._removeAction(index)
                }
            }
        }
    }

    Rectangle {
        objectName: "emptyNote"
        Layout.fillWidth: true
        Layout.preferredHeight: 40
        visible: !root._shown || root._shown.length === 0
        color: TmUtils.Colors.transparent
        border.width: TmUtils.Sizing.borderSmall
        border.color: TmUtils.Colors.divider
        radius: TmUtils.Sizing.radiusSmall

        Text {
            anchors.centerIn: parent
            text: qsTr("No actions — this rule will log to history only.")
            color: TmUtils.Colors.textTertiary
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
        }
    }
}
