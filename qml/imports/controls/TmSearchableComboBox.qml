import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils

// A drop-down for one name out of a long list, with a filter field above the list. It shows
// `selectedText` as its user gives it and reports each choice through picked(text).
ComboBox {
    id: control

    property var imodel: []
    property string selectedText: ""
    property string placeholderText: qsTr("Select\u2026")
    property int maxPopupListHeight: 320

    readonly property var _filteredNames: {
        const needle = searchField.text.trim().toLowerCase()
        const source = control.imodel ?? []
        if (needle.length === 0)
            return source
        return source.filter(name => String(name).toLowerCase().includes(needle))
    }

    signal picked(string text)

    // The base type keeps its highlighted row when filtering shortens the list, so it can point past
    // the last row: such a row counts as no highlight.
    readonly property int _highlightedRow: highlightedIndex < _filteredNames.length ? highlightedIndex : -1

    function _stepHighlight(forward) {
        while (highlightedIndex >= _filteredNames.length && highlightedIndex > 0)
            decrementCurrentIndex()
        if (forward)
            incrementCurrentIndex()
        else
            decrementCurrentIndex()
    }

    // A handler of picked() may remove the row that holds this box, and the ids go with it at once:
    // the popup is taken before the signal.
    function _pick(index) {
        const popup = control.popup
        if (index >= 0 && index < _filteredNames.length)
            control.picked(_filteredNames[index])
        popup.close()
    }

    Material.theme: Material.Dark
    Material.primary: TmUtils.Colors.primary
    Material.accent: TmUtils.Colors.accent
    Material.foreground: TmUtils.Colors.textPrimary
    Material.background: TmUtils.Colors.background

    implicitWidth: 160
    implicitHeight: 42
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    font.pixelSize: 14

    model: _filteredNames
    currentIndex: _filteredNames.indexOf(selectedText)
    displayText: selectedText.length > 0 ? TmUtils.NameFormat.line(selectedText) : placeholderText

    onActivated: index => _pick(index)

    delegate: ItemDelegate {
        id: delegate

        required property string modelData
        required property int index

        width: ListView.view ? ListView.view.rowWidth : control.width
        highlighted: control.highlightedIndex === index

        contentItem: Text {
            text: TmUtils.NameFormat.line(delegate.modelData)
            textFormat: Text.PlainText
            color: TmUtils.Colors.textPrimary
            font: control.font
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }

        background: Rectangle {
            color: delegate.highlighted ? TmUtils.Colors.selected
                                        : delegate.hovered ? TmUtils.Colors.hover : TmUtils.Colors.surfaceVariant
        }
    }

    popup: Popup {
        y: control.height
        width: control.width
        padding: 1

        background: Rectangle {
            color: TmUtils.Colors.surfaceVariant
            border.color: TmUtils.Colors.outline
            radius: TmUtils.Sizing.radiusSmall
        }

        onOpened: searchField.forceActiveFocus()
        onClosed: searchField.clear()

        contentItem: ColumnLayout {
            spacing: 0

            TextField {
                id: searchField

                objectName: "searchField"
                Layout.fillWidth: true
                leftPadding: 10
                rightPadding: 10
                font: control.font
                placeholderText: qsTr("Filter")
                selectByMouse: true

                Keys.onDownPressed: control._stepHighlight(true)
                Keys.onUpPressed: control._stepHighlight(false)
                Keys.onReturnPressed: control._pick(control._highlightedRow >= 0 ? control._highlightedRow : 0)
                Keys.onEnterPressed: control._pick(control._highlightedRow >= 0 ? control._highlightedRow : 0)
                Keys.onEscapePressed: control.popup.close()
            }

            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                Layout.topMargin: 2
                Layout.bottomMargin: 4
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                color: TmUtils.Colors.textTertiary
                text: {
                    const total = control.imodel ? control.imodel.length : 0
                    if (control._filteredNames.length === 0)
                        return qsTr("No matches")
                    if (searchField.text.trim().length > 0)
                        return qsTr("%1 of %2").arg(control._filteredNames.length).arg(total)
                    return control._filteredNames.length === 1 ? qsTr("1 item")
                                                                : qsTr("%1 items").arg(control._filteredNames.length)
                }
            }

            ListView {
                id: list

                // The rows leave room for the bar, which would stand over their names.
                readonly property real rowWidth: width - listBar.room

                objectName: "pickList"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(list.contentHeight, control.maxPopupListHeight)
                clip: true
                model: control.popup.visible ? control.delegateModel : null
                currentIndex: control.highlightedIndex
                highlightMoveDuration: 0
                boundsBehavior: Flickable.StopAtBounds

                ScrollBar.vertical: TmListScrollBar {
                    id: listBar

                    objectName: "pickScrollBar"
                }
            }
        }
    }
}
