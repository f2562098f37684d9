import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.settings

// Edits one status target. Every edit goes to the reporter at once; what is shown comes back from
// its model. The URL and the header values are secrets: the URL field hides its text until asked,
// header values are typed in password echo and never shown back, and neither is ever logged.
Item {
    id: root

    property var store: null
    property string targetIdValue
    property string nameValue
    property bool enabledValue: false
    property int presetValue: 0
    property string methodValue: "POST"
    property var headersValue: ({})
    property string bodyTemplateValue
    property int intervalValue: 15
    property string urlMaskedValue
    property bool hasUrlValue: false
    property bool inFlightValue: false
    property bool hasResultValue: false
    property bool lastOkValue: false
    property string lastResultTextValue
    property string lastAttemptTextValue

    property string urlText
    property bool urlRevealed: false
    property bool showAdvanced: false

    readonly property var presetUi: presetInfoFor(presetValue)
    readonly property string urlWarning: {
        const url = urlText.trim()
        if (url === "")
            return ""
        if (url.startsWith("http://"))
            return qsTr("This URL is not encrypted. It is the credential for this target, so anything between "
                        + "here and the far end can read it and post as you.")
        const prefixes = presetUi.urlPrefixes
        if (prefixes.length === 0)
            return ""
        for (let i = 0; i < prefixes.length; ++i) {
            if (url.startsWith(prefixes[i]))
                return ""
        }
        return qsTr("This does not look like a %1 URL — one normally starts with %2. Sending to it anyway is "
                    + "fine if you know the endpoint.").arg(presetUi.serviceName).arg(prefixes[0])
    }
    readonly property var _headerNames: {
        if (!showAdvanced || !headersValue)
            return []
        // Plain comparison orders by UTF-16 code units: upper case before lower case.
        return Object.keys(headersValue).sort((a, b) => a < b ? -1 : (a > b ? 1 : 0))
    }

    function presetInfoFor(preset) {
        const healthchecks = "Healthchecks.io"
        if (preset === 0) {
            return {
                serviceName: healthchecks,
                urlLabel: qsTr("Ping URL"),
                urlPlaceholder: "https://hc-ping.com/your-uuid",
                urlPrefixes: ["https://hc-ping.com/"],
                urlHelp: qsTr("Create a check at %1 and copy its ping URL. Tandemix adds /start at launch, so the "
                              + "check shows a run in progress rather than just a ping.").arg(healthchecks),
                intervalHelp: qsTr("How often a status ping is sent, in minutes. Give the check a period and grace "
                                   + "time a little longer than this, or it alerts on a ping that is merely late."),
                postsMessages: false
            }
        }
        if (preset === 1 || preset === 2) {
            const slack = preset === 1
            const service = slack ? "Slack" : "Discord"
            return {
                serviceName: service,
                urlLabel: qsTr("Webhook URL"),
                urlPlaceholder: slack ? "https://hooks.slack.com/services/T000/B000/xxxx"
                                      : "https://discord.com/api/webhooks/000/xxxx",
                urlPrefixes: slack ? ["https://hooks.slack.com/"]
                                   : ["https://discord.com/api/webhooks/", "https://discordapp.com/api/webhooks/",
                                      "https://ptb.discord.com/api/webhooks/",
                                      "https://canary.discord.com/api/webhooks/"],
                urlHelp: slack
                         ? qsTr("From your Slack app: Incoming Webhooks → Add New Webhook to Workspace. The webhook "
                                + "is bound to one channel, chosen there rather than here.")
                         : qsTr("Server Settings → Integrations → Webhooks → New Webhook, then Copy Webhook URL. "
                                + "The webhook is bound to one channel, chosen there rather than here."),
                intervalHelp: qsTr("Every heartbeat posts a message to the channel. %1 cannot alert on a ping that "
                                   + "never arrives, so this target is for being told what happened, not for "
                                   + "catching a crash — pair it with a %2 target for that.")
                              .arg(service).arg(healthchecks),
                postsMessages: true
            }
        }
        if (preset === 3) {
            return {
                serviceName: qsTr("endpoint"),
                urlLabel: qsTr("Endpoint URL"),
                urlPlaceholder: "https://example.com/hooks/tandemix",
                urlPrefixes: [],
                urlHelp: qsTr("Any endpoint that accepts a POST. The JSON below is what it receives; if it needs a "
                              + "token, add an Authorization header under Advanced."),
                intervalHelp: qsTr("How often a status ping is sent, in minutes."),
                postsMessages: false
            }
        }
        return {
            serviceName: qsTr("endpoint"),
            urlLabel: qsTr("Endpoint URL"),
            urlPlaceholder: "https://…",
            urlPrefixes: [],
            urlHelp: qsTr("Nothing is assumed about this endpoint. Set the method, headers and request body under "
                          + "Advanced."),
            intervalHelp: qsTr("How often a status ping is sent, in minutes."),
            postsMessages: false
        }
    }

    function reloadUrl() {
        urlText = (store && targetIdValue !== "") ? store.targetUrl(targetIdValue) : ""
    }

    Component.onCompleted: reloadUrl()
    onTargetIdValueChanged: reloadUrl()
    // A stored URL that the keyring hands over after the editor was made is shown too, so that
    // leaving the field without typing sends that URL back rather than an empty text over it.
    onHasUrlValueChanged: if (!urlField.activeFocus) reloadUrl()

    implicitHeight: group.implicitHeight

    SettingsGroup {
        id: group

        anchors.left: parent.left
        anchors.right: parent.right
        title: root.nameValue !== "" ? root.nameValue : qsTr("Untitled target")
        description: root.hasUrlValue ? root.urlMaskedValue : qsTr("No URL set yet")

        SettingsRow {
            showDivider: false
            label: qsTr("Enabled")
            description: qsTr("Include this target when status is sent.")

            TmControls.TmSwitch {
                objectName: "enabledSwitch"
                checked: root.enabledValue
                onToggled: if (root.store) root.store.setTargetEnabled(root.targetIdValue, checked)
            }
        }

        SettingsRow {
            label: qsTr("Name")
            description: qsTr("Shown here and in the event log. Not sent anywhere.")

            TmControls.TmTextField {
                objectName: "nameField"
                implicitWidth: 260
                Layout.preferredWidth: 260
                text: root.nameValue
                placeholderText: qsTr("Uptime monitor")
                onEditingFinished: if (root.store) root.store.setTargetName(root.targetIdValue, text)
            }
        }

        SettingsRow {
            label: qsTr("Preset")
            description: qsTr("Which service this target points at. Sets the request body, the content type, and how "
                              + "often it pings — but only while those are still untouched defaults.")

            TmControls.TmComboBox {
                objectName: "presetBox"
                model: root.store ? root.store.presetNames() : []
                currentIndex: root.presetValue
                onActivated: (index) => { if (root.store) root.store.setTargetPreset(root.targetIdValue, index) }
            }
        }

        SettingsRow {
            objectName: "urlRow"
            label: root.presetUi.urlLabel
            description: root.presetUi.urlHelp + " " + qsTr("Whoever has this URL can post as you, so it is treated "
                                                              + "as a secret and kept in the system keychain.")

            RowLayout {
                spacing: TmUtils.Sizing.spacingSmall

                TmControls.TmTextField {
                    id: urlField

                    objectName: "urlField"
                    implicitWidth: 260
                    Layout.preferredWidth: 260
                    text: root.urlText
                    echoMode: root.urlRevealed ? TextInput.Normal : TextInput.Password
                    placeholderText: root.presetUi.urlPlaceholder
                    onEditingFinished: {
                        root.urlText = text
                        if (root.store)
                            root.store.setTargetUrl(root.targetIdValue, text)
                    }
                }

                TmControls.TmButton {
                    objectName: "revealButton"
                    implicitWidth: 72
                    Layout.preferredWidth: 72
                    text: root.urlRevealed ? qsTr("Hide") : qsTr("Show")
                    onClicked: root.urlRevealed = !root.urlRevealed
                }
            }
        }

        Label {
            objectName: "urlWarningLabel"
            Layout.fillWidth: true
            visible: root.urlWarning !== ""
            text: root.urlWarning
            color: TmUtils.Colors.warning
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            wrapMode: Text.WordWrap
        }

        SettingsRow {
            label: root.presetUi.postsMessages ? qsTr("How often to post") : qsTr("Heartbeat interval")
            description: root.presetUi.intervalHelp

            TmControls.TmSpinBox {
                objectName: "intervalBox"
                from: 1
                // A week at least, and never below the stored interval: the box must not cut it.
                to: Math.max(10080, root.intervalValue)
                stepSize: 1
                value: root.intervalValue
                onValueModified: if (root.store) root.store.setTargetIntervalMinutes(root.targetIdValue, value)
            }
        }

        SettingsRow {
            label: qsTr("Advanced")
            description: qsTr("Method, custom headers, and the request body template.")

            TmControls.TmSwitch {
                objectName: "advancedSwitch"
                checked: root.showAdvanced
                onToggled: root.showAdvanced = checked
            }
        }

        SettingsRow {
            visible: root.showAdvanced
            label: qsTr("Method")

            TmControls.TmComboBox {
                id: methodBox

                objectName: "methodBox"
                model: root.store ? root.store.methodNames() : []
                currentIndex: {
                    const names = root.store ? root.store.methodNames() : []
                    const position = names.indexOf(root.methodValue)
                    return position < 0 ? 0 : position
                }
                onActivated: (index) => { if (root.store) root.store.setTargetMethod(root.targetIdValue, textAt(index)) }
            }
        }

        SettingsRow {
            visible: root.showAdvanced
            label: qsTr("Add header")
            description: qsTr("For endpoints that authenticate with a header, e.g. Authorization.")

            RowLayout {
                spacing: TmUtils.Sizing.spacingSmall

                TmControls.TmTextField {
                    id: headerKeyField

                    objectName: "headerKeyField"
                    implicitWidth: 130
                    Layout.preferredWidth: 130
                    placeholderText: qsTr("Header")
                }

                TmControls.TmTextField {
                    id: headerValueField

                    objectName: "headerValueField"
                    implicitWidth: 170
                    Layout.preferredWidth: 170
                    placeholderText: qsTr("Value")
                    echoMode: TextInput.Password
                }

                TmControls.TmIconButton {
                    objectName: "addHeaderButton"
                    iconSource: TmUtils.Icons.plus
                    iconSize: 16
                    tooltipText: qsTr("Add this header")
                    onClicked: {
                        if (headerKeyField.text === "" || !root.store)
                            return
                        root.store.setTargetHeader(root.targetIdValue, headerKeyField.text, headerValueField.text)
                        headerKeyField.text = ""
                        headerValueField.text = ""
                    }
                }
            }
        }

        Repeater {
            model: root._headerNames

            delegate: SettingsRow {
                id: headerRow

                required property string modelData

                objectName: "headerRow"
                label: modelData
                description: qsTr("Value hidden")

                TmControls.TmIconButton {
                    iconSource: TmUtils.Icons.del
                    iconSize: 16
                    tooltipText: qsTr("Remove this header")
                    onClicked: if (root.store) root.store.removeTargetHeader(root.targetIdValue, headerRow.modelData)
                }
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.topMargin: TmUtils.Sizing.marginMedium
            visible: root.showAdvanced
            spacing: 2

            Label {
                text: qsTr("Request body template")
                font.pixelSize: TmUtils.Sizing.fontSizeMedium
                color: TmUtils.Colors.textPrimary
            }

            Label {
                Layout.fillWidth: true
                text: qsTr("Placeholders: {{event}} {{message}} {{timestamp}} {{host}} {{app.version}} {{uptime}} "
                           + "{{recording}} {{com.status}} {{log.bytes}}")
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                color: TmUtils.Colors.textTertiary
                wrapMode: Text.WordWrap
            }

            // The wheel the view leaves unused goes on to the view around it.
            TmControls.WheelPassOn {
                parent: bodyScroll
            }

            ScrollView {
                id: bodyScroll

                Layout.fillWidth: true
                Layout.preferredHeight: 120
                contentWidth: availableWidth

                TextArea {
                    objectName: "bodyTemplateArea"
                    text: root.bodyTemplateValue
                    wrapMode: TextEdit.Wrap
                    font.family: TmUtils.Fonts.jetBrainsMono
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    color: TmUtils.Colors.textPrimary
                    onEditingFinished: if (root.store) root.store.setTargetBodyTemplate(root.targetIdValue, text)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: TmUtils.Sizing.marginMedium
            spacing: TmUtils.Sizing.spacingMedium

            TmControls.TmButton {
                objectName: "sendTestButton"
                text: root.inFlightValue ? qsTr("Sending…") : qsTr("Send test")
                enabled: root.hasUrlValue && !root.inFlightValue
                onClicked: if (root.store) root.store.sendTest(root.targetIdValue)
            }

            Label {
                objectName: "resultLabel"
                Layout.fillWidth: true
                visible: root.hasResultValue
                text: qsTr("Last %1 — %2").arg(root.lastAttemptTextValue).arg(root.lastResultTextValue)
                color: root.lastOkValue ? TmUtils.Colors.success : TmUtils.Colors.error
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                elide: Text.ElideRight
            }

            Item {
                Layout.fillWidth: true
                visible: !root.hasResultValue
            }

            TmControls.TmIconButton {
                objectName: "removeTargetButton"
                iconSource: TmUtils.Icons.del
                iconSize: 16
                tooltipText: qsTr("Remove this target")
                onClicked: if (root.store) root.store.removeTarget(root.targetIdValue)
            }
        }
    }
}
