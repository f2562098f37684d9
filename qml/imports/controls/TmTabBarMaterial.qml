import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils

TabBar {
    id: control

    Material.theme: Material.Dark
    Material.primary: TmUtils.Colors.primary
    Material.accent: TmUtils.Colors.accent
    Material.foreground: TmUtils.Colors.textPrimary
    Material.background: TmUtils.Colors.surfaceContainer

    // Where the user put the strip's start, in tabs: the index of the tab at the start and the part of
    // it scrolled past; -1 while the strip follows the current tab. A change of the bar's or the tabs'
    // width keeps that start, as it keeps the current tab in view otherwise: the layout that follows a
    // resize comes a frame or two later and would undo a press made meanwhile.
    property real _placedStart: -1

    // The tabs are the bar's own items, all of them children of its list from the start; the list
    // places only those within its view and cache, and any other stays where it was made, drawn
    // over the first tab. A cache wider than any row of tabs has every tab placed.
    Binding {
        target: control.contentItem
        property: "cacheBuffer"
        value: 100000
    }

    // The current tab is brought wholly into view whenever it or the tabs change, and the list is left
    // where the arrows, the wheel or a drag put it otherwise. The list's own following of the current
    // tab would keep it a margin short of the edge, and fights the bringing into view.
    Binding {
        target: control.contentItem
        property: "highlightRangeMode"
        value: ListView.NoHighlightRange
    }

    // Nor does the list snap to a tab on its own: it would do so after every layout, a margin short of
    // the tab, and slide the strip away from where it was put while the bar changes its width.
    Binding {
        target: control.contentItem
        property: "snapMode"
        value: ListView.NoSnap
    }

    // Moves the strip's start to contentX, within its bounds, as the user asked (the arrows); it stays
    // there as the bar or its tabs change their width.
    function placeStrip(contentX) {
        const view = control.contentItem
        if (!view)
            return
        const last = view.originX + view.contentWidth - view.width
        view.contentX = Math.max(view.originX, Math.min(last, contentX))
        _keepStripWhereUserPut()
    }

    function _keepStripWhereUserPut() {
        const view = control.contentItem
        view.forceLayout()
        for (let i = control.count - 1; i >= 0; --i) {
            const tab = control.itemAt(i)
            if (tab && tab.x <= view.contentX + 0.5) {
                _placedStart = i + Math.max(0, Math.min(1, (view.contentX - tab.x) / (tab.width + control.spacing)))
                return
            }
        }
        _placedStart = -1
    }

    // Brings the current tab wholly into view, also where the user had put the strip elsewhere.
    function revealCurrentTab() {
        _placedStart = -1
        _fitStrip()
    }

    // Measured on the tabs themselves, laid out first: the list's own positioning goes by its estimate
    // of where the tabs lie, and it places tabs that changed their width only at the next frame.
    function _fitStrip() {
        const view = control.contentItem
        if (!view || view.width <= 0)
            return
        view.forceLayout()
        if (_placedStart >= 0) {
            const index = Math.min(Math.floor(_placedStart), control.count - 1)
            const start = control.itemAt(index)
            if (start) {
                const last = view.originX + view.contentWidth - view.width
                const x = start.x + (_placedStart - index) * (start.width + control.spacing)
                view.contentX = Math.max(view.originX, Math.min(last, x))
            }
            return
        }
        const tab = control.currentItem
        if (!tab)
            return
        if (tab.x < view.contentX)
            view.contentX = tab.x
        else if (tab.x + tab.width > view.contentX + view.width)
            view.contentX = Math.min(tab.x, tab.x + tab.width - view.width)
    }

    function _followCurrentTab() {
        _placedStart = -1
        Qt.callLater(_fitStrip)
    }

    onCurrentIndexChanged: _followCurrentTab()
    onCountChanged: _followCurrentTab()
    onWidthChanged: Qt.callLater(_fitStrip)

    Connections {
        target: control.contentItem
        ignoreUnknownSignals: true

        function onContentWidthChanged() {
            Qt.callLater(control._fitStrip)
        }
        // A drag or a flick that has come to rest.
        function onMovementEnded() {
            control._keepStripWhereUserPut()
        }
    }

    // Tabs that do not fit slide sideways under the wheel. The handler sits on the list itself. It
    // is made here rather than declared among the bar's content, which would keep it listed there
    // after the list it moved to had taken it along at its end.
    Component {
        id: wheelComponent

        SidewaysWheel {
            objectName: "tabWheel"
            view: control.contentItem
            onMoved: control._keepStripWhereUserPut()
        }
    }

    Component.onCompleted: {
        if (contentItem)
            wheelComponent.createObject(control, { "parent": contentItem })
    }
}
