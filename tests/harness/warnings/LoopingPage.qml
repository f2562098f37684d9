import QtQuick

// A page with a binding loop: its width depends on its own implicit width.
Item {
    implicitWidth: width + 1
    width: implicitWidth
}
