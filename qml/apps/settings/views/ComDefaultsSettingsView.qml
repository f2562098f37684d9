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
    readonly property var settings: MockComDefaultsStore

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
                title: qsTr("COM Defaults")
                description: qsTr("Default values used when creating new COM interface configurations.")
            }

            SettingsGroup {
                Layout.fillWidth: true
                title: qsTr("Serial defaults")

                SettingsRow {
                    showDivider: false
                    label: qsTr("Default baud rate")

                    TmControls.TmComboBox {
                        objectName: "baudBox"
                        model: root.settings.baudRateOptions
                        currentIndex: root.settings.baudRateOptions.indexOf(root.settings.defaultBaudRate)
                        onActivated: root.settings.setDefaultBaudRate(parseInt(currentText, 10))
                    }
                }

                SettingsRow {
                    label: qsTr("Default timeout (ms)")
                    description: qsTr("Time to wait for a response before considering the connection stalled.")

                    TmControls.TmSpinBox {
                        objectName: "timeoutBox"
                        from: root.settings.timeoutMin
                        to: root.settings.timeoutMax
                        stepSize: 100
                        value: root.settings.defaultTimeoutMs
                        onValueModified: root.settings.setDefaultTimeoutMs(value)
                    }
                }
            }

            SettingsGroup {
                Layout.fillWidth: true
                title: qsTr("Reconnect behavior")

                SettingsRow {
                    showDivider: false
                    label: qsTr("Auto-reconnect on connection loss")
                    description: qsTr("Attempt to reconnect automatically when a configured connection drops.")

                    TmControls.TmSwitch {
                        objectName: "reconnectSwitch"
                        checked: root.settings.autoReconnect
                        onToggled: root.settings.setAutoReconnect(checked)
                    }
                }

                SettingsRow {
                    label: qsTr("Reconnect delay (ms)")
                    description: qsTr("Wait time between reconnect attempts.")

                    TmControls.TmSpinBox {
                        objectName: "delayBox"
                        from: 500
                        to: 30000
                        stepSize: 500
                        value: root.settings.reconnectDelayMs
                        enabled: root.settings.autoReconnect
                        onValueModified: root.settings.setReconnectDelayMs(value)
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
