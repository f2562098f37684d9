import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.alerts

// The list of rules with its count, "+ New" and a search over rule and signal names.
Rectangle {
    id: root

    property alias model: rulesList.model
    property string selectedRuleId
    property string searchText

    signal ruleSelected(string ruleId)
    signal ruleToggled(string ruleId, bool enabled)
    signal createRequested()

    color: TmUtils.Colors.surface
    border.color: TmUtils.Colors.outline
    border.width: TmUtils.Sizing.borderSmall
    radius: TmUtils.Sizing.radiusSmall

    function _matches(ruleName, signalName) {
        if (searchText === "")
            return true
        const needle = searchText.toLowerCase()
        return String(ruleName).toLowerCase().includes(needle) || String(signalName).toLowerCase().includes(needle)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginMedium
        spacing: TmUtils.Sizing.spacingMedium

        RowLayout {
            Layout.fillWidth: true
            spacing: TmUtils.Sizing.spacingMedium

            Text {
                text: qsTr("Rules")
                color: TmUtils.Colors.textPrimary
                font.pixelSize: TmUtils.Sizing.fontSizeMedium
                font.bold: true
            }

            Text {
                objectName: "ruleCount"
                text: qsTr("(%1)").arg(rulesList.count)
                color: TmUtils.Colors.textTertiary
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
            }

            Item {
                Layout.fillWidth: true
            }

            Button {
                objectName: "newRuleButton"
                text: qsTr("+ New")
                highlighted: true
                onClicked: root.createRequested()
            }
        }

        TextField {
            objectName: "searchField"
            Layout.fillWidth: true
            placeholderText: qsTr("Search rules…")
            text: root.searchText
            onTextChanged: root.searchText = text
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: TmUtils.Colors.divider
        }

        ListView {
            id: rulesList

            objectName: "rulesList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: TmUtils.Sizing.spacingSmall
            boundsBehavior: Flickable.StopAtBounds
            delegate: ruleRowComponent

            ScrollBar.vertical: TmControls.TmListScrollBar {
                id: rulesBar

                objectName: "rulesScrollBar"
            }

            Item {
                objectName: "emptyState"
                anchors.centerIn: parent
                width: parent.width
                height: emptyColumn.implicitHeight
                visible: rulesList.count === 0

                ColumnLayout {
                    id: emptyColumn

                    anchors.centerIn: parent
                    spacing: TmUtils.Sizing.spacingSmall

                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("No rules yet")
                        color: TmUtils.Colors.textSecondary
                        font.pixelSize: TmUtils.Sizing.fontSizeMedium
                        font.bold: true
                    }

                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("Create one to start watching signals")
                        color: TmUtils.Colors.textTertiary
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    }
                }
            }
        }
    }

    Component {
        id: ruleRowComponent

        RuleListItem {
            id: row

            required property string ruleId
            required ruleName
            required signalName
            required severity
            required enabledRule

            objectName: "ruleRow_" + ruleId
            width: ListView.view.width - rulesBar.room
            selected: root.selectedRuleId === ruleId
            visible: root._matches(ruleName, signalName)
            height: visible ? implicitHeight : 0
            onClicked: root.ruleSelected(row.ruleId)
            onToggleRequested: (newValue) => root.ruleToggled(row.ruleId, newValue)
        }
    }
}
