import QtQuick
import QtQuick.Controls
import QtCore
import imports.popups 1.0 as TmPopups
import QtQuick.Layouts
import Tandemix
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The recording page of the session details: the record switch, the recording status and the
// log folder.
ColumnLayout {
    id: root

    required property bool loggingEnabled
    required property int recordingState
    required property string loggingStatus
    required property string fileLogPath
    // The session whose folder fileLogPath is.
    property int sessionId: -1
    // Why the host did not take the folder given last; empty when it did.
    property string logRootRefusal: ""
    // Typed since the field last showed fileLogPath or handed its text over, and for which session:
    // the one on show when the typing began.
    property bool _typed: false
    property int _typedFor: -1

    signal logRootSelected(string path, int sessionId)
    signal loggingToggled(bool enabled)

    // The typed folder is handed over once the user is done with it (Return, leaving the field,
    // a chosen folder), not per keystroke, and always for the session it was typed for: the click
    // that shows another session may come before the field loses the focus. The host answers at
    // once: a taken folder comes back as fileLogPath (normalised, or the default folder for an
    // emptied field) and replaces the text; a refused one stays in the field beside the reason, for
    // the user to correct.
    function _commitLogRoot() {
        const target = _typed ? _typedFor : sessionId
        _typed = false
        _handOver(target)
    }

    // A folder chosen in the dialog goes to the session the dialog was opened for: the session on
    // show may have changed while the dialog stood open.
    function _chooseLogRoot(folder, target) {
        _typed = false
        logRootField.text = folder
        _handOver(target)
    }

    function _handOver(target) {
        if (target === sessionId && logRootField.text === fileLogPath)
            return
        logRootSelected(logRootField.text, target)
        if (target !== sessionId || logRootRefusal === "")
            logRootField.text = fileLogPath
    }

    // Another session's folder comes: what was typed for the one before is handed over for that one
    // first, and the field shows the folder of the session on show.
    function _showFolderOfSession() {
        if (_typed && _typedFor !== sessionId)
            _commitLogRoot()
        if (!_typed)
            logRootField.text = fileLogPath
    }

    spacing: 16
    onSessionIdChanged: _showFolderOfSession()
    onFileLogPathChanged: _showFolderOfSession()
    // A folder still being typed as the window closes is handed over as when the field is left.
    Component.onDestruction: {
        if (_typed)
            _commitLogRoot()
    }

    Label {
        text: "Data Logging Configuration"
        font.family: TmUtils.Fonts.regular
        font.pixelSize: 18
        font.bold: true
        color: TmUtils.Colors.textPrimary
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: TmUtils.Colors.border
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12

        TmControls.TmButton {
            id: recordButton

            objectName: "recordButton"
            text: root.loggingEnabled ? qsTr("■  Stop recording") : qsTr("●  Start recording")
            customBackground: root.loggingEnabled ? TmUtils.Colors.error : TmUtils.Colors.success
            customForeground: root.loggingEnabled ? TmUtils.Colors.errorText : TmUtils.Colors.successText
            onClicked: root.loggingToggled(!root.loggingEnabled)
        }

        Item {
            Layout.fillWidth: true
        }

        Label {
            objectName: "loggingStatusLabel"
            text: root.loggingStatus
            font.family: TmUtils.Fonts.regular
            font.pixelSize: 12
            color: {
                switch (root.recordingState) {
                case Enums.RecordingState.Recording: return TmUtils.Colors.success
                case Enums.RecordingState.AwaitingData:
                case Enums.RecordingState.Degraded: return TmUtils.Colors.warning
                case Enums.RecordingState.NothingWritten: return TmUtils.Colors.error
                default: return TmUtils.Colors.textSecondary
                }
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: TmUtils.Colors.border
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Label {
            text: "Log Folder:"
            font.family: TmUtils.Fonts.regular
            font.pixelSize: 14
            color: TmUtils.Colors.textPrimary
            Layout.minimumWidth: 100
        }

        TmControls.TmTextField {
            id: logRootField

            objectName: "logRootField"
            Layout.fillWidth: true
            placeholderText: "Select log folder..."
            Component.onCompleted: text = root.fileLogPath
            onTextEdited: {
                if (!root._typed) {
                    root._typed = true
                    root._typedFor = root.sessionId
                }
            }
            onEditingFinished: root._commitLogRoot()
        }

        TmControls.TmButton {
            objectName: "browseButton"
            text: "Browse..."
            onClicked: {
                logRootDialog.sessionId = root.sessionId
                logRootDialog.open()
            }
        }
    }

    Label {
        objectName: "logRootRefusal"
        Layout.fillWidth: true
        Layout.leftMargin: 108
        visible: root.logRootRefusal !== ""
        text: root.logRootRefusal
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        font.family: TmUtils.Fonts.regular
        font.pixelSize: 12
        color: TmUtils.Colors.error
    }

    TmPopups.TmFileDialog {
        id: logRootDialog

        // The session whose folder the field showed as the dialog opened.
        property int sessionId: -1

        objectName: "logRootDialog"
        title: "Select Log Folder Location"
        selectFolder: true
        // The user's files, not the folder the program was started from.
        currentFolder: StandardPaths.standardLocations(StandardPaths.HomeLocation)[0]
        onAccepted: root._chooseLogRoot(TmUtils.FileUrl.toLocalPath(selectedFolder), sessionId)
    }
}
