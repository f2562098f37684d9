import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0
import imports.controls 1.0 as TmControls
import apps.settings

// The update check: the two options, the installed version, the state of the last check, and
// the buttons that start a check and open a version that was found.
Item {
    id: root

    objectName: "updatesSettingsView"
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
                title: qsTr("Updates")
                description: qsTr("Tandemix can ask %1 whether a newer version is available. "
                                  + "Nothing is downloaded or installed without you choosing to.")
                             .arg(root.hasStore ? root.store.serviceHost : "tandemix.io")
            }

            Label {
                Layout.fillWidth: true
                visible: !root.hasStore
                text: qsTr("Update checks are unavailable — the backend service was not registered.")
                color: Colors.error
                font.pixelSize: Sizing.fontSizeMedium
                wrapMode: Text.WordWrap
            }

            SettingsGroup {
                Layout.fillWidth: true
                visible: root.hasStore
                title: qsTr("Automatic checks")

                SettingsRow {
                    showDivider: false
                    label: qsTr("Check for updates on startup")
                    description: qsTr("Once per launch. Off by default.")

                    TmControls.TmSwitch {
                        objectName: "startupSwitch"
                        checked: root.hasStore && root.store.checkOnStartup
                        onToggled: root.store.checkOnStartup = checked
                    }
                }

                SettingsRow {
                    label: qsTr("Include beta versions")
                    description: qsTr("Also offer pre-release builds, which may be less stable.")

                    TmControls.TmSwitch {
                        objectName: "betaSwitch"
                        checked: root.hasStore && root.store.includePrereleases
                        onToggled: root.store.includePrereleases = checked
                    }
                }
            }

            SettingsGroup {
                Layout.fillWidth: true
                visible: root.hasStore
                title: qsTr("Version")

                SettingsRow {
                    showDivider: false
                    label: qsTr("Installed version")

                    Label {
                        objectName: "installedVersion"
                        text: root.hasStore ? root.store.currentVersion : ""
                        color: Colors.textPrimary
                        font.pixelSize: Sizing.fontSizeMedium
                    }
                }

                SettingsRow {
                    objectName: "statusRow"
                    label: qsTr("Status")
                    description: root.hasStore ? root.store.statusText : ""

                    RowLayout {
                        spacing: Sizing.spacingMedium

                        TmControls.TmButton {
                            objectName: "downloadButton"
                            text: qsTr("Download")
                            visible: root.hasStore && root.store.hasUpdate
                            onClicked: root.store.openDownload()
                        }

                        TmControls.TmButton {
                            objectName: "checkButton"
                            text: root.hasStore && root.store.checking ? qsTr("Checking…") : qsTr("Check now")
                            enabled: root.hasStore && !root.store.checking
                            onClicked: root.store.checkNow()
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
