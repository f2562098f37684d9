import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import imports.commonstores 1.0 as TmStores
import "./stores"
import "./controls"
import "./panels"

// The strip along the foot of the main view: interface states, the recording indicator, the
// status-report dot, the event-log button with its unread badge, and the product logo. Requests
// that change the core go through the store; stopping a recording is confirmed first.
Item {
    id: root

    property RootStore store: RootStore {}
    // The application event log; tests hand in their own.
    property QtObject eventLog: TmStores.EventLogModel
    readonly property int unreadCount: eventLog ? eventLog.unreadCount : 0
    readonly property bool unreadError: !!eventLog && eventLog.highestUnreadSeverity === 3

    readonly property string stopSummary: {
        const n = store.recordingInterfaceCount
        if (n === 0)
            return ""
        const count = n === 1 ? qsTr("1 interface") : qsTr("%1 interfaces").arg(n)
        return count + " · " + TmUtils.ByteFormat.bytes(store.recordedBytes) + qsTr(" recorded")
    }

    property bool _popupShownAtPress: false
    // True from the popup's hiding until the events being delivered now are done: the press
    // outside that hid it is the one the button receives next.
    property bool _popupJustHidden: false

    function toggleEventLog() {
        if (_popupShownAtPress || eventLogPopup.opened) {
            // The press outside may have begun closing it already; closing marks nothing read.
            eventLogPopup.close()
            return
        }
        eventLogPopup.open()
        eventLog.markAllRead()
    }

    implicitHeight: rootRect.height
    implicitWidth: rootRect.implicitWidth

    Rectangle {
        id: rootRect
        objectName: "statusBarBackground"

        anchors.fill: parent
        color: TmUtils.Colors.surfaceVariant
        border.width: 1
        border.color: "#333"
        implicitWidth: row.implicitWidth + 84

        RowLayout {
            id: row

            anchors.fill: parent
            anchors.leftMargin: 42
            anchors.rightMargin: 42

            TmControls.TmSubHeading {
                Layout.alignment: Qt.AlignVCenter
                text: qsTr("Com Status:")
                letterSpacing: 1
            }

            // The strip gives up width where the window is narrow: its interfaces scroll, and the
            // indicators after it stay inside the bar at every width the window allows.
            ComStatusPanel {
                objectName: "comStatusPanel"
                Layout.fillWidth: true
                Layout.minimumWidth: 120
                Layout.preferredWidth: 600
                Layout.maximumWidth: 600
                Layout.fillHeight: true
                Layout.alignment: Qt.AlignVCenter
                model: root.store.comStatusModel
                popoverClearOf: rootRect
                onRequestConnect: (interfaceName) => root.store.connectInterface(interfaceName)
                onRequestDisconnect: (interfaceName) => root.store.disconnectInterface(interfaceName)
            }

            TmControls.Divider {
                Layout.fillHeight: true
                vertical: true
                widthPixels: 3
                color: Qt.lighter(TmUtils.Colors.surfaceVariant, 1.6)
            }

            TmControls.TmSubHeading {
                Layout.leftMargin: 20
                Layout.alignment: Qt.AlignVCenter
                text: qsTr("Logging:")
                letterSpacing: 1
            }

            LoggingStatusIndicator {
                id: loggingIndicator
                objectName: "loggingIndicator"
                Layout.leftMargin: TmUtils.Sizing.marginMedium
                Layout.alignment: Qt.AlignVCenter
                backend: root.store.backend
                popoverClearOf: rootRect
                canStart: root.store.canStartLogging
                newRunShortcutText: newRunShortcut.nativeText
                onStartRequested: root.store.startLogging()
                onStopRequested: stopRecordingDialog.open()
                onNewRunRequested: root.store.startNewRun()
            }

            Shortcut {
                id: newRunShortcut
                objectName: "newRunShortcut"
                sequence: "Ctrl+Shift+N"
                context: Qt.ApplicationShortcut
                enabled: root.store.loggingEnabled
                onActivated: root.store.startNewRun()
            }

            Item {
                Layout.fillWidth: true
            }

            StatusReportIndicator {
                objectName: "statusReportIndicator"
                Layout.rightMargin: TmUtils.Sizing.marginMedium
                Layout.alignment: Qt.AlignVCenter
            }

            Item {
                id: eventLogButtonSlot

                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                Layout.rightMargin: TmUtils.Sizing.marginMedium
                Layout.alignment: Qt.AlignVCenter

                TmControls.TmIconButton {
                    id: eventLogButton
                    objectName: "eventLogButton"
                    anchors.centerIn: parent
                    // No taller than the bar, so that it stays inside the window's foot.
                    size: TmControls.TmIconButton.Size.Small
                    iconSource: TmUtils.Icons.list
                    iconSize: 18
                    iconColor: TmUtils.Colors.textTertiary
                    tooltipText: qsTr("Event log")
                    // The press outside the open popup closes it before the click arrives here;
                    // what the press found decides whether the click opens or only closes.
                    onPressedChanged: {
                        if (pressed)
                            root._popupShownAtPress = eventLogPopup.visible || root._popupJustHidden
                    }
                    onClicked: {
                        root.toggleEventLog()
                        root._popupShownAtPress = false
                    }
                }

                Rectangle {
                    id: unreadBadge
                    objectName: "unreadBadge"

                    anchors.right: parent.right
                    anchors.top: parent.top
                    visible: root.unreadCount > 0
                    height: 14
                    width: Math.max(14, badgeLabel.implicitWidth + 6)
                    radius: height / 2
                    color: root.unreadError ? TmUtils.Colors.error : TmUtils.Colors.warning

                    Text {
                        id: badgeLabel
                        objectName: "badgeLabel"
                        anchors.centerIn: parent
                        font.bold: true
                        font.pixelSize: TmUtils.Sizing.fontSizeXSmall
                        text: root.unreadCount > 99 ? "99+" : String(root.unreadCount)
                        color: root.unreadError ? TmUtils.Colors.errorText : TmUtils.Colors.warningText
                    }
                }
            }

            TmControls.TmIcon {
                objectName: "productLogo"
                Layout.preferredWidth: rootRect.height
                Layout.preferredHeight: rootRect.height
                Layout.alignment: Qt.AlignVCenter
                iconSource: TmUtils.Icons.tandemix
                iconColor: TmUtils.Colors.textSecondary
            }
        }
    }

    Popup {
        id: eventLogPopup
        objectName: "eventLogPopup"

        parent: Overlay.overlay
        padding: 0
        modal: false
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onAboutToHide: {
            root._popupJustHidden = true
            Qt.callLater(() => root._popupJustHidden = false)
        }
        width: parent ? Math.min(760, parent.width - 40) : 760
        height: parent ? Math.min(440, parent.height - 120) : 440
        x: parent ? parent.width - width - TmUtils.Sizing.marginLarge : 0
        y: parent ? parent.height - height - root.height - TmUtils.Sizing.marginMedium : 0

        background: Rectangle {
            color: TmUtils.Colors.background
            border.width: TmUtils.Sizing.borderSmall
            border.color: TmUtils.Colors.outline
            radius: TmUtils.Sizing.radiusSmall
        }

        contentItem: TmControls.EventLogView {
            model: root.eventLog
            onClearRequested: root.eventLog.clear()
        }
    }

    StopRecordingDialog {
        id: stopRecordingDialog
        objectName: "stopRecordingDialog"

        parent: Overlay.overlay
        anchors.centerIn: parent
        summary: root.stopSummary
        onAccepted: root.store.stopLogging()
    }

    Connections {
        target: root.eventLog
        function onCountChanged() {
            if (eventLogPopup.visible)
                root.eventLog.markAllRead()
        }
    }
}
