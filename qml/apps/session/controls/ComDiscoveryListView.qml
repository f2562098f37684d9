pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// What a running discovery found on the interface: filter, tick and hand over items to become
// signals, or stop the discovery. The items and their selection live in the model.
Item {
    id: root

    required property var discoveryListModel
    required property string currentPluginType
    readonly property string headerLabel: currentPluginType === "Bluetooth LE" ? qsTr("Characteristics")
                                                                               : qsTr("Discovered Topics")

    signal stopDiscoveryRequested()
    signal commitSelectedRequested(var selectedItems)

    // The least height at which the buttons below the list are whole: the list of found items
    // gives up its rows first, down to its own least height.
    readonly property real minimumHeight: discoveryMainLayout.anchors.topMargin + discoveryMainLayout.implicitHeight
                                          - Math.max(0, discoveryListView.implicitHeight
                                                        - discoveryListView.Layout.minimumHeight)

    clip: true
    implicitHeight: discoveryMainLayout.implicitHeight

    // With no row left (the committed rows are gone, or nothing arrived yet) there is nothing that
    // "Select All" could stand for: it starts unticked for the rows that come next.
    Connections {
        target: root.discoveryListModel
        ignoreUnknownSignals: true
        function onItemCountChanged() {
            if (root.discoveryListModel.itemCount === 0)
                selectAllCheck.checked = false
        }
    }

    ColumnLayout {
        id: discoveryMainLayout

        anchors.fill: parent
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.topMargin: 4
        spacing: 6

        RowLayout {
            Layout.fillWidth: true

            Label {
                text: root.headerLabel
                font.pixelSize: 13
                font.bold: true
                color: TmUtils.Colors.textPrimary
                Layout.alignment: Qt.AlignVCenter
            }
            Item {
                Layout.fillWidth: true
            }
            Label {
                objectName: "foundCount"
                text: root.discoveryListModel ? qsTr("%1 found").arg(root.discoveryListModel.itemCount) : ""
                font.pixelSize: 11
                color: TmUtils.Colors.textTertiary
                Layout.alignment: Qt.AlignVCenter
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: TmUtils.Colors.surfaceVariant
        }

        TmControls.TmTextField {
            id: filterField

            objectName: "filterField"
            Layout.fillWidth: true
            placeholderText: qsTr("Filter…")
            text: root.discoveryListModel ? root.discoveryListModel.filterText : ""
            onTextEdited: {
                if (root.discoveryListModel)
                    root.discoveryListModel.filterText = text
            }
        }

        RowLayout {
            Layout.fillWidth: true

            TmControls.TmCheckBox {
                id: selectAllCheck

                objectName: "selectAllCheck"
                text: qsTr("Select All")
                onToggled: {
                    if (!root.discoveryListModel)
                        return
                    if (checked)
                        root.discoveryListModel.selectAll()
                    else
                        root.discoveryListModel.selectNone()
                }
            }
            Item {
                Layout.fillWidth: true
            }
        }

        ListView {
            id: discoveryListView

            property var outerHost: root

            objectName: "discoveryList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // One row where the window is short: the list scrolls, and the buttons below stay whole.
            Layout.minimumHeight: 30
            model: root.discoveryListModel
            clip: true
            ScrollBar.vertical: TmControls.TmListScrollBar {
                id: discoveryBar

                objectName: "discoveryScrollBar"
            }

            delegate: Item {
                id: delegateItem

                required property int index
                required property string key
                required property string label
                required property string preview
                required property bool selected
                required property bool retained
                readonly property var _lv: ListView.view

                width: _lv ? _lv.width - discoveryBar.room : 0
                height: 30

                RowLayout {
                    anchors.fill: parent
                    spacing: 6

                    TmControls.TmCheckBox {
                        objectName: "itemCheck_" + delegateItem.key
                        checked: delegateItem.selected
                        onToggled: {
                            if (delegateItem._lv)
                                delegateItem._lv.outerHost.discoveryListModel.setSelected(delegateItem.index, checked)
                        }
                    }
                    Label {
                        text: delegateItem.label
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: TmUtils.Colors.textPrimary
                        elide: Text.ElideRight
                        Layout.preferredWidth: delegateItem.width / 2
                        Layout.alignment: Qt.AlignVCenter
                    }
                    Label {
                        text: delegateItem.preview
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: TmUtils.Colors.textTertiary
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                    }
                    Rectangle {
                        visible: delegateItem.retained
                        Layout.alignment: Qt.AlignVCenter
                        Layout.rightMargin: 6
                        implicitWidth: retainedLabel.implicitWidth + 10
                        implicitHeight: retainedLabel.implicitHeight + 4
                        radius: height / 2
                        color: "transparent"
                        border.width: 1
                        border.color: TmUtils.Colors.warning

                        Label {
                            id: retainedLabel
                            anchors.centerIn: parent
                            text: qsTr("retained")
                            color: TmUtils.Colors.warning
                            font.pixelSize: 10
                        }
                        HoverHandler {
                            id: retainedHover
                        }
                        ToolTip.visible: retainedHover.hovered
                        ToolTip.delay: 400
                        ToolTip.text: qsTr("Stored by the broker and sent on subscribe. It may be old, and is shown but not recorded until a live value arrives.")
                    }
                }
            }
        }

        Label {
            objectName: "listeningNote"
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: qsTr("Listening for messages…")
            font.pixelSize: 13
            color: TmUtils.Colors.textSecondary
            horizontalAlignment: Text.AlignHCenter
            visible: root.discoveryListModel !== null && root.discoveryListModel !== undefined
                     && root.discoveryListModel.itemCount === 0
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 6

            TmControls.TmButton {
                objectName: "addSelectedButton"
                Layout.fillWidth: true
                useCustomColors: true
                customBackground: TmUtils.Colors.accent
                customForeground: TmUtils.Colors.accentText
                text: root.discoveryListModel ? qsTr("Add Selected (%1)").arg(root.discoveryListModel.selectedCount)
                                              : qsTr("Add Selected")
                enabled: !!root.discoveryListModel && root.discoveryListModel.selectedCount > 0
                onClicked: root.commitSelectedRequested(root.discoveryListModel.selectedItems())
            }
            TmControls.TmButton {
                objectName: "stopDiscoveryButton"
                text: qsTr("Stop")
                Layout.fillWidth: true
                onClicked: root.stopDiscoveryRequested()
            }
        }
    }
}
