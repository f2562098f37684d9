import QtQuick

// The widget catalogue as the library panel reads it.
QtObject {
    property var catalogModel: null
}
