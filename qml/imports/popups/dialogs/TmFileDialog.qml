import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qt.labs.folderlistmodel
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// Chooses a file, or a folder with selectFolder, on the program's dialog panel: themed, dimming
// the window behind it, and listing the folder anew each time it opens, so files made since it
// was last shown are there. The chosen entry is selectedFile (selectedFolder in folder mode).
TmDialog {
    id: root

    property url currentFolder: ""
    property url selectedFile: ""
    property url selectedFolder: ""
    property var nameFilters: []
    property bool selectFolder: false

    readonly property alias folderModel: folderModel

    // "XML files (*.xml *.XML)" -> ["*.xml", "*.XML"]; a filter without a pattern list shows all.
    function _patterns(filter) {
        const match = /\(([^)]*)\)/.exec(filter || "")
        const patterns = match ? match[1].split(/\s+/).filter(p => p.length > 0) : []
        return patterns.length > 0 ? patterns : ["*"]
    }

    function _enter(folder) {
        currentFolder = folder
        fileList.currentIndex = -1
        if (selectFolder)
            selectedFolder = folder
    }

    // "file:///a/b" -> "file:///a"; the root has none.
    function _parentOf(folder) {
        const path = String(folder).replace(/\/+$/, "")
        if (path === "file://" || path === "")
            return ""
        const parentPath = path.substring(0, path.lastIndexOf("/"))
        return parentPath === "file://" ? "file:///" : parentPath
    }

    // The model lists a folder once when it is set; setting it anew reads the folder again.
    function _relist() {
        folderModel.folder = ""
        folderModel.folder = currentFolder
    }

    Material.theme: Material.Dark
    modal: true
    focus: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(720, roomWidth)
    height: Math.min(540, roomHeight)
    standardButtons: Dialog.Open | Dialog.Cancel

    Component.onCompleted: standardButton(Dialog.Open).enabled
        = Qt.binding(() => root.selectFolder || String(root.selectedFile) !== "")

    onAboutToShow: {
        if (selectFolder)
            selectedFolder = currentFolder
        else
            selectedFile = ""
        fileList.currentIndex = -1
        _relist()
    }
    onCurrentFolderChanged: if (visible) _relist()

    FolderListModel {
        id: folderModel

        showDirsFirst: true
        showDotAndDotDot: false
        showFiles: !root.selectFolder
        nameFilters: root._patterns(filterBox.currentText)
        sortCaseSensitive: false
    }

    contentItem: TmDialogBody {
        id: body


        ColumnLayout {
            id: column

            // The list takes the height the rest leaves, and at least a few rows of it.
            width: parent.width
            height: Math.max(implicitHeight, body.availableHeight)
            spacing: TmUtils.Sizing.spacingMedium

            RowLayout {
                Layout.fillWidth: true
                spacing: TmUtils.Sizing.spacingMedium

                TmControls.TmButton {
                    objectName: "fileDialogUpButton"
                    text: qsTr("Up")
                    enabled: root._parentOf(root.currentFolder) !== ""
                    onClicked: root._enter(root._parentOf(root.currentFolder))
                }
                Label {
                    objectName: "fileDialogFolderLabel"
                    Layout.fillWidth: true
                    text: TmUtils.FileUrl.toLocalPath(root.currentFolder)
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    color: TmUtils.Colors.textSecondary
                }
            }

            ListView {
                id: fileList

                objectName: "fileDialogList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 72
                clip: true
                model: folderModel
                currentIndex: -1
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: TmControls.TmListScrollBar {
                    id: fileBar

                    objectName: "fileDialogScrollBar"
                }

                delegate: ItemDelegate {
                    id: entry

                    required property int index
                    required property string fileName
                    required property url fileUrl
                    required property bool fileIsDir

                    width: ListView.view.width - fileBar.room
                    text: fileName
                    highlighted: ListView.isCurrentItem
                    contentItem: RowLayout {
                        spacing: TmUtils.Sizing.spacingMedium

                        // A folder is marked with the folder sign of the icon font the program ships.
                        Label {
                            objectName: "fileDialogFolderSign"
                            visible: entry.fileIsDir
                            Layout.preferredWidth: 18
                            text: "\uf07b"
                            font.family: TmUtils.Fonts.awesomeSolid
                            font.styleName: "Solid"
                            font.pixelSize: 14
                            horizontalAlignment: Text.AlignHCenter
                            color: entry.highlighted ? TmUtils.Colors.accent : TmUtils.Colors.textTertiary
                        }
                        Label {
                            objectName: "fileDialogEntryName"
                            Layout.fillWidth: true
                            text: entry.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            verticalAlignment: Text.AlignVCenter
                            color: entry.highlighted ? TmUtils.Colors.accent : TmUtils.Colors.textPrimary
                        }
                    }
                    onClicked: {
                        fileList.currentIndex = index
                        if (fileIsDir && root.selectFolder)
                            root.selectedFolder = fileUrl
                        else if (!fileIsDir)
                            root.selectedFile = fileUrl
                    }
                    onDoubleClicked: {
                        if (fileIsDir) {
                            root._enter(fileUrl)
                        } else {
                            root.selectedFile = fileUrl
                            root.accept()
                        }
                    }
                }
            }

            TmControls.TmComboBox {
                id: filterBox

                objectName: "fileDialogFilterBox"
                Layout.fillWidth: true
                visible: !root.selectFolder && root.nameFilters.length > 1
                model: root.nameFilters
            }
        }
    }
}
