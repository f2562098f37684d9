import QtQuick

// The event search of the logging page; so far it only follows the open data.
QtObject {
    property var source: null
    property var signalNames: []
}
