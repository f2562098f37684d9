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

    // The tabs are the bar's own items, all of them children of its list from the start; the list
    // places only those within its view and cache, and any other stays where it was made, drawn
    // over the first tab. A cache wider than any row of tabs has every tab placed.
    Binding {
        target: control.contentItem
        property: "cacheBuffer"
        value: 100000
    }

    // The current tab is brought wholly into view whenever it, the tabs or the bar change, and the
    // list is left where the wheel or a drag puts it otherwise. The list's own following of the
    // current tab would keep it a margin short of the edge, and fights the bringing into view.
    Binding {
        target: control.contentItem
        property: "highlightRangeMode"
        value: ListView.NoHighlightRange
    }

    // Measured on the tab itself: the list's own positioning goes by its estimate of where the
    // tabs lie, which lags behind tabs that changed their width.
    function revealCurrentTab() {
        const view = control.contentItem
        const tab = control.currentItem
        if (!view || !tab || view.width <= 0)
            return
        if (tab.x < view.contentX)
            view.contentX = tab.x
        else if (tab.x + tab.width > view.contentX + view.width)
            view.contentX = Math.min(tab.x, tab.x + tab.width - view.width)
    }

    onCurrentIndexChanged: Qt.callLater(revealCurrentTab)
    onCountChanged: Qt.callLater(revealCurrentTab)
    onWidthChanged: Qt.callLater(revealCurrentTab)

    Connections {
        target: control.contentItem
        ignoreUnknownSignals: true

        function onContentWidthChanged() {
            Qt.callLater(control.revealCurrentTab)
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
        }
    }

    Component.onCompleted: {
        if (contentItem)
            wheelComponent.createObject(control, { "parent": contentItem })
    }
}
