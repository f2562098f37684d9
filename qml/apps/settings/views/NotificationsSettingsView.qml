import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0
import imports.controls 1.0 as TmControls
import apps.settings

// Status reporting: the master switch, the reporter's state, one editor per target and the menu
// that adds a target by preset.
Item {
    id: root

    property var store: null
    readonly property bool hasStore: store !== null

    readonly property string _stateWord: {
        if (!hasStore)
            return ""
        if (store.activeTargetCount === 0)
            return qsTr("Not configured")
        if (!store.enabled)
            return qsTr("Off")
        if (store.anyFailing)
            return qsTr("Failing")
        return qsTr("Reporting")
    }
    readonly property color _stateColor: {
        if (!hasStore || store.activeTargetCount === 0 || !store.enabled)
            return Colors.textTertiary
        return store.anyFailing ? Colors.warning : Colors.success
    }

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
                title: qsTr("Notification")
                description: qsTr("Send status about this app to Healthchecks.io, Slack, or any webhook. "
                                  + "A monitoring service that alerts when a ping stops arriving is the "
                                  + "only thing that can catch a crash — a dead app cannot report itself.")
            }

            Label {
                Layout.fillWidth: true
                visible: !root.hasStore
                text: qsTr("Status reporting is unavailable — the backend service was not registered.")
                color: Colors.error
                font.pixelSize: Sizing.fontSizeMedium
                wrapMode: Text.WordWrap
            }

            SettingsGroup {
                Layout.fillWidth: true
                visible: root.hasStore
                title: qsTr("Status reporting")

                SettingsRow {
                    showDivider: false
                    label: qsTr("Send status notifications")
                    description: qsTr("Master switch. Nothing is sent while this is off.")

                    TmControls.TmSwitch {
                        objectName: "masterSwitch"
                        checked: root.hasStore && root.store.enabled
                        onToggled: root.store.enabled = checked
                    }
                }

                SettingsRow {
                    label: qsTr("Status")
                    description: root.hasStore ? root.store.summaryText : ""

                    Label {
                        objectName: "stateWord"
                        text: root._stateWord
                        color: root._stateColor
                        font.bold: true
                        font.pixelSize: Sizing.fontSizeMedium
                    }
                }
            }

            Repeater {
                objectName: "targetRepeater"
                model: root.hasStore ? root.store.targetsModel : null

                delegate: TargetEditor {
                    required property int index
                    required property string targetId
                    required property string name
                    required property bool targetEnabled
                    required property int preset
                    required property string method
                    required property var headers
                    required property string bodyTemplate
                    required property int intervalMinutes
                    required property string urlMasked
                    required property bool hasUrl
                    required property bool inFlight
                    required property bool hasResult
                    required property bool lastOk
                    required property string lastResultText
                    required property string lastAttemptText

                    Layout.fillWidth: true
                    store: root.store
                    targetIdValue: targetId
                    nameValue: name
                    enabledValue: targetEnabled
                    presetValue: preset
                    methodValue: method
                    headersValue: headers
                    bodyTemplateValue: bodyTemplate
                    intervalValue: intervalMinutes
                    urlMaskedValue: urlMasked
                    hasUrlValue: hasUrl
                    inFlightValue: inFlight
                    hasResultValue: hasResult
                    lastOkValue: lastOk
                    lastResultTextValue: lastResultText
                    lastAttemptTextValue: lastAttemptText
                }
            }

            RowLayout {
                Layout.fillWidth: true
                visible: root.hasStore

                Item {
                    Layout.fillWidth: true
                }

                TmControls.TmButton {
                    id: addButton

                    objectName: "addTargetButton"
                    text: qsTr("Add target")
                    onClicked: addMenu.popup(addButton, 0, addButton.height)
                }

                TmControls.TmContextMenu {
                    id: addMenu

                    objectName: "addTargetMenu"
                    menuWidth: 190

                    Instantiator {
                        model: root.hasStore ? root.store.presetNames() : []
                        delegate: TmControls.TmContextMenuItem {
                            required property int index
                            required property string modelData

                            text: modelData
                            menuWidth: addMenu.menuWidth
                            onTriggered: root.store.addTarget(index)
                        }
                        // Made inside an asynchronously loaded page, the entries arrive in any order:
                        // each goes before the first entry of a later preset.
                        onObjectAdded: (index, object) => {
                            let position = 0
                            while (position < addMenu.count && addMenu.itemAt(position).index < index)
                                ++position
                            addMenu.insertItem(position, object)
                        }
                        onObjectRemoved: (index, object) => addMenu.removeItem(object)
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
