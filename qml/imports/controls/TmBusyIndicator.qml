import QtQuick
import QtQuick.Controls.Material

// The Material busy indicator; it takes the Material colours of the items around it.
BusyIndicator {
}
