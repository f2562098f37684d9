import QtQuick

QtObject {
    readonly property string background: "#181818"
    readonly property string surface: "#222222"
    readonly property string primary: "#D41800"
}
