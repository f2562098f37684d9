import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The release notes of the running version as formatted Markdown. Only https links to the
// product's own web site open; any other link is ignored.
TmDialog {
    id: root

    property string version: ""
    property string notes: ""

    // True for "https://tandemix.io" or "https://www.tandemix.io", followed by "/" or nothing.
    function isOwnSiteLink(link) {
        return /^https:\/\/(www\.)?tandemix\.io(\/|$)/.test(link)
    }

    // The notes without a level-1 heading at their top: the dialog's own title stands there.
    function notesBelowTitle(text) {
        return text.replace(/^#[ \t]+[^\n]*(\n[ \t]*)*/, "")
    }

    width: Math.min(560, roomWidth)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Material.theme: Material.Dark
    padding: 24

    onOpened: gotItButton.forceActiveFocus()

    header: RowLayout {
        spacing: 0

        Label {
            objectName: "titleLabel"
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.topMargin: 20
            text: qsTr("What's new in Tandemix %1").arg(root.version)
            textFormat: Text.PlainText
            font.pixelSize: 20
            font.bold: true
            wrapMode: Text.WordWrap
        }
        TmControls.TmIconButton {
            objectName: "closeButton"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 12
            Layout.rightMargin: 12
            iconSource: TmUtils.Icons.close
            tooltipText: qsTr("Close")
            onClicked: root.close()
        }
    }

    contentItem: TmDialogBody {
        id: scroll

        implicitHeight: notesText.implicitHeight

        Text {
            id: notesText
            objectName: "notesText"
            width: parent.width
            text: root.notesBelowTitle(root.notes)
            textFormat: Text.MarkdownText
            wrapMode: Text.WordWrap
            color: TmUtils.Colors.textSecondary
            linkColor: TmUtils.Colors.info
            font.pixelSize: TmUtils.Sizing.fontSizeMedium
            onLinkActivated: (link) => {
                if (root.isOwnSiteLink(link))
                    Qt.openUrlExternally(link)
            }

            HoverHandler {
                enabled: notesText.hoveredLink !== ""
                cursorShape: Qt.PointingHandCursor
            }
        }
    }

    footer: TmDialogButtonBox {
        TmControls.TmButton {
            id: gotItButton
            objectName: "gotItButton"
            text: qsTr("Got it")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
