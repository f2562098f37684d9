import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQml.Models
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The header of the session details: the session's name with its inline rename, and the view
// tabs "COM" and "LOGGING".
Item {
    id: root

    required property string sessionName
    // The session whose name is on show. A rename is for the session it was opened on, and closes
    // when another one comes on show (one asked for while the database was held comes later).
    required property int sessionId
    required property bool sessionHasComInterfaces
    property bool editMode: false
    property int _renamedSessionId: -1

    signal renameRequested(int sessionId, string name)
    signal cancelClicked()
    signal currentTabIndexChanged(int index)

    onSessionIdChanged: closeRename()

    // Closes an open rename without reporting anything (the session changed under it).
    function closeRename() {
        if (!editMode)
            return
        sessionNameTextField.focus = false
        editMode = false
    }

    // Shows "COM" again when the view fell back to the interfaces page on its own.
    function showComTab() {
        viewTabs.currentIndex = 0
    }

    function _startRename() {
        _renamedSessionId = sessionId
        sessionNameTextField.text = sessionName
        editMode = true
        sessionNameTextField.forceActiveFocus()
    }

    function _confirm() {
        if (sessionNameTextField.text.trim().length < 3)
            return
        editMode = false
        renameRequested(_renamedSessionId, sessionNameTextField.text)
    }

    function _cancel() {
        editMode = false
        cancelClicked()
    }

    implicitHeight: mainLayout.implicitHeight

    RowLayout {
        id: mainLayout

        anchors.fill: parent

        Label {
            id: sessionNameLabel

            objectName: "sessionNameLabel"
            visible: !root.editMode
            // A long name gives way: it is cut with an ellipsis so that the rename button and the
            // view tabs stay in the window. The layout gives whole pixels: a width below the
            // text's fractional width would cut a name that fits.
            Layout.fillWidth: true
            Layout.maximumWidth: Math.ceil(implicitWidth)
            Layout.minimumWidth: Math.min(implicitWidth, 40)
            elide: Text.ElideRight
            text: TmUtils.NameFormat.line(root.sessionName)
            textFormat: Text.PlainText
            font.family: TmUtils.Fonts.regular
            font.pixelSize: TmUtils.Sizing.fontSizeMedium
            font.bold: true
            color: TmUtils.Colors.textPrimary
        }

        TmControls.TmIconButton {
            id: editButton

            objectName: "editButton"
            visible: !root.editMode
            iconSource: TmUtils.Icons.edit
            iconColor: TmUtils.Colors.textTertiary
            iconHoverColor: TmUtils.Colors.accent
            variant: TmControls.TmIconButton.Variant.Flat
            size: TmControls.TmIconButton.Size.Small
            onClicked: root._startRename()
        }

        TmControls.TmTextField {
            id: sessionNameTextField

            objectName: "sessionNameTextField"
            visible: root.editMode
            Layout.preferredWidth: 200
            placeholderText: qsTr("Session name")
            Keys.onReturnPressed: {
                if (saveButton.enabled)
                    root._confirm()
            }
            Keys.onEscapePressed: root._cancel()
        }

        TmControls.TmIconButton {
            id: saveButton

            objectName: "saveButton"
            visible: root.editMode
            enabled: sessionNameTextField.text.trim().length >= 3
            iconSource: TmUtils.Icons.check
            tooltipText: qsTr("Rename")
            iconColor: TmUtils.Colors.textTertiary
            iconHoverColor: TmUtils.Colors.accent
            variant: TmControls.TmIconButton.Variant.Flat
            size: TmControls.TmIconButton.Size.Small
            onClicked: root._confirm()
        }

        TmControls.TmIconButton {
            id: cancelButton

            objectName: "cancelButton"
            visible: root.editMode
            iconSource: TmUtils.Icons.close
            iconColor: TmUtils.Colors.textTertiary
            iconHoverColor: TmUtils.Colors.accent
            variant: TmControls.TmIconButton.Variant.Flat
            size: TmControls.TmIconButton.Size.Small
            onClicked: root._cancel()
        }

        // Why the rename cannot be confirmed yet.
        Label {
            objectName: "renameRefusal"
            visible: root.editMode && !saveButton.enabled
            text: qsTr("A session name needs at least 3 characters")
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: TmUtils.Colors.error
        }

        Item {
            Layout.preferredWidth: TmUtils.Sizing.spacingMedium
        }

        TmControls.TmTabBar {
            id: viewTabs

            objectName: "viewTabs"
            visible: root.sessionHasComInterfaces
            Layout.leftMargin: 40
            Layout.fillWidth: true
            Layout.minimumWidth: contentWidth
            Layout.preferredHeight: 48
            onCurrentIndexChanged: root.currentTabIndexChanged(currentIndex)

            model: ObjectModel {
                TmControls.TmTabButton {
                    objectName: "comTab"
                    index: 0
                    text: qsTr("COM")
                }
                TmControls.TmTabButton {
                    objectName: "loggingTab"
                    index: 1
                    text: qsTr("LOGGING")
                }
            }
        }

        Item {
            Layout.fillWidth: true
        }
    }
}
