import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// What one recording left on disk: its recording files with size and conversion state, and its
// Parquet files, each group with its folder relative to the log root and an open-folder button.
ColumnLayout {
    id: root

    property var artifacts: ({})
    // The files could not be looked up (the database is held): none are shown, and the list says why.
    property bool unread: false
    readonly property var _recordings: artifacts && artifacts.recordings ? artifacts.recordings : []
    readonly property var _archive: artifacts && artifacts.archive ? artifacts.archive : []

    signal openFolderRequested(string path)

    spacing: 10

    // The folder shown relative to the log root. A folder is under the root only when it equals the
    // root or goes on with "/" right after it, so /data/logs2 is no folder of /data/logs.
    function _relative(path) {
        if (path === undefined || path === null)
            return ""
        let rootPath = artifacts && artifacts.logRoot ? String(artifacts.logRoot) : ""
        while (rootPath.length > 1 && rootPath.endsWith("/"))
            rootPath = rootPath.substring(0, rootPath.length - 1)
        if (path === "" || rootPath === "" || !path.startsWith(rootPath))
            return path
        if (path.length > rootPath.length && path.charAt(rootPath.length) !== "/" && rootPath !== "/")
            return path
        let rest = path.substring(rootPath.length)
        while (rest.startsWith("/"))
            rest = rest.substring(1)
        return rest + "/"
    }

    function _number(value) {
        return value === undefined || value === null ? 0 : value
    }

    function _statusText(entry) {
        if (entry.archived === true)
            return TmUtils.ByteFormat.count(entry.rows) + " rows  \u00B7  archived"
        if (entry.failed === true)
            return (entry.permanent === true ? "cannot be converted: " : "conversion failed: ")
                    + (entry.failReason ? entry.failReason : "")
        return "not archived yet"
    }

    component GroupHeader: RowLayout {
        id: header

        required property string title
        required property int count
        required property real bytes
        property string folder: ""

        Layout.fillWidth: true
        spacing: 8

        Label {
            text: header.title
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            font.bold: true
            color: TmUtils.Colors.textSecondary
        }

        Label {
            objectName: "countLabel"
            text: header.count + (header.count === 1 ? " file" : " files")
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            color: TmUtils.Colors.textTertiary
        }

        Label {
            objectName: "folderLabel"
            Layout.fillWidth: true
            Layout.maximumWidth: implicitWidth
            text: "\u00B7  " + root._relative(header.folder)
            textFormat: Text.PlainText
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            color: TmUtils.Colors.textTertiary
            elide: Text.ElideMiddle
            visible: header.folder !== ""
        }

        TmControls.TmIconButton {
            objectName: "openFolderButton"
            iconSource: TmUtils.Icons.folder
            iconSize: 12
            iconColor: TmUtils.Colors.textTertiary
            tooltipText: qsTr("Open folder")
            visible: header.folder !== ""
            onClicked: root.openFolderRequested(header.folder)
        }

        Item {
            Layout.fillWidth: true
        }

        Label {
            objectName: "bytesLabel"
            text: TmUtils.ByteFormat.bytes(header.bytes)
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            font.bold: true
            color: TmUtils.Colors.textPrimary
        }
    }

    Label {
        objectName: "emptyText"
        text: root.unread ? qsTr("The files of this recording cannot be read yet.")
                          : "No files were written for this recording."
        font.pixelSize: TmUtils.Sizing.fontSizeSmall
        color: TmUtils.Colors.textTertiary
        visible: root._recordings.length === 0 && root._archive.length === 0
    }

    GroupHeader {
        objectName: "recordingHeader"
        title: "Recording"
        count: root._recordings.length
        bytes: root._number(root.artifacts ? root.artifacts.recordedBytes : 0)
        folder: root.artifacts && root.artifacts.recordingDir ? root.artifacts.recordingDir : ""
        visible: root._recordings.length > 0
    }

    // The rows of a group stand in a Column, not in this layout: their Repeater deletes them when a
    // new list comes, and a layout resized before its next polish lays out the rows it held before,
    // deleted or not. A Column lets go of a row at once.
    Column {
        id: recordingRows

        objectName: "recordingRows"
        Layout.fillWidth: true
        visible: root._recordings.length > 0
        spacing: root.spacing

        Repeater {
            model: root._recordings

            ColumnLayout {
                id: recRow

                required property var modelData
                readonly property bool isArchived: modelData.archived === true
                readonly property bool isFailed: !isArchived && modelData.failed === true

                objectName: "recRow"
                x: TmUtils.Sizing.marginSmall
                width: recordingRows.width - x
                spacing: 1

                RowLayout {
                    Layout.fillWidth: true
                    spacing: TmUtils.Sizing.spacingMedium

                    Rectangle {
                        objectName: "stateDot"
                        width: 8
                        height: 8
                        radius: 4
                        Layout.alignment: Qt.AlignVCenter
                        color: recRow.isArchived ? TmUtils.Colors.success
                                                 : recRow.isFailed ? TmUtils.Colors.error : TmUtils.Colors.textTertiary
                    }

                    Label {
                        objectName: "nameLabel"
                        Layout.fillWidth: true
                        text: recRow.modelData.interface !== undefined && recRow.modelData.interface !== null
                              ? recRow.modelData.interface : recRow.modelData.name
                        textFormat: Text.PlainText
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                        color: TmUtils.Colors.textPrimary
                        elide: Text.ElideRight
                    }

                    Label {
                        objectName: "recoveredLabel"
                        text: "recovered"
                        font.italic: true
                        font.pixelSize: TmUtils.Sizing.fontSizeXSmall
                        color: TmUtils.Colors.warning
                        visible: recRow.modelData.recovered === true
                    }

                    Label {
                        objectName: "sizeLabel"
                        text: TmUtils.ByteFormat.bytes(recRow.modelData.bytes)
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                        color: TmUtils.Colors.textSecondary
                    }
                }

                Label {
                    objectName: "statusLabel"
                    Layout.fillWidth: true
                    text: root._statusText(recRow.modelData)
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    font.pixelSize: TmUtils.Sizing.fontSizeXSmall
                    color: recRow.isFailed ? TmUtils.Colors.error : TmUtils.Colors.textTertiary
                }
            }
        }
    }

    GroupHeader {
        objectName: "archiveHeader"
        title: "Archive"
        count: root._archive.length
        bytes: root._number(root.artifacts ? root.artifacts.archiveBytes : 0)
        folder: root.artifacts && root.artifacts.archiveDir ? root.artifacts.archiveDir : ""
        visible: root._archive.length > 0
    }

    Column {
        id: archiveRows

        objectName: "archiveRows"
        Layout.fillWidth: true
        visible: root._archive.length > 0
        spacing: root.spacing

        Repeater {
            model: root._archive

            RowLayout {
                id: parRow

                required property var modelData

                objectName: "parRow"
                x: TmUtils.Sizing.marginSmall
                width: archiveRows.width - x
                spacing: TmUtils.Sizing.spacingMedium

                Label {
                    objectName: "nameLabel"
                    Layout.fillWidth: true
                    text: TmUtils.NameFormat.line(parRow.modelData.name)
                    textFormat: Text.PlainText
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    color: TmUtils.Colors.textPrimary
                    elide: Text.ElideMiddle
                }

                Label {
                    objectName: "sizeLabel"
                    text: TmUtils.ByteFormat.bytes(parRow.modelData.bytes)
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                    color: TmUtils.Colors.textSecondary
                }
            }
        }
    }
}
