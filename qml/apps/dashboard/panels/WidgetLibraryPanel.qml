import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils
import imports.controls
import apps.dashboard

// The widget library: one entry per catalogue row. It passes each entry's drag gesture on.
Rectangle {
    id: root

    required property WidgetCatalogState catalogState

    signal widgetDragStarted(string widgetType, int colSpan, int rowSpan, real windowX, real windowY)
    signal widgetDragMoved(real windowX, real windowY)
    signal widgetDragEnded()

    color: TmUtils.Colors.surface
    clip: true
    implicitWidth: listView.implicitWidth

    Rectangle {
        id: header

        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: 48
        color: TmUtils.Colors.surfaceVariant

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Widget Library")
            font.pixelSize: 14
            font.weight: Font.Medium
            color: TmUtils.Colors.textPrimary
        }
    }

    Divider {
        id: divider

        anchors.top: header.bottom
    }

    ListView {
        id: listView

        objectName: "libraryList"
        anchors.top: divider.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 4
        clip: true
        spacing: 2
        model: root.catalogState.catalogModel
        implicitWidth: Math.max(300, contentItem.childrenRect.width)
        boundsBehavior: Flickable.StopAtBounds

        // The entries take the press for their own drag, so the list is scrolled with the wheel
        // or by this bar, which shows whenever some entries lie outside the panel.
        ScrollBar.vertical: TmListScrollBar {
            id: libraryBar

            objectName: "libraryScrollBar"
        }

        delegate: WidgetLibraryItem {
            required property var model

            objectName: "libraryItem_" + model.widgetType
            width: ListView.view.width - libraryBar.room
            widgetName: model.name
            widgetDescription: model.description
            widgetIcon: model.icon
            widgetType: model.widgetType
            thumbnailSource: model.thumbnailSource
            colSpan: model.defaultColSpan
            rowSpan: model.defaultRowSpan

            onDragStarted: (widgetType, colSpan, rowSpan, windowX, windowY) =>
                           root.widgetDragStarted(widgetType, colSpan, rowSpan, windowX, windowY)
            onDragMoved: (windowX, windowY) => root.widgetDragMoved(windowX, windowY)
            onDragEnded: root.widgetDragEnded()
        }
    }
}
