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
    readonly property var settings: MockLoggingStore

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
                title: qsTr("Logging")
                description: qsTr("Default behavior for new logging sessions.")
            }

            SettingsGroup {
                Layout.fillWidth: true
                title: qsTr("Buffering")

                SettingsRow {
                    showDivider: false
                    label: qsTr("Flush interval")
                    description: qsTr("How often the buffer is written to disk (seconds).")

                    TmControls.TmSpinBox {
                        objectName: "flushBox"
                        from: root.settings.flushIntervalMin
                        to: root.settings.flushIntervalMax
                        stepSize: 1
                        value: root.settings.flushIntervalSeconds
                        onValueModified: root.settings.setFlushIntervalSeconds(value)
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
