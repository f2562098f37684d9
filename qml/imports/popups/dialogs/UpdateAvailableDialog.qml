import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// Offers a newer release: download now, skip this version, or later. Choices leave as signals.
TmDialog {
    id: root

    property string newVersion: ""
    property string currentVersion: ""
    property bool isPrerelease: false
    property bool showSkip: true

    signal downloadClicked()
    signal skipClicked()
    signal releaseNotesClicked()

    readonly property Item skipButton: TmControls.TmButton {
        objectName: "skipButton"
        text: qsTr("Skip this version")
        DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
        onClicked: {
            root.skipClicked()
            root.close()
        }
    }

    // A hidden button would still take its place in the box, so "Skip this version" is taken out
    // of the box while it is not offered and put back when it is.
    function _placeSkipButton() {
        let index = -1
        for (let i = 0; i < buttonBox.count; ++i) {
            if (buttonBox.itemAt(i) === skipButton)
                index = i
        }
        if (showSkip && index < 0)
            buttonBox.insertItem(0, skipButton)
        else if (!showSkip && index >= 0)
            buttonBox.takeItem(index).parent = null
    }

    width: Math.min(480, roomWidth)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    Material.theme: Material.Dark
    padding: 24

    onShowSkipChanged: _placeSkipButton()
    Component.onCompleted: _placeSkipButton()

    contentItem: TmDialogBody {
        ColumnLayout {
            width: parent.width
            spacing: TmUtils.Sizing.spacingLarge

            Label {
                Layout.fillWidth: true
                text: qsTr("A new version of Tandemix is available")
                font.pixelSize: 20
                font.bold: true
                wrapMode: Text.WordWrap
            }
            Label {
                objectName: "versionSentence"
                Layout.fillWidth: true
                text: (root.isPrerelease ? qsTr("Tandemix %1 (beta) is available. You have %2.")
                                         : qsTr("Tandemix %1 is available. You have %2."))
                      .arg(root.newVersion).arg(root.currentVersion)
                textFormat: Text.PlainText
                font.pixelSize: TmUtils.Sizing.fontSizeMedium
                wrapMode: Text.WordWrap
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("Download the installer, then close Tandemix and run it. "
                           + "Your sessions and settings are kept.")
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                color: TmUtils.Colors.textTertiary
                wrapMode: Text.WordWrap
            }
            Label {
                objectName: "releaseNotesLink"
                text: qsTr("Release notes and all downloads")
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                font.underline: notesArea.containsMouse
                color: TmUtils.Colors.info

                MouseArea {
                    id: notesArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.releaseNotesClicked()
                }
            }
        }
    }

    // "Later" rejects and "Download" accepts through their roles.
    footer: TmDialogButtonBox {
        id: buttonBox

        TmControls.TmButton {
            objectName: "laterButton"
            text: qsTr("Later")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        TmControls.TmButton {
            objectName: "downloadButton"
            text: qsTr("Download")
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            onClicked: root.downloadClicked()
        }
    }
}
