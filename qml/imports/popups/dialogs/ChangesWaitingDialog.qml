import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The question before quitting while changes are not stored: it names them and why, says what else
// the quit does (disconnect active connections, stop a recording), and offers to quit without them
// or, where a wait can end (another program holds the database), to wait until they are stored and
// quit then. Either answer covers the whole quit. Waiting keeps the dialog open and says so; whoever
// opened it closes it once nothing waits any more. While it closes it still shows what waited, not
// the nothing that is left.
TmDialog {
    id: root

    // What waits, named for the user, oldest first.
    property var changes: []
    // Why they are not stored, one sentence ending in a colon (shown as plain text).
    property string reason: ""
    // A wait can store them.
    property bool canWait: true
    // The quit disconnects interfaces that are busy, and stops the recording that is on.
    property bool disconnects: false
    property bool recording: false
    // The user chose to wait for the database.
    property bool waiting: false
    // How many of the changes are named; the rest are counted.
    readonly property int shownChanges: 5
    // What the dialog shows: the changes and their reason as they stood when last there were any.
    property var _changes: []
    property string _reason: ""

    function _takeChanges() {
        if (changes.length > 0)
            _changes = changes
    }
    function _takeReason() {
        if (reason !== "")
            _reason = reason
    }

    onChangesChanged: _takeChanges()
    onReasonChanged: _takeReason()

    signal quitWithoutChangesClicked()
    signal waitClicked()

    readonly property Item waitButton: TmControls.TmButton {
        objectName: "waitButton"
        text: qsTr("Wait for the database")
        enabled: !root.waiting
        DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
        onClicked: root.waitClicked()
    }

    // A hidden button would still take its place in the box, so "Wait for the database" is taken out
    // of the box while no wait can end and put back when one can.
    function _placeWaitButton() {
        let index = -1
        for (let i = 0; i < buttonBox.count; ++i) {
            if (buttonBox.itemAt(i) === waitButton)
                index = i
        }
        if (canWait && index < 0)
            buttonBox.addItem(waitButton)
        else if (!canWait && index >= 0)
            buttonBox.takeItem(index).parent = null
    }

    onCanWaitChanged: _placeWaitButton()
    Component.onCompleted: {
        _takeChanges()
        _takeReason()
        _placeWaitButton()
    }

    width: Math.min(560, roomWidth)
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    Material.theme: Material.Dark
    padding: 24

    contentItem: TmDialogBody {
        ColumnLayout {
            width: parent.width
            spacing: TmUtils.Sizing.spacingMedium

            Label {
                objectName: "heading"
                Layout.fillWidth: true
                text: root._changes.length === 1 ? qsTr("1 change waits for the database")
                                                 : qsTr("%1 changes wait for the database").arg(root._changes.length)
                font.pixelSize: 20
                font.bold: true
                wrapMode: Text.WordWrap
            }
            Label {
                objectName: "reason"
                Layout.fillWidth: true
                text: root._reason
                textFormat: Text.PlainText
                font.pixelSize: TmUtils.Sizing.fontSizeMedium
                wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            }
            Column {
                id: changeList

                objectName: "changeList"
                Layout.fillWidth: true
                spacing: 4

                Repeater {
                    model: root._changes.slice(0, root.shownChanges)

                    Label {
                        required property string modelData

                        width: changeList.width
                        text: "• " + modelData
                        textFormat: Text.PlainText
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                        color: TmUtils.Colors.textSecondary
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }
            Label {
                objectName: "moreChanges"
                Layout.fillWidth: true
                visible: root._changes.length > root.shownChanges
                text: qsTr("and %1 more").arg(root._changes.length - root.shownChanges)
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                color: TmUtils.Colors.textSecondary
            }
            Label {
                objectName: "connections"
                Layout.fillWidth: true
                visible: root.disconnects
                text: root.recording ? qsTr("You have active connections, and recording is on: quitting disconnects them and stops the recording.")
                                     : qsTr("You have active connections: quitting disconnects them.")
                font.pixelSize: TmUtils.Sizing.fontSizeMedium
                wrapMode: Text.WordWrap
            }
            Label {
                objectName: "question"
                Layout.fillWidth: true
                text: !root.canWait ? qsTr("Quitting now loses them. To keep them, cancel, put this right and quit again.")
                                    : root.waiting ? qsTr("Waiting for the database. Tandemix quits as soon as they are stored.")
                                                   : qsTr("Quitting now loses them. Wait until the database stores them, then quit?")
                font.pixelSize: TmUtils.Sizing.fontSizeMedium
                color: root.waiting ? TmUtils.Colors.textPrimary : TmUtils.Colors.warning
                wrapMode: Text.WordWrap
            }
        }
    }

    // "Cancel" rejects through its role; the other two stay in the dialog's hands.
    footer: TmDialogButtonBox {
        id: buttonBox

        TmControls.TmButton {
            objectName: "cancelButton"
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        TmControls.TmButton {
            objectName: "quitWithoutButton"
            text: qsTr("Quit without them")
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            onClicked: {
                root.close()
                root.quitWithoutChangesClicked()
            }
        }
    }
}
