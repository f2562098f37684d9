import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0
import apps.settings

// Loads the page of the selected descriptor and hands it the descriptor's store, once, as an
// initial property.
Item {
    id: root

    property settingsPage descriptor

    // Whether the keyboard is with an item of the page on show.
    function _pageHoldsKeyboard() {
        for (let item = root.Window.activeFocusItem; item; item = item.parent) {
            if (item === pageLoader)
                return true
        }
        return false
    }

    onDescriptorChanged: {
        // The field of the page on show that has the keyboard is left while its page still stands,
        // so that it stores what it holds for what it edits: the page goes as the next one loads.
        if (_pageHoldsKeyboard())
            root.forceActiveFocus()
        const url = descriptor.pageUrl
        if (url && url.toString() !== "")
            pageLoader.setSource(url, { "store": descriptor.store })
        else
            pageLoader.source = ""
    }

    Loader {
        id: pageLoader

        objectName: "pageLoader"
        anchors.fill: parent
        anchors.margins: Sizing.marginLarge
        asynchronous: true
        visible: status === Loader.Ready
    }

    Label {
        objectName: "hintLabel"
        anchors.centerIn: parent
        visible: pageLoader.status !== Loader.Ready && pageLoader.status !== Loader.Error
        text: pageLoader.status === Loader.Loading ? qsTr("Loading…") : qsTr("Select a settings page")
        color: Colors.textTertiary
        font.pixelSize: Sizing.fontSizeMedium
    }

    Label {
        objectName: "errorLabel"
        anchors.centerIn: parent
        visible: pageLoader.status === Loader.Error
        text: qsTr("Failed to load settings page")
        color: Colors.error
        font.pixelSize: Sizing.fontSizeMedium
    }
}
