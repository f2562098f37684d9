import QtQuick

Item {
    property var store: null
    objectName: "plainPage"
}
