import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The live interfaces with their signals, one collapsible group each, searchable by name. A signal
// dragged out of the list is only reported; the dashboard view carries the drag.
Item {
    id: root

    property alias model: interfaceRepeater.model

    signal dragStarted(var dsignal, string interfaceName, int rowIndex, real windowX, real windowY)
    signal dragMoved(real windowX, real windowY)
    signal dragEnded()

    readonly property bool _searching: searchField.text.length > 0
    property var _collapsed: ({})
    property var _searchCollapsed: ({})

    implicitWidth: TmUtils.Constants.leftPanelWidth

    function _isExpanded(groupName) {
        if (_searching)
            return _searchCollapsed[groupName] !== true
        return _collapsed[groupName] !== true
    }

    function _toggleGroup(groupName) {
        const copy = Object.assign({}, _searching ? _searchCollapsed : _collapsed)
        copy[groupName] = copy[groupName] !== true
        if (_searching)
            _searchCollapsed = copy
        else
            _collapsed = copy
    }

    // Rows of one interface: all its signals when its name matches the search, else those whose
    // names match; sorted by plain character codes.
    function _rowsFor(interfaceName, signalList, searchText) {
        const query = searchText.toLowerCase()
        const groupMatches = query.length === 0 || String(interfaceName).toLowerCase().indexOf(query) >= 0
        const rows = []
        const list = signalList || []
        for (let i = 0; i < list.length; ++i) {
            const ds = list[i]
            const name = ds && ds.name !== undefined && ds.name !== null ? String(ds.name) : ""
            if (groupMatches || name.toLowerCase().indexOf(query) >= 0)
                rows.push({ index: i, ds: ds, name: name })
        }
        rows.sort((a, b) => a.name === b.name ? 0 : (a.name < b.name ? -1 : 1))
        return rows
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginSmall
        spacing: TmUtils.Sizing.spacingSmall

        TmControls.SignalSearchField {
            id: searchField

            objectName: "searchField"
            Layout.fillWidth: true
            visible: interfaceRepeater.count > 0
            onTextChanged: root._searchCollapsed = ({})
        }

        TmControls.SignalGroupStack {
            id: groupFlick

            objectName: "groupFlick"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Repeater {
                id: interfaceRepeater

                objectName: "interfaceRepeater"

                delegate: TmControls.SignalGroupSection {
                    id: groupSection

                    required property string interfacename
                    required property var datasignals
                    readonly property var rows: root._rowsFor(interfacename, datasignals, searchField.text)

                    objectName: "group_" + interfacename
                    visible: rows.length > 0
                    title: interfacename
                    expanded: root._isExpanded(interfacename)
                    onToggleRequested: root._toggleGroup(interfacename)
                    model: rows
                    scrollView: groupFlick

                    delegate: TmControls.SignalRow {
                        required property var modelData

                        objectName: "signalRow_" + modelData.name
                        width: ListView.view ? ListView.view.width : 0
                        label: modelData.name
                        unit: modelData.ds && modelData.ds.unit !== undefined && modelData.ds.unit !== null
                              ? modelData.ds.unit : ""
                        payload: modelData.ds
                        onDragStarted: (x, y) => root.dragStarted(modelData.ds, groupSection.interfacename,
                                                                  modelData.index, x, y)
                        onDragMoved: (x, y) => root.dragMoved(x, y)
                        onDragEnded: root.dragEnded()
                    }
                }
            }
        }
    }

    ColumnLayout {
        objectName: "emptyNotice"
        anchors.centerIn: parent
        width: root.width * 0.8
        spacing: 16
        visible: interfaceRepeater.count === 0

        TmControls.ColoredImage {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
            source: TmUtils.Icons.questionExchange
            color: TmUtils.Colors.textSecondary
            fillMode: Image.PreserveAspectFit
        }

        // Both texts wrap within the panel: a narrow panel would cut a line that keeps its length.
        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            text: qsTr("No Active Connections")
            color: TmUtils.Colors.textPrimary
            font.pixelSize: 18
            font.family: TmUtils.Fonts.primary
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        Text {
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: true
            text: qsTr("Navigate to Sessions page to create and manage connections")
            color: TmUtils.Colors.textSecondary
            font.pixelSize: 14
            font.family: TmUtils.Fonts.primary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
