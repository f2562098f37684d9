import QtQuick
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// Two arrows beside a tab bar, shown only while its tabs do not all fit: they tell that the bar
// holds more tabs than it shows, and each brings the next tab cut off on its side wholly into
// view. An arrow with nothing more on its side is dimmed and does nothing.
RowLayout {
    id: root

    // Its tabs are counted and reached through count and itemAt(), and its strip moved by placeStrip(),
    // which keeps it where the arrows put it as the bar changes its width.
    required property TmControls.TmTabBarMaterial bar
    readonly property Flickable _view: bar ? bar.contentItem : null
    // Half a pixel either way: tabs that fill the bar exactly add up to its width only roughly.
    readonly property bool overflows: _view !== null && _view.contentWidth > _view.width + 0.5
    readonly property bool canGoBack: overflows && _view.contentX > _view.originX + 0.5
    readonly property bool canGoForward: overflows
                                         && _view.contentX + _view.width < _view.originX + _view.contentWidth - 0.5

    // The tabs are measured themselves, laid out first: the list's own estimate lags behind tabs whose
    // width changed, and it places them only at the next frame.
    function goBack() {
        _view.forceLayout()
        for (let i = bar.count - 1; i >= 0; --i) {
            const tab = bar.itemAt(i)
            if (tab && tab.x < _view.contentX - 0.5) {
                bar.placeStrip(tab.x)
                return
            }
        }
    }

    function goForward() {
        _view.forceLayout()
        const right = _view.contentX + _view.width
        for (let i = 0; i < bar.count; ++i) {
            const tab = bar.itemAt(i)
            if (tab && tab.x + tab.width > right + 0.5) {
                bar.placeStrip(tab.x + tab.width - _view.width)
                return
            }
        }
    }

    visible: overflows
    spacing: 0

    TmControls.TmIconButton {
        objectName: "tabsBackArrow"
        enabled: root.canGoBack
        opacity: enabled ? 0.7 : 0.25
        iconSource: TmUtils.Icons.chevronLeft
        iconHoverColor: TmUtils.Colors.accent
        variant: TmControls.TmIconButton.Variant.Flat
        size: TmControls.TmIconButton.Size.Small
        onClicked: root.goBack()
    }

    TmControls.TmIconButton {
        objectName: "tabsForwardArrow"
        enabled: root.canGoForward
        opacity: enabled ? 0.7 : 0.25
        iconSource: TmUtils.Icons.chevronRight
        iconHoverColor: TmUtils.Colors.accent
        variant: TmControls.TmIconButton.Variant.Flat
        size: TmControls.TmIconButton.Size.Small
        onClicked: root.goForward()
    }
}
