import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0
import imports.controls 1.0 as TmControls
import apps.settings

// A preview of settings the program does not act on yet, under the work-in-progress veil. The
// values live in an in-memory store of this module.
Item {
    id: root

    property var store: null
    readonly property var settings: MockSamplePluginStore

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
                title: qsTr("Sample Plugin")
                description: qsTr("Demonstrates how third-party plugins contribute their own settings pages.")
            }

            SettingsGroup {
                Layout.fillWidth: true
                title: qsTr("Plugin status")

                SettingsRow {
                    showDivider: false
                    label: qsTr("Plugin enabled")
                    description: qsTr("Disable to stop this plugin from running without uninstalling it.")

                    TmControls.TmSwitch {
                        objectName: "pluginSwitch"
                        checked: root.settings.enabled
                        onToggled: root.settings.setEnabled(checked)
                    }
                }
            }

            SettingsGroup {
                Layout.fillWidth: true
                title: qsTr("Behavior")

                SettingsRow {
                    showDivider: false
                    label: qsTr("Sample rate (Hz)")

                    TmControls.TmSpinBox {
                        objectName: "rateBox"
                        from: root.settings.sampleRateMin
                        to: root.settings.sampleRateMax
                        stepSize: 10
                        value: root.settings.sampleRate
                        enabled: root.settings.enabled
                        onValueModified: root.settings.setSampleRate(value)
                    }
                }

                SettingsRow {
                    label: qsTr("Display mode")

                    TmControls.TmComboBox {
                        objectName: "modeBox"
                        model: root.settings.displayModeOptions
                        currentIndex: root.settings.displayModeOptions.indexOf(root.settings.displayMode)
                        enabled: root.settings.enabled
                        onActivated: root.settings.setDisplayMode(currentText)
                    }
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: Sizing.marginXLarge
            }
        }
    }

    TmControls.WipOverlay {
        objectName: "wipOverlay"
        anchors.fill: parent
    }
}
