import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The row above an interface's configuration: the add form (type and name) and one tab per
// interface of the session, the current one with its remove cross.
RowLayout {
    id: root

    property alias tabBar: comInterfacesTabs
    required property var comInterfaceNames
    required property var comInterfacesModel
    property bool addMode: false
    // A type must be chosen and the name must hold more than blanks.
    readonly property bool canAccept: comInterfaceComboBox.currentIndex >= 0
                                      && addComInterfaceTextField.text.trim() !== ""

    signal addInterfaceRequested(string pluginType, string instanceName)
    signal removeInterfaceRequested(string instanceName)

    function _accept() {
        if (!canAccept)
            return
        addInterfaceRequested(comInterfaceComboBox.currentText, addComInterfaceTextField.text)
        comInterfaceComboBox.currentIndex = -1
        addMode = false
    }

    function _cancel() {
        comInterfaceComboBox.currentIndex = -1
        addMode = false
    }

    // The type list can arrive after the box was made, and a box given a list picks its first
    // entry: every opening starts from "Select COM type..." whatever the box did meanwhile.
    function _open() {
        comInterfaceComboBox.currentIndex = -1
        addMode = true
    }

    spacing: 2

    TmControls.TmIconButton {
        id: addBtn

        objectName: "addInterfaceButton"
        visible: !root.addMode
        Layout.alignment: Qt.AlignLeft
        opacity: 0.7
        iconSource: TmUtils.Icons.plus
        iconHoverColor: TmUtils.Colors.accent
        variant: TmControls.TmIconButton.Variant.Flat
        size: TmControls.TmIconButton.Size.Small
        onClicked: root._open()
    }

    TmControls.TmComboBox {
        id: comInterfaceComboBox

        objectName: "interfaceTypeBox"
        visible: root.addMode
        Layout.preferredWidth: 180
        model: root.comInterfaceNames
        currentIndex: -1
        displayText: currentIndex === -1 ? "Select COM type..." : currentText
        onCountChanged: {
            if (!root.addMode)
                currentIndex = -1
        }
        // Escape on an open list only closes the list.
        Keys.onEscapePressed: (event) => {
            if (popup.visible)
                event.accepted = false
            else
                root._cancel()
        }
    }

    TmControls.TmTextField {
        id: addComInterfaceTextField

        objectName: "interfaceNameField"
        visible: root.addMode
        Layout.preferredWidth: 160
        text: comInterfaceComboBox.currentText
        placeholderText: qsTr("Name")
        // The proposed name is selected as the field takes the focus, so that typing replaces it
        // instead of running on from it. Later, as the click that gave the focus places the cursor.
        onActiveFocusChanged: {
            if (activeFocus)
                Qt.callLater(selectAll)
        }
        // Return accepts the name as the check button does, Escape drops the row as its cross does.
        Keys.onReturnPressed: root._accept()
        Keys.onEnterPressed: root._accept()
        Keys.onEscapePressed: root._cancel()
    }

    TmControls.TmIconButton {
        id: accentBtn

        objectName: "acceptInterfaceButton"
        visible: root.addMode
        enabled: root.canAccept
        opacity: enabled ? 0.7 : 0.3
        iconSource: TmUtils.Icons.check
        iconHoverColor: TmUtils.Colors.accent
        variant: TmControls.TmIconButton.Variant.Flat
        size: TmControls.TmIconButton.Size.Small
        onClicked: root._accept()
    }

    TmControls.TmIconButton {
        id: cancelBtn

        objectName: "cancelInterfaceButton"
        visible: root.addMode
        opacity: 0.7
        iconSource: TmUtils.Icons.close
        iconHoverColor: TmUtils.Colors.error
        variant: TmControls.TmIconButton.Variant.Flat
        size: TmControls.TmIconButton.Size.Small
        onClicked: root._cancel()
    }

    TmControls.TmH6 {
        objectName: "addInterfaceHeading"
        visible: !root.addMode && (!root.comInterfacesModel || root.comInterfacesModel.count === 0)
        text: qsTr("Add Com Interface")

        // The heading reads as the button's caption, and answers a click as the button does.
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root._open()
        }
    }

    // The tabs take their width from the bar; the holder keeps the bar's own content width out of
    // the row's layout, so the two never size each other. Tabs beyond its width are cut off at its
    // edges, never drawn over the buttons beside it; the bar scrolls the current tab into view, and
    // the arrows after it show that there are more tabs and bring each into view.
    Item {
        objectName: "interfaceTabsHolder"
        clip: true
        Layout.leftMargin: 24
        Layout.fillWidth: true
        Layout.preferredHeight: comInterfacesTabs.implicitHeight

        TmControls.TmTabBarMaterial {
            id: comInterfacesTabs

            objectName: "interfaceTabs"
            width: parent.width
            height: parent.height

            Repeater {
                model: root.comInterfacesModel

                TmControls.TmRemovableTabButton {
                    required property string instanceName
                    required property string pluginType
                    required property int index

                    objectName: "interfaceTab_" + instanceName
                    text: instanceName
                    // Five tabs and the gaps between them fill the bar.
                    width: Math.max(100, (comInterfacesTabs.width - 4 * comInterfacesTabs.spacing) / 5)
                    showRemoveButton: comInterfacesTabs.currentItem === this
                    onRemoveRequested: root.removeInterfaceRequested(instanceName)
                }
            }
        }
    }

    TmControls.TabOverflowArrows {
        objectName: "interfaceTabsArrows"
        bar: comInterfacesTabs
    }
}
