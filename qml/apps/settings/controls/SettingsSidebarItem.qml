import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0

// One row of the settings sidebar: icon, title with the "Soon" badge of preview pages, description.
Rectangle {
    id: root

    property string itemTitle
    property string itemDescription
    property string itemIconSource
    property bool selected: false
    property bool itemPreview: false

    signal clicked()

    radius: Sizing.radiusSmall
    implicitHeight: layout.implicitHeight + 2 * Sizing.marginMedium
    color: selected ? Colors.selected : (mouseArea.containsMouse ? Colors.hover : Colors.transparent)

    Behavior on color {
        ColorAnimation {
            duration: 120
            easing.type: Easing.Linear
        }
    }

    RowLayout {
        id: layout

        anchors.fill: parent
        anchors.margins: Sizing.marginMedium
        spacing: Sizing.spacingMedium

        Image {
            source: root.itemIconSource
            sourceSize.width: 20
            sourceSize.height: 20
            fillMode: Image.PreserveAspectFit
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            visible: root.itemIconSource !== ""
            opacity: root.itemPreview ? 0.45 : 1
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            RowLayout {
                Layout.fillWidth: true
                spacing: Sizing.spacingSmall

                Label {
                    objectName: "titleLabel"
                    text: root.itemTitle
                    font.pixelSize: Sizing.fontSizeMedium
                    font.bold: root.selected
                    color: root.itemPreview ? Colors.textTertiary : Colors.textPrimary
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                }

                Rectangle {
                    objectName: "previewBadge"
                    visible: root.itemPreview
                    implicitWidth: soonLabel.implicitWidth + 2 * Sizing.spacingSmall
                    implicitHeight: soonLabel.implicitHeight + 2
                    radius: height / 2
                    color: Colors.transparent
                    border.width: 1
                    border.color: Colors.textTertiary

                    Label {
                        id: soonLabel

                        anchors.centerIn: parent
                        text: qsTr("Soon")
                        font.pixelSize: Sizing.fontSizeXSmall
                        color: Colors.textTertiary
                    }
                }
            }

            Label {
                text: root.itemDescription
                font.pixelSize: Sizing.fontSizeSmall
                color: Colors.textTertiary
                opacity: root.itemPreview ? 0.7 : 1
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                visible: text.length > 0
            }
        }
    }

    MouseArea {
        id: mouseArea

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
}
