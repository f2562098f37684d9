import QtQuick
import imports.utils 1.0 as TmUtils

// The content of a widget whose type this version does not know.
Item {
    id: root

    property string widgetType: ""

    Column {
        anchors.centerIn: parent
        spacing: 6

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "?"
            font.pixelSize: 28
            color: TmUtils.Colors.textDisabled
        }

        Text {
            objectName: "unknownTypeText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.widgetType.length > 0 ? qsTr("Unknown: %1").arg(root.widgetType) : qsTr("Unknown widget")
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: TmUtils.Colors.textDisabled
        }
    }
}
