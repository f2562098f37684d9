import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.alerts

// The alerts raised now, one line each; a click expands a line into its details with the
// "Edit rule" and "Acknowledge" requests. At most one line is expanded.
Rectangle {
    id: root

    property alias model: alertsList.model
    property int expandedIndex: -1

    signal acknowledgeRequested(int index)
    signal ruleEditRequested(int index)

    color: TmUtils.Colors.surface
    border.color: TmUtils.Colors.outline
    border.width: TmUtils.Sizing.borderSmall
    radius: TmUtils.Sizing.radiusSmall

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginMedium
        spacing: TmUtils.Sizing.spacingMedium

        RowLayout {
            Layout.fillWidth: true
            spacing: TmUtils.Sizing.spacingMedium

            Text {
                text: qsTr("Active Alerts")
                color: TmUtils.Colors.textPrimary
                font.pixelSize: TmUtils.Sizing.fontSizeMedium
                font.bold: true
            }

            Rectangle {
                objectName: "countPill"
                Layout.preferredWidth: countLabel.implicitWidth + 2 * TmUtils.Sizing.marginMedium
                Layout.preferredHeight: countLabel.implicitHeight + TmUtils.Sizing.marginSmall
                radius: TmUtils.Sizing.radiusSmall
                color: alertsList.count > 0 ? TmUtils.Colors.error : TmUtils.Colors.surfaceVariant

                Text {
                    id: countLabel

                    objectName: "countLabel"
                    anchors.centerIn: parent
                    text: String(alertsList.count)
                    color: alertsList.count > 0 ? TmUtils.Colors.errorText : TmUtils.Colors.textSecondary
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    font.bold: true
                }
            }

            Item {
                Layout.fillWidth: true
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: TmUtils.Colors.divider
        }

        ListView {
            id: alertsList

            objectName: "alertsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: TmUtils.Sizing.spacingSmall
            boundsBehavior: Flickable.StopAtBounds
            delegate: alertRowComponent

            ScrollBar.vertical: TmControls.TmListScrollBar {
                id: alertsBar

                objectName: "alertsScrollBar"
            }

            Item {
                anchors.centerIn: parent
                width: parent.width
                height: emptyStateColumn.implicitHeight
                visible: alertsList.count === 0

                ColumnLayout {
                    id: emptyStateColumn

                    anchors.centerIn: parent
                    spacing: TmUtils.Sizing.spacingSmall

                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("All clear")
                        color: TmUtils.Colors.textSecondary
                        font.pixelSize: TmUtils.Sizing.fontSizeMedium
                        font.bold: true
                    }

                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("No active alerts")
                        color: TmUtils.Colors.textTertiary
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    }
                }
            }
        }
    }

    Component {
        id: alertRowComponent

        Rectangle {
            id: alertRow

            required property int index
            required property string ruleName
            required property string signalName
            required property int severity
            required property string triggeredAt
            required property real currentValue
            required property string state

            readonly property bool expanded: root.expandedIndex === index
            readonly property bool acknowledged: state === "acknowledged"

            objectName: "alertRow" + index
            width: ListView.view.width - alertsBar.room
            implicitHeight: (expanded ? expandedColumn.implicitHeight : collapsedRow.implicitHeight)
                            + 2 * TmUtils.Sizing.marginMedium
            height: implicitHeight
            radius: TmUtils.Sizing.radiusSmall
            color: acknowledged ? TmUtils.Colors.surfaceVariant : TmUtils.Colors.surfaceContainer
            border.color: severity === 2 ? TmUtils.Colors.error : TmUtils.Colors.outline
            border.width: severity === 2 && !acknowledged ? TmUtils.Sizing.borderMedium : TmUtils.Sizing.borderSmall

            Behavior on implicitHeight {
                NumberAnimation {
                    duration: 150
                    easing.type: Easing.OutQuad
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.expandedIndex = alertRow.expanded ? -1 : alertRow.index
            }

            RowLayout {
                id: collapsedRow

                visible: !alertRow.expanded
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: TmUtils.Sizing.marginMedium
                anchors.topMargin: TmUtils.Sizing.marginMedium
                anchors.rightMargin: TmUtils.Sizing.marginLarge
                spacing: TmUtils.Sizing.spacingMedium

                SeverityBadge {
                    severity: alertRow.severity
                    mode: "label"
                }

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0

                    Text {
                        Layout.fillWidth: true
                        text: TmUtils.NameFormat.line(alertRow.ruleName)
                        textFormat: Text.PlainText
                        color: TmUtils.Colors.textPrimary
                        font.pixelSize: TmUtils.Sizing.fontSizeMedium
                        font.bold: true
                        elide: Text.ElideRight
                    }

                    Text {
                        Layout.fillWidth: true
                        text: TmUtils.NameFormat.line(alertRow.signalName)
                        textFormat: Text.PlainText
                        color: TmUtils.Colors.textTertiary
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                        elide: Text.ElideRight
                    }
                }

                ColumnLayout {
                    spacing: 0

                    Text {
                        objectName: "collapsedValue"
                        Layout.alignment: Qt.AlignRight
                        text: alertRow.currentValue.toFixed(2)
                        color: TmUtils.Colors.textPrimary
                        font.pixelSize: TmUtils.Sizing.fontSizeMedium
                        font.family: TmUtils.Fonts.jetBrainsMono
                    }

                    Text {
                        Layout.alignment: Qt.AlignRight
                        text: alertRow.triggeredAt
                        color: TmUtils.Colors.textTertiary
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    }
                }

                Item {
                    Layout.preferredWidth: 36
                    Layout.fillHeight: true

                    Text {
                        objectName: "ackTag"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: alertRow.acknowledged
                        text: qsTr("ACK")
                        color: TmUtils.Colors.info
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                        font.bold: true
                    }
                }
            }

            ColumnLayout {
                id: expandedColumn

                visible: alertRow.expanded
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: TmUtils.Sizing.marginMedium
                spacing: TmUtils.Sizing.spacingMedium

                RowLayout {
                    Layout.fillWidth: true
                    spacing: TmUtils.Sizing.spacingMedium

                    SeverityBadge {
                        severity: alertRow.severity
                        mode: "label"
                    }

                    Text {
                        Layout.fillWidth: true
                        text: TmUtils.NameFormat.line(alertRow.ruleName)
                        textFormat: Text.PlainText
                        color: TmUtils.Colors.textPrimary
                        font.pixelSize: TmUtils.Sizing.fontSizeMedium
                        font.bold: true
                        elide: Text.ElideRight
                    }
                }

                GridLayout {
                    Layout.fillWidth: true
                    columns: 2
                    columnSpacing: TmUtils.Sizing.spacingLarge
                    rowSpacing: TmUtils.Sizing.spacingSmall

                    Text {
                        text: qsTr("Signal")
                        color: TmUtils.Colors.textTertiary
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    }
                    Text {
                        Layout.fillWidth: true
                        text: TmUtils.NameFormat.line(alertRow.signalName)
                        textFormat: Text.PlainText
                        color: TmUtils.Colors.textPrimary
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                        font.family: TmUtils.Fonts.jetBrainsMono
                    }
                    Text {
                        text: qsTr("Current value")
                        color: TmUtils.Colors.textTertiary
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    }
                    Text {
                        objectName: "expandedValue"
                        Layout.fillWidth: true
                        text: alertRow.currentValue.toFixed(4)
                        color: TmUtils.Colors.textPrimary
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                        font.family: TmUtils.Fonts.jetBrainsMono
                    }
                    Text {
                        text: qsTr("Triggered at")
                        color: TmUtils.Colors.textTertiary
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    }
                    Text {
                        Layout.fillWidth: true
                        text: alertRow.triggeredAt
                        color: TmUtils.Colors.textPrimary
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    }
                    Text {
                        text: qsTr("Status")
                        color: TmUtils.Colors.textTertiary
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    }
                    Text {
                        objectName: "statusText"
                        Layout.fillWidth: true
                        text: alertRow.acknowledged ? qsTr("Acknowledged") : qsTr("Active")
                        color: alertRow.acknowledged ? TmUtils.Colors.info : TmUtils.Colors.error
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                        font.bold: true
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: TmUtils.Sizing.spacingMedium

                    Item {
                        Layout.fillWidth: true
                    }

                    Button {
                        objectName: "editRuleButton"
                        text: qsTr("Edit rule")
                        onClicked: root.ruleEditRequested(alertRow.index)
                    }

                    Button {
                        objectName: "acknowledgeButton"
                        text: alertRow.acknowledged ? qsTr("Acknowledged") : qsTr("Acknowledge")
                        enabled: !alertRow.acknowledged
                        highlighted: !alertRow.acknowledged
                        onClicked: root.acknowledgeRequested(alertRow.index)
                    }
                }
            }
        }
    }
}
