import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The question before quitting while changes wait for a database that another program holds: it
// names them and offers to wait until they are stored or to quit without them. Waiting keeps the
// dialog open and says so; whoever opened it closes it once nothing waits any more.
TmDialog {
    id: root

    // What waits, named for the user, oldest first.
    property var changes: []
    // The user chose to wait for the database.
    property bool waiting: false
    // How many of the changes are named; the rest are counted.
    readonly property int shownChanges: 5

    signal quitWithoutChangesClicked()

    width: 560
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    Material.theme: Material.Dark
    padding: 24

    onAboutToShow: waiting = false

    ColumnLayout {
        width: parent.width
        spacing: TmUtils.Sizing.spacingMedium

        Label {
            objectName: "heading"
            Layout.fillWidth: true
            text: root.changes.length === 1 ? qsTr("1 change waits for the database")
                                            : qsTr("%1 changes wait for the database").arg(root.changes.length)
            font.pixelSize: 20
            font.bold: true
            wrapMode: Text.WordWrap
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("Another program holds the database, so these are not stored yet:")
            font.pixelSize: TmUtils.Sizing.fontSizeMedium
            wrapMode: Text.WordWrap
        }
        Column {
            id: changeList

            objectName: "changeList"
            Layout.fillWidth: true
            spacing: 4

            Repeater {
                model: root.changes.slice(0, root.shownChanges)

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
            visible: root.changes.length > root.shownChanges
            text: qsTr("and %1 more").arg(root.changes.length - root.shownChanges)
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            color: TmUtils.Colors.textSecondary
        }
        Label {
            objectName: "question"
            Layout.fillWidth: true
            text: root.waiting ? qsTr("Waiting for the database. Tandemix quits as soon as they are stored.")
                               : qsTr("Quitting now loses them. Wait until the database stores them, then quit?")
            font.pixelSize: TmUtils.Sizing.fontSizeMedium
            color: root.waiting ? TmUtils.Colors.textPrimary : TmUtils.Colors.warning
            wrapMode: Text.WordWrap
        }
    }

    // "Cancel" rejects through its role; the other two stay in the dialog's hands.
    footer: TmDialogButtonBox {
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
        TmControls.TmButton {
            objectName: "waitButton"
            text: qsTr("Wait for the database")
            enabled: !root.waiting
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
            onClicked: root.waiting = true
        }
    }
}
