import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0
import imports.controls 1.0 as TmControls
import apps.settings

// Every registered settings page, grouped under section captions, with the selected one
// highlighted. A click reports the page; the highlight follows the selection handed in.
Rectangle {
    id: root

    required property var registry
    required property string selectedPageId

    signal pageSelected(string id)

    color: Colors.surfaceContainer

    ListView {
        id: listView

        objectName: "sidebarList"
        anchors.fill: parent
        anchors.topMargin: Sizing.marginMedium
        anchors.bottomMargin: Sizing.marginMedium
        anchors.leftMargin: Sizing.marginSmall
        anchors.rightMargin: Sizing.marginSmall
        clip: true
        spacing: 2
        boundsBehavior: Flickable.StopAtBounds
        model: root.registry

        section.property: "section"
        section.criteria: ViewSection.FullString
        section.delegate: SettingsSectionHeader {
            required property string section
            width: listView.width - scrollBar.room
            sectionName: section
        }

        delegate: SettingsSidebarItem {
            id: delegateRoot

            required property string id
            required property string title
            required property string description
            required property string iconSource
            required property bool preview

            width: listView.width - scrollBar.room
            itemTitle: title
            itemDescription: description
            itemIconSource: iconSource
            itemPreview: preview
            selected: id === root.selectedPageId
            onClicked: root.pageSelected(id)
        }

        ScrollBar.vertical: TmControls.TmListScrollBar {
            id: scrollBar

            objectName: "sidebarScrollBar"
        }
    }
}
