import QtQuick
import imports.commonstores 1.0 as TmCommonStore

// Follows one live signal by reading its latest value four times a second while both names are set.
QtObject {
    id: root

    signal hasNewSignalData()

    property string interfaceName: ""
    property string signalName: ""
    property var dataSignal: null
    readonly property real currentValue: _value
    readonly property bool isBound: interfaceName.length > 0 && signalName.length > 0
    property real _value: 0

    property Timer realtimeDataTimer: Timer {
        interval: 250
        repeat: true
        running: root.isBound
        onTriggered: {
            root._value = TmCommonStore.RealtimeDataModel.getSignalValue(root.interfaceName, root.signalName)
            root.hasNewSignalData()
        }
    }
}
