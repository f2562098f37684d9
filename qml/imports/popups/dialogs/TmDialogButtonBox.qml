import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The button row of a dialog: the Material button box without its own band, so the buttons stand
// on the dialog's rounded panel. Its buttons show their text in the dialog's accent. Where the
// dialog is too narrow for them side by side (a small window), they wrap onto a second row.
DialogButtonBox {
    id: root

    // The width of the buttons side by side.
    function _rowWidth() {
        let row = 0
        for (let i = 0; i < count; ++i) {
            const button = itemAt(i)
            if (button)
                row += button.implicitWidth + (row > 0 ? spacing : 0)
        }
        return row
    }
    readonly property real _row: _rowWidth()
    // The width the buttons wrap in, none while they fit side by side. It is settled after each
    // change: the box's width can follow its own content's (a dialog without a width of its own),
    // and a binding would loop.
    property real _wrapWidth: 0

    function _placeButtons() {
        const room = width - leftPadding - rightPadding
        _wrapWidth = width > 0 && _row > room ? room : 0
    }

    on_RowChanged: Qt.callLater(_placeButtons)
    onWidthChanged: Qt.callLater(_placeButtons)

    // Vertically centred, so that the box keeps each button's own height on every row.
    alignment: Qt.AlignRight | Qt.AlignVCenter
    contentWidth: _wrapWidth > 0 ? _wrapWidth : _row
    contentHeight: buttonFlow.implicitHeight

    background: Item {
        implicitHeight: root.Material.dialogButtonBoxHeight
    }

    contentItem: Flow {
        id: buttonFlow

        spacing: root.spacing

        Repeater {
            model: root.contentModel
        }
    }
}
