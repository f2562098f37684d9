import QtQuick
import QtQuick.Layouts
import QtQuick.Controls.Material
import QtCore
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import imports.popups 1.0 as TmPopups
import apps.dashboard

// The strip above the canvas: panel toggles, session name, dashboard tabs, raw console,
// background and edit mode. It shows the layout state and reports every action as a signal.
Rectangle {
    id: root

    required property DashboardLayoutState layoutState
    required property string activeSessionName

    signal editModeToggled()
    signal requestSignalPanelClose()
    signal requestSignalPanelOpen()
    signal requestLibraryPanelClose()
    signal requestLibraryPanelOpen()
    signal dashboardSwitchRequested(int id)
    signal dashboardCreateRequested(int sessionId, string name)
    signal dashboardDeleteRequested(int id)
    signal dashboardRenameRequested(int id, string name)
    signal viewRawConsoleRequested()
    signal backgroundColorSelected(color color)
    signal backgroundImageSelected(url source)
    signal backgroundResetRequested()

    color: TmUtils.Colors.background
    Layout.fillWidth: true
    Layout.preferredHeight: mainLayout.implicitHeight + 12

    RowLayout {
        id: mainLayout

        anchors.fill: parent

        TmControls.TmIconButton {
            objectName: "openSignalPanelButton"
            z: 1
            visible: !root.layoutState.signalPanelExpanded
            tooltipText: qsTr("Open signals panel")
            iconSource: TmUtils.Icons.rightPanelOpen
            iconColor: TmUtils.Colors.textSecondary
            size: TmControls.TmIconButton.Size.Small
            Layout.alignment: Qt.AlignLeft
            onClicked: root.requestSignalPanelOpen()
        }

        TmControls.TmIconButton {
            objectName: "closeSignalPanelButton"
            z: 1
            visible: root.layoutState.signalPanelExpanded
            tooltipText: qsTr("Close signals panel")
            iconSource: TmUtils.Icons.leftPanelClose
            iconColor: TmUtils.Colors.textSecondary
            size: TmControls.TmIconButton.Size.Small
            Layout.alignment: Qt.AlignLeft
            onClicked: root.requestSignalPanelClose()
        }

        TmControls.Divider {
            vertical: true
            widthPixels: 2
            Layout.fillHeight: true
        }

        // A long name is cut short with its whole text in a tooltip: it never takes the room of
        // the tabs and buttons beside it.
        TmControls.TmBaseText {
            id: sessionNameLabel

            objectName: "sessionNameLabel"
            text: TmUtils.NameFormat.line(root.activeSessionName)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.family: TmUtils.Fonts.regular
            font.pixelSize: TmUtils.Sizing.fontSizeMedium
            font.bold: true
            color: TmUtils.Colors.textPrimary
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            Layout.maximumWidth: Math.max(96, Math.min(360, root.width / 4))
            // A name of several lines' length wraps in its tooltip, which opens below the name:
            // above it lies the window's edge.
            tooltip.width: Math.min(tooltip.implicitWidth, 480)
            tooltip.x: 0
            tooltip.y: sessionNameLabel.height + 3
        }

        TmControls.Divider {
            vertical: true
            widthPixels: 2
            Layout.fillHeight: true
        }

        DashboardTabBar {
            id: tabBar

            objectName: "dashboardTabBar"
            Layout.fillWidth: true
            // Room for the add button, one tab and the rename button.
            Layout.minimumWidth: 200
            Layout.leftMargin: 8
            Layout.rightMargin: 8
            dashboardsModel: root.layoutState.dashboardsModel
            activeDashboardId: root.layoutState.currentDashboardId
            sessionId: root.layoutState.sessionId
            deletedSessionIds: root.layoutState.deletedSessionIds
            onSwitchRequested: id => root.dashboardSwitchRequested(id)
            onCreateRequested: (sessionId, name) => root.dashboardCreateRequested(sessionId, name)
            onDeleteRequested: id => root.dashboardDeleteRequested(id)
            onRenameRequested: (id, name) => root.dashboardRenameRequested(id, name)
        }

        TmControls.Divider {
            vertical: true
            widthPixels: 2
            Layout.fillHeight: true
        }

        TmControls.TmIconButton {
            objectName: "openLibraryPanelButton"
            z: 1
            visible: !root.layoutState.libraryPanelExpanded
            tooltipText: qsTr("Open widget panel")
            iconSource: TmUtils.Icons.rightPanelOpen
            iconColor: TmUtils.Colors.textSecondary
            size: TmControls.TmIconButton.Size.Small
            Layout.alignment: Qt.AlignRight
            onClicked: root.requestLibraryPanelOpen()
        }

        TmControls.TmIconButton {
            objectName: "closeLibraryPanelButton"
            z: 1
            visible: root.layoutState.libraryPanelExpanded
            tooltipText: qsTr("Close widget panel")
            iconSource: TmUtils.Icons.rightPanelClose
            iconColor: TmUtils.Colors.textSecondary
            size: TmControls.TmIconButton.Size.Small
            Layout.alignment: Qt.AlignRight
            onClicked: root.requestLibraryPanelClose()
        }

        TmControls.TmIconButton {
            id: viewRawConsoleButton

            objectName: "viewRawConsoleButton"
            tooltipText: qsTr("View raw data console")
            iconSource: TmUtils.Icons.signal
            iconColor: TmUtils.Colors.textSecondary
            size: TmControls.TmIconButton.Size.Small
            onClicked: root.viewRawConsoleRequested()
        }

        TmControls.TmIconButton {
            id: backgroundButton

            objectName: "backgroundButton"
            tooltipText: qsTr("Dashboard background")
            iconSource: TmUtils.Icons.settings
            iconColor: TmUtils.Colors.textSecondary
            size: TmControls.TmIconButton.Size.Small
            onClicked: backgroundMenu.popup(backgroundButton, 0, backgroundButton.height)
        }

        TmControls.TmIconButton {
            id: editModeButton

            objectName: "editModeButton"
            tooltipText: qsTr("Edit dashboard canvas")
            iconSource: TmUtils.Icons.dashboardEdit
            iconColor: root.layoutState.editMode ? TmUtils.Colors.accent : TmUtils.Colors.textSecondary
            size: TmControls.TmIconButton.Size.Small
            onClicked: root.editModeToggled()
        }
    }

    TmControls.TmContextMenu {
        id: backgroundMenu

        objectName: "backgroundMenu"

        TmControls.TmContextMenuItem {
            objectName: "backgroundColorItem"
            text: qsTr("Background color…")
            onTriggered: {
                // Set on every open: a colour the user picked before broke any binding.
                colorDialog.selectedColor = root.layoutState.backgroundColor !== ""
                        ? root.layoutState.backgroundColor : TmUtils.Colors.background
                colorDialog.open()
            }
        }

        TmControls.TmContextMenuItem {
            objectName: "backgroundImageItem"
            text: qsTr("Background image…")
            onTriggered: imageDialog.open()
        }

        TmControls.TmContextMenuItem {
            objectName: "backgroundResetItem"
            text: qsTr("Reset to default")
            enabled: root.layoutState.backgroundMode !== "color" || root.layoutState.backgroundColor !== ""
            onTriggered: root.backgroundResetRequested()
        }
    }

    TmPopups.TmColorDialog {
        id: colorDialog

        objectName: "colorDialog"
        title: qsTr("Select a background color")
        onAccepted: root.backgroundColorSelected(selectedColor)
    }

    TmPopups.TmFileDialog {
        id: imageDialog

        objectName: "imageDialog"
        title: qsTr("Select a background image")
        nameFilters: [qsTr("Image files (*.png *.jpg *.jpeg)")]
        currentFolder: {
            const image = root.layoutState.backgroundImage.toString()
            if (image.length > 0)
                return image.substring(0, image.lastIndexOf("/"))
            return StandardPaths.writableLocation(StandardPaths.PicturesLocation)
        }
        onAccepted: root.backgroundImageSelected(selectedFile)
    }

    TmControls.Divider {
        widthPixels: 2
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
