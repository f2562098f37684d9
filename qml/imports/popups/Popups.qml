import QtQuick

// Module marker of the popups; no view creates it.
Item {
    id: root
}
