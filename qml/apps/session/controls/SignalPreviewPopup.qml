import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils

// A read-only card with one signal's definition; its host places, opens and closes it.
Popup {
    id: root

    property string signalName: ""
    property string description: ""
    property string unit: ""
    property string dataType: ""
    property real minValue: NaN
    property real maxValue: NaN
    readonly property var detailRows: [
        { "label": "Description", "value": description },
        { "label": "Unit", "value": unit.length > 0 ? unit : "—" },
        { "label": "Type", "value": dataType },
        { "label": "Min", "value": isNaN(minValue) ? "-" : String(minValue) },
        { "label": "Max", "value": isNaN(maxValue) ? "-" : String(maxValue) }
    ]

    width: 220
    padding: 0
    closePolicy: Popup.NoAutoClose

    background: Rectangle {
        color: TmUtils.Colors.surfaceVariant
        radius: 8
        border.width: 1
        border.color: TmUtils.Colors.outline
        opacity: 0.6
    }

    contentItem: Column {
        width: root.width
        spacing: 0

        Rectangle {
            width: root.width
            height: 40
            color: TmUtils.Colors.surfaceVariant
            radius: 8
            opacity: 0.6

            Rectangle {
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                height: 8
                color: TmUtils.Colors.surfaceVariant
                opacity: 0.6
            }

            Label {
                objectName: "previewTitle"
                anchors.centerIn: parent
                text: root.signalName
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.bold: true
                font.weight: Font.Medium
                color: TmUtils.Colors.textPrimary
            }
        }

        Column {
            width: root.width
            padding: 12
            spacing: 6

            Repeater {
                model: root.detailRows

                RowLayout {
                    required property var modelData

                    width: root.width - 24
                    spacing: 8

                    Label {
                        text: modelData.label
                        font.pixelSize: 11
                        color: TmUtils.Colors.textSecondary
                        Layout.preferredWidth: 72
                    }
                    Label {
                        objectName: "previewValue_" + modelData.label
                        text: modelData.value
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: TmUtils.Colors.textPrimary
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
}
