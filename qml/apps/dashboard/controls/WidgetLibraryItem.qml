import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils

// One widget type of the library: badge, name, description and default size, with a preview card
// while hovered. A press moved more than 10 px becomes a drag reported in scene coordinates.
Rectangle {
    id: root

    property string widgetName: ""
    property string widgetDescription: ""
    property string widgetIcon: ""
    property string widgetType: ""
    property string thumbnailSource: ""
    property int colSpan: 1
    property int rowSpan: 1

    signal clicked()
    signal dragStarted(string widgetType, int colSpan, int rowSpan, real windowX, real windowY)
    signal dragMoved(real windowX, real windowY)
    signal dragEnded()

    readonly property string _sizeText: colSpan + "\u00d7" + rowSpan

    implicitHeight: 72
    radius: 4

    // The card belongs to an entry on show: it goes with the library, even if the pointer never
    // left the entry (the library slid away under it).
    onVisibleChanged: {
        if (!visible)
            previewPopup.close()
    }
    color: hoverHandler.hovered ? TmUtils.Colors.hover : "transparent"

    Behavior on color {
        ColorAnimation { duration: 120 }
    }

    Row {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12

        Rectangle {
            width: 40
            height: 40
            radius: 6
            color: TmUtils.Colors.surfaceVariant
            anchors.verticalCenter: parent.verticalCenter

            Text {
                objectName: "badgeText"
                anchors.centerIn: parent
                text: root.widgetIcon.length > 0 ? root.widgetIcon.substring(0, 2).toUpperCase() : "??"
                textFormat: Text.PlainText
                font.bold: true
                font.pixelSize: 13
                color: TmUtils.Colors.accent
            }
        }

        Column {
            width: parent.width - 40 - parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2

            Text {
                width: parent.width
                text: root.widgetName
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.Medium
                color: TmUtils.Colors.textPrimary
                elide: Text.ElideRight
            }

            Text {
                width: parent.width
                text: root.widgetDescription
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: TmUtils.Colors.textTertiary
                elide: Text.ElideRight
            }

            Text {
                objectName: "sizeText"
                text: root._sizeText
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: TmUtils.Colors.textDisabled
            }
        }
    }

    HoverHandler {
        id: hoverHandler

        onHoveredChanged: {
            if (hovered && !mouseArea.dragging)
                previewPopup.open()
            else
                previewPopup.close()
        }
    }

    MouseArea {
        id: mouseArea

        objectName: "mouseArea"
        property bool dragging: false
        property real pressX: 0
        property real pressY: 0

        anchors.fill: parent
        preventStealing: true
        cursorShape: dragging ? Qt.ClosedHandCursor : Qt.PointingHandCursor

        onPressed: mouse => {
            pressX = mouse.x
            pressY = mouse.y
            dragging = false
        }
        onPositionChanged: mouse => {
            const p = mapToItem(null, mouse.x, mouse.y)
            if (!dragging) {
                const dx = mouse.x - pressX
                const dy = mouse.y - pressY
                if (Math.sqrt(dx * dx + dy * dy) > 10) {
                    dragging = true
                    previewPopup.close()
                    root.dragStarted(root.widgetType, root.colSpan, root.rowSpan, p.x, p.y)
                }
                return
            }
            root.dragMoved(p.x, p.y)
        }
        onReleased: {
            if (dragging) {
                dragging = false
                root.dragEnded()
            } else {
                root.clicked()
            }
        }
        onCanceled: {
            if (dragging) {
                dragging = false
                root.dragEnded()
            }
        }
    }

    Popup {
        id: previewPopup

        objectName: "previewPopup"
        width: 200
        padding: 0
        closePolicy: Popup.NoAutoClose
        x: -width - 8
        y: (root.height - height) / 2

        background: Rectangle {
            color: TmUtils.Colors.surfaceVariant
            radius: 8
            border.width: 1
            border.color: TmUtils.Colors.outline
        }

        contentItem: Column {
            width: previewPopup.width
            spacing: 0

            Rectangle {
                width: parent.width
                height: 120
                color: TmUtils.Colors.surface
                radius: 8

                Rectangle {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: 8
                    color: TmUtils.Colors.surface
                }

                Image {
                    anchors.centerIn: parent
                    width: parent.width
                    source: root.thumbnailSource
                    fillMode: Image.PreserveAspectFit
                    opacity: 0.7
                }

                Rectangle {
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 8
                    height: 20
                    radius: 4
                    width: sizeLabel.implicitWidth + 10
                    color: TmUtils.Colors.accentContainer

                    Text {
                        id: sizeLabel

                        objectName: "sizeLabel"
                        anchors.centerIn: parent
                        text: root._sizeText
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: TmUtils.Colors.accentContainerText
                    }
                }
            }

            Column {
                width: previewPopup.width
                padding: 12
                spacing: 4

                Text {
                    width: parent.width - 24
                    text: root.widgetName
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: TmUtils.Colors.textPrimary
                    wrapMode: Text.WordWrap
                }

                Text {
                    width: parent.width - 24
                    text: root.widgetDescription
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: TmUtils.Colors.textTertiary
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
