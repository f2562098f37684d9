import QtQuick

// One configuration field of a plug-in type; the views receive the same members as plain maps.
QtObject {
    required property string id
    required property string label
    required property string type
    property var defaultValue: ""
    property var options: ({})
}
