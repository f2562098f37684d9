import QtQuick
import QtQuick.Controls

// The body of a dialog, scrolling up and down where the window leaves the dialog too little room.
// It never scrolls sideways: its one item takes the width beside the scroll bar (`width: parent.width`),
// so that no control of the body lies under the bar.
ScrollView {
    id: body

    // Whether the bar shows, settled after each change of the content's height: the content's width
    // changes its height (wrapped text), which decides the bar, and a binding would loop.
    property bool _barShown: false

    function _placeBar() {
        _barShown = contentHeight > availableHeight
    }

    clip: true
    contentWidth: availableWidth - (_barShown ? ScrollBar.vertical.width : 0)
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical.policy: _barShown ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    onContentHeightChanged: Qt.callLater(_placeBar)
    onAvailableHeightChanged: Qt.callLater(_placeBar)
}
