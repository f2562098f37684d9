pragma Singleton
import QtQuick

// The alert severity scale: 0 Warning, 1 Error, 2 Critical. Any other value reads as Warning.
QtObject {
    readonly property int warning: 0
    readonly property int error: 1
    readonly property int critical: 2

    function name(severity) {
        if (severity === critical)
            return qsTr("Critical")
        if (severity === error)
            return qsTr("Error")
        return qsTr("Warning")
    }
}
