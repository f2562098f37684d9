import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The signals of the open recording, grouped by interface, with a search field and collapsible
// groups. A click asks to plot a signal; a drag is reported in scene coordinates.
Item {
    id: root

    required property var state

    signal signalToggled(string name, bool checked)
    signal signalDragStarted(string name, real sceneX, real sceneY)
    signal signalDragMoved(real sceneX, real sceneY)
    signal signalDragEnded()

    property var _collapsed: ({})
    property var _searchCollapsed: ({})
    readonly property bool _searching: searchField.text !== ""
    readonly property var _sortedNames: {
        const names = (state && state.signalNames) ? state.signalNames.slice() : []
        const st = state
        names.sort(function (a, b) {
            const ia = st.interfaceOf(a)
            const ib = st.interfaceOf(b)
            if (ia !== ib)
                return ia < ib ? -1 : 1
            const da = st.displayName(a)
            const db = st.displayName(b)
            if (da === db)
                return 0
            return da < db ? -1 : 1
        })
        return names
    }
    readonly property var _filteredNames: {
        const needle = searchField.text.toLowerCase()
        if (needle === "")
            return _sortedNames
        return _sortedNames.filter(name => name.toLowerCase().indexOf(needle) >= 0)
    }
    readonly property var _groups: {
        const groups = []
        let current = null
        for (let i = 0; i < _filteredNames.length; ++i) {
            const name = _filteredNames[i]
            const iface = state.interfaceOf(name)
            if (current === null || current.name !== iface) {
                current = { name: iface, names: [] }
                groups.push(current)
            }
            current.names.push(name)
        }
        return groups
    }


    function _isExpanded(groupName) {
        const map = _searching ? _searchCollapsed : _collapsed
        return map[groupName] !== true
    }

    function _toggleGroup(groupName) {
        const map = _searching ? _searchCollapsed : _collapsed
        const copy = Object.assign({}, map)
        copy[groupName] = map[groupName] !== true
        if (_searching)
            _searchCollapsed = copy
        else
            _collapsed = copy
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: TmUtils.Sizing.spacingSmall

        TmControls.SignalSearchField {
            id: searchField

            objectName: "searchField"
            Layout.fillWidth: true
            enabled: root.state.signalNames.length > 0
            onTextChanged: root._searchCollapsed = ({})
        }

        // Every group at its full height; the list scrolls through them as a whole.
        TmControls.SignalGroupStack {
            id: groupStack

            objectName: "groupStack"
            Layout.fillWidth: true
            Layout.fillHeight: true

            // The sections are made anew only while the list shows (ShownRepeater).
            TmControls.ShownRepeater {
                rows: root._groups

                TmControls.SignalGroupSection {
                    id: section

                    required property var modelData
                    readonly property string groupName: modelData.name

                    objectName: "group_" + groupName
                    Layout.fillWidth: true
                    title: groupName
                    headerVisible: groupName !== ""
                    expanded: root._isExpanded(groupName)
                    onToggleRequested: root._toggleGroup(groupName)
                    model: modelData.names
                    scrollView: groupStack
                    delegate: TmControls.SignalRow {
                        id: row

                        required property var modelData
                        readonly property string name: modelData
                        readonly property int paneIndex: root.state.paneOf(name)
                        readonly property bool plotted: paneIndex >= 0

                        objectName: "row_" + name
                        width: ListView.view ? ListView.view.width : implicitWidth
                        label: root.state.displayName(name)
                        unit: root.state.unitOf(name)
                        chipVisible: true
                        chipFilled: plotted
                        chipColor: root.state.colorFor(name)
                        emphasized: plotted
                        onClicked: {
                            if (!plotted)
                                root.signalToggled(name, true)
                        }
                        onDragStarted: (x, y) => root.signalDragStarted(name, x, y)
                        onDragMoved: (x, y) => root.signalDragMoved(x, y)
                        onDragEnded: root.signalDragEnded()
                    }
                }
            }
        }
    }

    Label {
        objectName: "emptyText"
        anchors.centerIn: parent
        width: parent.width * 0.9
        text: qsTr("Open a recording to list its signals.")
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        color: TmUtils.Colors.textTertiary
        font.pixelSize: TmUtils.Sizing.fontSizeSmall
        visible: root.state.signalNames.length === 0
    }

    Label {
        objectName: "noMatchText"
        anchors.centerIn: parent
        text: qsTr("No signal matches.")
        color: TmUtils.Colors.textTertiary
        font.pixelSize: TmUtils.Sizing.fontSizeSmall
        visible: root.state.signalNames.length > 0 && root._filteredNames.length === 0
    }
}
