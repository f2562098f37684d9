import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.alerts

// Past alert events in a table: time, severity, rule, signal, value.
Rectangle {
    id: root

    property alias model: historyList.model
    readonly property int signalColumnWidth: 170

    color: TmUtils.Colors.surface
    border.color: TmUtils.Colors.outline
    border.width: TmUtils.Sizing.borderSmall
    radius: TmUtils.Sizing.radiusSmall

    component Caption: Text {
        color: TmUtils.Colors.textTertiary
        font.pixelSize: TmUtils.Sizing.fontSizeSmall
        font.bold: true
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginMedium
        spacing: TmUtils.Sizing.spacingMedium

        RowLayout {
            Layout.fillWidth: true
            spacing: TmUtils.Sizing.spacingMedium

            Text {
                text: qsTr("History")
                color: TmUtils.Colors.textPrimary
                font.pixelSize: TmUtils.Sizing.fontSizeMedium
                font.bold: true
            }

            Text {
                objectName: "historyCount"
                text: historyList.count === 1 ? qsTr("(1 event)") : qsTr("(%1 events)").arg(historyList.count)
                color: TmUtils.Colors.textTertiary
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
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

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: TmUtils.Sizing.marginSmall
            Layout.rightMargin: TmUtils.Sizing.marginLarge
            spacing: TmUtils.Sizing.spacingMedium

            Caption {
                Layout.preferredWidth: 100
                text: qsTr("Time")
            }
            Caption {
                Layout.preferredWidth: 70
                text: qsTr("Severity")
            }
            Caption {
                Layout.fillWidth: true
                Layout.leftMargin: TmUtils.Sizing.marginMedium
                text: qsTr("Rule")
            }
            Caption {
                Layout.preferredWidth: root.signalColumnWidth
                text: qsTr("Signal")
            }
            Caption {
                Layout.preferredWidth: 80
                horizontalAlignment: Text.AlignRight
                text: qsTr("Value")
            }
        }

        ListView {
            id: historyList

            objectName: "historyList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 0
            boundsBehavior: Flickable.StopAtBounds
            delegate: historyRowComponent

            // The rows' cells keep a right margin as wide as the bar, which stands over their shade
            // alone.
            ScrollBar.vertical: TmControls.TmListScrollBar {
                objectName: "historyScrollBar"
            }

            Item {
                anchors.centerIn: parent
                width: parent.width
                height: 60
                visible: historyList.count === 0

                Text {
                    anchors.centerIn: parent
                    text: qsTr("No alert events recorded")
                    color: TmUtils.Colors.textTertiary
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                }
            }
        }
    }

    Component {
        id: historyRowComponent

        Rectangle {
            id: historyRow

            required property int index
            required property string ruleName
            required property string signalName
            required property int severity
            required property string triggeredAt
            required property string clearedAt
            required property string sessionId
            required property real triggeringValue

            objectName: "historyRow" + index
            width: ListView.view.width
            implicitHeight: historyContentRow.implicitHeight + 2 * TmUtils.Sizing.marginSmall
            color: index % 2 === 0 ? TmUtils.Colors.transparent
                                   : TmUtils.Colors.alphaColor(TmUtils.Colors.surfaceVariant, 0.4)

            RowLayout {
                id: historyContentRow

                anchors.fill: parent
                anchors.leftMargin: TmUtils.Sizing.marginSmall
                anchors.rightMargin: TmUtils.Sizing.marginLarge
                anchors.topMargin: TmUtils.Sizing.marginSmall
                anchors.bottomMargin: TmUtils.Sizing.marginSmall
                spacing: TmUtils.Sizing.spacingMedium

                Text {
                    objectName: "timeCell"
                    Layout.preferredWidth: 100
                    text: historyRow.triggeredAt
                    color: TmUtils.Colors.textSecondary
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    font.family: TmUtils.Fonts.jetBrainsMono
                }

                Item {
                    Layout.preferredWidth: 70
                    Layout.preferredHeight: 20

                    SeverityBadge {
                        objectName: "severityCell"
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        severity: historyRow.severity
                        mode: "label"
                    }
                }

                Text {
                    objectName: "ruleCell"
                    Layout.fillWidth: true
                    Layout.leftMargin: TmUtils.Sizing.marginMedium
                    text: TmUtils.NameFormat.line(historyRow.ruleName)
                    textFormat: Text.PlainText
                    color: TmUtils.Colors.textPrimary
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    elide: Text.ElideRight
                }

                Text {
                    objectName: "signalCell"
                    Layout.preferredWidth: root.signalColumnWidth
                    text: TmUtils.NameFormat.line(historyRow.signalName)
                    textFormat: Text.PlainText
                    color: TmUtils.Colors.textTertiary
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    font.family: TmUtils.Fonts.jetBrainsMono
                    elide: Text.ElideRight
                }

                Text {
                    objectName: "valueCell"
                    Layout.preferredWidth: 80
                    horizontalAlignment: Text.AlignRight
                    text: historyRow.triggeringValue.toFixed(2)
                    color: TmUtils.Colors.textPrimary
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    font.family: TmUtils.Fonts.jetBrainsMono
                }
            }
        }
    }
}
