import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils

// The read-only addressing of the selected signal at the foot of the signal form: where its value
// is found on the device or link, as its signal-list file or a discovery gave it. It shows only for
// the plug-in types that address signals and only for a signal that carries such keys.
ColumnLayout {
    id: root

    required property string currentPluginType
    // The selected signal as the list model gave it when it was selected; empty when none.
    required property var signalData
    required property bool isAddingNew

    readonly property bool shown: {
        if (isAddingNew)
            return false
        const type = currentPluginType
        if (_isByteAddressed(type))
            return _has("byteOffset")
        if (type === "Simatic S7")
            return _has("db") || _has("byteOffset")
        if (type === "CAN Bus")
            return _has("messageId")
        if (type === "MQTT")
            return _has("topic")
        if (type === "Bluetooth LE")
            return _has("characteristicUuid")
        return false
    }

    function _isByteAddressed(type) {
        return type === "Udp" || type === "SerialPort"
    }

    function _has(key) {
        return signalData && signalData[key] !== undefined
    }

    function _text(key) {
        const value = signalData ? signalData[key] : undefined
        return value === undefined || value === null ? "" : String(value)
    }

    component AddressRow: RowLayout {
        property alias label: addressLabel.text
        property alias value: addressValue.text
        property bool wide: false
        Layout.fillWidth: true
        Label {
            id: addressLabel
            font.pixelSize: 11
            color: TmUtils.Colors.textSecondary
            Layout.preferredWidth: 80
        }
        Label {
            id: addressValue
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: TmUtils.Colors.textTertiary
            elide: Text.ElideRight
            Layout.fillWidth: parent.wide
        }
    }

    objectName: "addressingBlock"
    spacing: 2
    visible: shown

    Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        Layout.bottomMargin: 4
        color: TmUtils.Colors.surfaceVariant
    }
    Label {
        Layout.fillWidth: true
        text: qsTr("Addressing (read-only)")
        font.pixelSize: 10
        color: TmUtils.Colors.textDisabled
    }
    AddressRow {
        label: qsTr("Byte Offset")
        value: root._text("byteOffset")
        visible: (root._isByteAddressed(root.currentPluginType) || root.currentPluginType === "Simatic S7")
                 && root._has("byteOffset")
    }
    AddressRow {
        label: qsTr("Type")
        value: root._text("dataType")
        visible: root._has("dataType")
    }
    AddressRow {
        label: qsTr("DB")
        value: root._text("db")
        visible: root.currentPluginType === "Simatic S7" && root._has("db")
    }
    AddressRow {
        label: qsTr("Bit")
        value: root._text("bit")
        visible: root.currentPluginType === "Simatic S7" && root._has("bit")
    }
    AddressRow {
        label: qsTr("Message ID")
        value: root._text("messageId")
        visible: root.currentPluginType === "CAN Bus" && root._has("messageId")
    }
    AddressRow {
        label: qsTr("Start Bit")
        value: root._text("startBit")
        visible: root.currentPluginType === "CAN Bus" && root._has("startBit")
    }
    AddressRow {
        label: qsTr("Length")
        value: root._text("length")
        visible: root.currentPluginType === "CAN Bus" && root._has("length")
    }
    AddressRow {
        label: qsTr("Byte Order")
        value: root._text("byteOrder")
        visible: root.currentPluginType === "CAN Bus" && root._has("byteOrder")
    }
    AddressRow {
        label: qsTr("Factor / Offset")
        value: (root._text("factor") || "1") + " / " + (root._text("offset") || "0")
        visible: root.currentPluginType === "CAN Bus" && (root._has("factor") || root._has("offset"))
    }
    AddressRow {
        label: qsTr("Topic")
        value: root._text("topic")
        wide: true
        visible: root.currentPluginType === "MQTT" && root._has("topic")
    }
    AddressRow {
        label: qsTr("JSON Path")
        value: root._text("jsonPath")
        wide: true
        visible: root.currentPluginType === "MQTT" && root._has("jsonPath")
    }
    AddressRow {
        label: qsTr("Char. UUID")
        value: root._text("characteristicUuid")
        wide: true
        visible: root.currentPluginType === "Bluetooth LE" && root._has("characteristicUuid")
    }
    Label {
        objectName: "addressingNote"
        Layout.fillWidth: true
        Layout.topMargin: 2
        text: qsTr("Edit addressing by re-importing the config file")
        font.pixelSize: 10
        font.italic: true
        wrapMode: Text.WordWrap
        color: TmUtils.Colors.textDisabled
        visible: root.currentPluginType !== "Simulated" && root.currentPluginType !== "Bluetooth LE"
    }
}
