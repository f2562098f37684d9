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
    readonly property var settings: MockGeneralStore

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
                title: qsTr("General")
                description: qsTr("Startup behavior, and telemetry preferences.")
            }

            SettingsGroup {
                Layout.fillWidth: true
                title: qsTr("Startup")
                description: qsTr("What happens when Tandemix launches.")

                SettingsRow {
                    showDivider: false
                    label: qsTr("Restore last session")
                    description: qsTr("Reopen the session that was active on quit.")

                    TmControls.TmSwitch {
                        objectName: "restoreSwitch"
                        checked: root.settings.restoreLastSession
                        onToggled: root.settings.setRestoreLastSession(checked)
                    }
                }

                SettingsRow {
                    label: qsTr("Initial view")
                    description: qsTr("Which page to show after launch.")

                    TmControls.TmComboBox {
                        objectName: "startupViewBox"
                        model: root.settings.startupViewOptions
                        currentIndex: root.settings.startupViewOptions.indexOf(root.settings.startupView)
                        onActivated: root.settings.setStartupView(currentText)
                    }
                }
            }

            SettingsGroup {
                Layout.fillWidth: true
                title: qsTr("Privacy")
                description: qsTr("Help improve Tandemix. No personal data is sent.")

                SettingsRow {
                    showDivider: false
                    label: qsTr("Send anonymous usage statistics")

                    TmControls.TmSwitch {
                        objectName: "statsSwitch"
                        checked: root.settings.sendAnonymousUsageStats
                        onToggled: root.settings.setSendAnonymousUsageStats(checked)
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
