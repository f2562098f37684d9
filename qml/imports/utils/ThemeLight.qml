import QtQuick

QtObject {
    readonly property string background: "#cccccc"
    readonly property string surface: "#dddddd"
}
