import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0
import imports.controls 1.0 as TmControls
import imports.popups 1.0 as TmPopups
import apps.settings

// The six graph colours: a left click picks a new colour for a slot, a right click offers to
// reset that slot, and one button resets them all.
Item {
    id: root

    property var store: null
    readonly property bool hasStore: store !== null
    property int _activeSlot: -1

    // The wheel the view leaves unused goes on to the view around it.
    TmControls.WheelPassOn {
        parent: scroll
    }

    ScrollView {
        id: scroll

        objectName: "settingsViewScroll"

        anchors.fill: parent
        clip: true
        contentWidth: availableWidth

        ColumnLayout {
            width: scroll.availableWidth
            spacing: Sizing.spacingLarge

            SettingsHeader {
                Layout.fillWidth: true
                title: qsTr("Dashboard")
                description: qsTr("Appearance of widgets on the dashboard canvas.")
            }

            Label {
                Layout.fillWidth: true
                visible: !root.hasStore
                text: qsTr("Dashboard settings are unavailable — the backend service was not registered.")
                color: Colors.error
                font.pixelSize: Sizing.fontSizeMedium
                wrapMode: Text.WordWrap
            }

            SettingsGroup {
                Layout.fillWidth: true
                visible: root.hasStore
                title: qsTr("Graph colors")
                description: qsTr("Colors used by Multi Graph signals, in the order signals are added to a pane. "
                                  + "Click a swatch to change it, right-click to reset just that one.")

                SettingsRow {
                    showDivider: false
                    label: qsTr("Palette")

                    RowLayout {
                        spacing: Sizing.spacingMedium

                        Repeater {
                            objectName: "paletteRepeater"
                            model: root.hasStore ? root.store.graphColors : []

                            delegate: ColumnLayout {
                                id: swatchCol

                                required property int index
                                required property string modelData

                                spacing: 4

                                Rectangle {
                                    objectName: "graphSwatch"
                                    Layout.preferredWidth: 48
                                    Layout.preferredHeight: 48
                                    radius: Sizing.radiusSmall
                                    color: swatchCol.modelData
                                    border.width: 1
                                    border.color: Colors.outline

                                    MouseArea {
                                        anchors.fill: parent
                                        cursorShape: Qt.PointingHandCursor
                                        hoverEnabled: true
                                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                                        onClicked: (mouse) => {
                                            root._activeSlot = swatchCol.index
                                            if (mouse.button === Qt.RightButton) {
                                                slotMenu.popup()
                                                return
                                            }
                                            colorDialog.selectedColor = swatchCol.modelData
                                            colorDialog.open()
                                        }
                                    }
                                }

                                Label {
                                    Layout.alignment: Qt.AlignHCenter
                                    text: String(swatchCol.index + 1)
                                    font.pixelSize: Sizing.fontSizeSmall
                                    color: Colors.textTertiary
                                }
                            }
                        }
                    }
                }

                SettingsRow {
                    label: qsTr("Reset")
                    description: qsTr("Restore all six colors to the factory defaults.")

                    TmControls.TmButton {
                        objectName: "resetAllButton"
                        text: qsTr("Reset all to defaults")
                        onClicked: if (root.hasStore) root.store.resetAllGraphColors()
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: Sizing.marginXLarge
            }
        }
    }

    Menu {
        id: slotMenu

        objectName: "slotMenu"

        MenuItem {
            objectName: "resetSlotItem"
            text: qsTr("Reset to default color")
            onTriggered: {
                if (root.hasStore && root._activeSlot >= 0)
                    root.store.resetGraphColor(root._activeSlot)
            }
        }
    }

    TmPopups.TmColorDialog {
        id: colorDialog

        objectName: "colorDialog"
        title: qsTr("Pick slot %1 color").arg(root._activeSlot + 1)
        onAccepted: {
            if (root.hasStore && root._activeSlot >= 0)
                root.store.setGraphColor(root._activeSlot, colorText(selectedColor))
        }
    }
}
