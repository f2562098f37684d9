import QtQuick
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import apps.alerts

// The number of active alerts in all and per severity level.
Rectangle {
    id: root

    property int warningCount: 0
    property int errorCount: 0
    property int criticalCount: 0
    readonly property int totalCount: warningCount + errorCount + criticalCount

    implicitHeight: 64
    color: TmUtils.Colors.surface
    border.color: TmUtils.Colors.outline
    border.width: TmUtils.Sizing.borderSmall
    radius: TmUtils.Sizing.radiusSmall

    RowLayout {
        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginMedium
        spacing: TmUtils.Sizing.spacingLarge

        ColumnLayout {
            spacing: 0

            Text {
                text: qsTr("Active")
                color: TmUtils.Colors.textTertiary
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
            }

            Text {
                objectName: "totalCount"
                text: String(root.totalCount)
                color: TmUtils.Colors.textPrimary
                font.pixelSize: TmUtils.Sizing.fontSizeLarge
                font.bold: true
            }
        }

        Rectangle {
            Layout.preferredWidth: 1
            Layout.fillHeight: true
            Layout.topMargin: TmUtils.Sizing.marginSmall
            Layout.bottomMargin: TmUtils.Sizing.marginSmall
            color: TmUtils.Colors.divider
        }

        Repeater {
            objectName: "levelGroups"
            model: [
                { label: qsTr("Critical"), severity: 2, count: root.criticalCount },
                { label: qsTr("Error"), severity: 1, count: root.errorCount },
                { label: qsTr("Warning"), severity: 0, count: root.warningCount }
            ]

            delegate: RowLayout {
                required property var modelData

                spacing: TmUtils.Sizing.spacingMedium

                SeverityBadge {
                    severity: modelData.severity
                    mode: "compact"
                    compactDotSize: 14
                }

                ColumnLayout {
                    spacing: 0

                    Text {
                        objectName: "levelLabel"
                        text: modelData.label
                        color: TmUtils.Colors.textTertiary
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    }

                    Text {
                        objectName: "levelCount"
                        text: String(modelData.count)
                        font.bold: true
                        font.pixelSize: TmUtils.Sizing.fontSizeLarge
                        font.family: TmUtils.Fonts.jetBrainsMono
                        color: modelData.count > 0 ? TmUtils.Colors.textPrimary : TmUtils.Colors.textTertiary
                    }
                }
            }
        }

        Item {
            Layout.fillWidth: true
        }
    }
}
