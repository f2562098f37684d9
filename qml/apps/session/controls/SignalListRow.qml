pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.session

// One row of the signal list editor: the signal's name and unit, the highlight of the selected
// row, and the preview card shown to its left while the pointer rests on it. A left click selects
// the row, a right click opens the editor's context menu; the row reaches the editor only through
// its list's selectedIndex, outerHost and contextMenu.
Item {
    id: delegateItem

    required property int index
    required property string signalname
    required property string description
    required property string unit
    required property string datatype
    required property real minvalue
    required property real maxvalue
    readonly property var _lv: ListView.view
    // The preview card is made when the pointer first rests on the row: a list of thousands of
    // signals makes all its visible rows at once, and a card each would double what a row costs.
    property SignalPreviewPopup _previewCard: null

    function _preview() {
        if (!_previewCard)
            _previewCard = previewCardComponent.createObject(delegateItem)
        return _previewCard
    }

    // The list's scroll bar takes its own strip at the right, so the unit is never under it.
    width: _lv ? _lv.width - _lv.scrollBarSpace : 0
    height: 30

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: delegateItem._lv && delegateItem.index === delegateItem._lv.selectedIndex
               ? Qt.rgba(TmUtils.Colors.accent.r, TmUtils.Colors.accent.g, TmUtils.Colors.accent.b, 0.15)
               : "transparent"
    }

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 6
        anchors.rightMargin: 4
        spacing: 6

        TmControls.ColoredImage {
            source: TmUtils.Icons.signal
            color: TmUtils.Colors.accent
            fillMode: Image.PreserveAspectFit
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            Layout.alignment: Qt.AlignVCenter
        }
        Label {
            objectName: "signalName"
            text: TmUtils.NameFormat.line(delegateItem.signalname)
            textFormat: Text.PlainText
            font.pixelSize: 13
            elide: Text.ElideRight
            color: TmUtils.Colors.textPrimary
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
        Label {
            objectName: "signalUnit"
            text: delegateItem.unit
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: TmUtils.Colors.textTertiary
            visible: delegateItem.unit !== ""
            Layout.alignment: Qt.AlignVCenter
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        cursorShape: Qt.PointingHandCursor
        hoverEnabled: true
        onContainsMouseChanged: {
            if (containsMouse)
                delegateItem._preview().open()
            else if (delegateItem._previewCard)
                delegateItem._previewCard.close()
        }
        onClicked: (mouse) => {
            if (!delegateItem._lv)
                return
            const host = delegateItem._lv.outerHost
            if (mouse.button === Qt.LeftButton) {
                host.selectAt(delegateItem.index)
            } else {
                host._contextMenuIndex = delegateItem.index
                delegateItem._lv.contextMenu.popup()
            }
        }
    }

    Component {
        id: previewCardComponent

        SignalPreviewPopup {
            objectName: "signalPreviewCard"
            x: -width - 8
            y: (delegateItem.height - height) / 2
            signalName: delegateItem.signalname
            description: delegateItem.description
            unit: delegateItem.unit
            dataType: delegateItem.datatype
            minValue: delegateItem.minvalue
            maxValue: delegateItem.maxvalue
        }
    }
}
