import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0
import apps.settings

// Loads the page of the selected descriptor and hands it the descriptor's store, once, as an
// initial property.
Item {
    id: root

    property settingsPage descriptor

    onDescriptorChanged: {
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
