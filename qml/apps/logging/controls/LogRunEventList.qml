import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils

// The history of one recording: when it was started, completed or interrupted, and why.
ColumnLayout {
    id: root

    property var events: []
    // The events could not be read (the database is held): none are shown, and the list says why.
    property bool unread: false

    spacing: 6

    Label {
        objectName: "emptyText"
        text: root.unread ? qsTr("The events of this recording cannot be read yet.") : "No events for this recording."
        font.pixelSize: TmUtils.Sizing.fontSizeSmall
        color: TmUtils.Colors.textTertiary
        visible: !root.events || root.events.length === 0
    }

    // The rows stand in a Column for the reason given in LogRunFileList.
    Column {
        id: eventRows

        objectName: "eventRows"
        Layout.fillWidth: true
        visible: !!root.events && root.events.length > 0
        spacing: root.spacing

        Repeater {
            model: root.events

            RowLayout {
                id: eventRow

                required property var modelData

                objectName: "eventRow"
                width: eventRows.width
                spacing: TmUtils.Sizing.spacingMedium

                Label {
                    objectName: "timeLabel"
                    text: Qt.formatDateTime(new Date(eventRow.modelData.eventTime * 1000), "yyyy-MM-dd hh:mm:ss")
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    color: TmUtils.Colors.textTertiary
                }

                Label {
                    objectName: "typeLabel"
                    text: eventRow.modelData.eventType
                    textFormat: Text.PlainText
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    font.bold: true
                    color: TmUtils.Colors.textPrimary
                }

                Label {
                    objectName: "detailsLabel"
                    Layout.fillWidth: true
                    text: eventRow.modelData.details ? eventRow.modelData.details : ""
                    textFormat: Text.PlainText
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    color: TmUtils.Colors.textSecondary
                    elide: Text.ElideRight
                    visible: text !== ""
                }
            }
        }
    }
}
