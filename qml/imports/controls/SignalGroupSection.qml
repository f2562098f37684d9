import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// One collapsible group of a signal list. It asks its column for the full height of its content
// and, when the column is short of room, yields down to a small minimum below which its list scrolls.
// In a column that scrolls as a whole (`scrollView`, a SignalGroupStack) it stands at its full height.
ColumnLayout {
    id: root

    property string title: ""
    property bool headerVisible: true
    property bool expanded: true
    property bool separatorVisible: true
    property real minimumContentHeight: 28
    property alias model: contentList.model
    property alias delegate: contentList.delegate
    property alias contentHeight: contentList.contentHeight
    property alias listView: contentList
    // The view that scrolls the column this section stands in, null when the column does not scroll.
    property Flickable scrollView: null

    readonly property int _visibleSlots: (headerVisible ? 1 : 0) + (expanded ? 1 : 0) + (separatorVisible ? 1 : 0)
    readonly property real _chromeHeight: (headerVisible ? header.implicitHeight : 0) + (separatorVisible ? 1 : 0)
                                          + Math.max(0, _visibleSlots - 1) * spacing

    signal toggleRequested()

    spacing: 6
    Layout.fillWidth: true
    Layout.fillHeight: expanded
    Layout.minimumHeight: expanded ? _chromeHeight + Math.min(contentList.contentHeight, minimumContentHeight)
                                   : _chromeHeight
    Layout.maximumHeight: expanded ? _chromeHeight + contentList.contentHeight : _chromeHeight
    Layout.preferredHeight: Layout.maximumHeight

    TmControls.CollapsibleSectionHeader {
        id: header
        visible: root.headerVisible
        title: root.title
        expanded: root.expanded
        onToggleRequested: root.toggleRequested()
    }

    ListView {
        id: contentList

        visible: root.expanded
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.leftMargin: root.headerVisible ? TmUtils.Sizing.marginSmall : 0
        clip: true
        spacing: 0
        // Rows are made only as they come into view: a group below its panel's view would make its
        // first rows ahead of it, and Qt 6.4's list keeps waiting for such a row when the group's
        // signals go meanwhile (another active session), and warns when it gives it up later.
        cacheBuffer: 0
        boundsBehavior: Flickable.StopAtBounds
        boundsMovement: Flickable.StopAtBounds
        // At its full height in a scrolling column the list has nothing to scroll, and leaves the
        // wheel to the column.
        interactive: root.scrollView === null

        // It makes rows only for the part the scrolling column shows: negative display margins take
        // what lies above and below that view out of its reach. Made whole, a list of thousands of
        // signals held the window for as long as that took, whenever the list came or the search
        // changed. The section's column stands at the top of the view's content.
        readonly property real _top: root.y + y
        displayMarginBeginning: root.scrollView ? -Math.max(0, Math.min(height, root.scrollView.contentY - _top)) : 0
        displayMarginEnd: root.scrollView ? -Math.max(0, Math.min(height, _top + height - root.scrollView.contentY
                                                                                      - root.scrollView.height))
                                          : 0

        // Only a list that scrolls itself keeps its bar on. One at its full height in a scrolling
        // panel is taller than its room for a moment while the panel lays out, and the bar would
        // stand over its units for the seconds it takes to fade.
        ScrollBar.vertical: TmControls.TmListScrollBar {
            needed: contentList.interactive && contentList.contentHeight > contentList.height
        }
    }

    Rectangle {
        visible: root.separatorVisible
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: TmUtils.Colors.divider
    }
}
