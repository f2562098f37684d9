import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0
import apps.settings
import imports.controls 1.0 as TmControls

// The accent colour: one swatch per theme preset. A click stores the key; the main window applies
// it to the theme, and the ring follows the theme's accent.
Item {
    id: root

    property var store: null
    readonly property bool hasStore: store !== null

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
                title: qsTr("Appearance")
                description: qsTr("Pick the accent color used across the app. More theming options "
                                  + "(dark/light, typography, density) will land in later rounds.")
            }

            Label {
                Layout.fillWidth: true
                visible: !root.hasStore
                text: qsTr("Appearance settings are unavailable — the backend service was not registered.")
                color: Colors.error
                font.pixelSize: Sizing.fontSizeMedium
                wrapMode: Text.WordWrap
            }

            SettingsGroup {
                Layout.fillWidth: true
                visible: root.hasStore
                title: qsTr("Accent color")
                description: qsTr("Highlights links, focused inputs, selection and progress.")

                SettingsRow {
                    objectName: "presetRow"
                    showDivider: false
                    label: qsTr("Preset")
                    description: qsTr("Current: %1").arg(ThemeManager.currentAccent.displayName)

                    RowLayout {
                        spacing: Sizing.spacingSmall

                        Repeater {
                            objectName: "swatchRepeater"
                            model: ThemeManager.accentPresets

                            delegate: Rectangle {
                                id: swatch

                                required property var modelData
                                readonly property bool selected: ThemeManager.currentAccent.key === modelData.key

                                objectName: "accentSwatch"
                                width: 48
                                height: 48
                                radius: width / 2
                                color: modelData.accent
                                border.color: Colors.textPrimary
                                border.width: selected ? 2 : 0

                                MouseArea {
                                    id: swatchArea

                                    anchors.fill: parent
                                    hoverEnabled: true
                                    cursorShape: Qt.PointingHandCursor
                                    ToolTip.visible: containsMouse
                                    ToolTip.text: swatch.modelData.displayName
                                    ToolTip.delay: 300
                                    onClicked: {
                                        if (root.hasStore)
                                            root.store.accentKey = swatch.modelData.key
                                    }
                                }
                            }
                        }
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: Sizing.marginXLarge
            }
        }
    }
}
