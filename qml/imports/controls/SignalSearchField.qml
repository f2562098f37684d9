import QtQuick
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The search box above the signal lists, with a clear button while it holds text.
TmControls.TmTextField {
    id: root

    placeholderText: qsTr("Search signals…")
    rightPadding: clearButton.visible ? clearButton.width + 12 : 10

    TmControls.TmIconButton {
        id: clearButton

        objectName: "clearButton"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        visible: root.text.length > 0
        iconSource: TmUtils.Icons.close
        iconColor: TmUtils.Colors.textTertiary
        iconHoverColor: TmUtils.Colors.accent
        variant: TmControls.TmIconButton.Variant.Flat
        size: TmControls.TmIconButton.Size.Small
        onClicked: {
            root.clear()
            root.forceActiveFocus()
        }
    }
}
