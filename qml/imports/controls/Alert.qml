import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// An inline banner: status icon, text and either an action button or a close button. It never
// hides itself; clicks are reported and the view that holds it decides.
Rectangle {
    id: _root

    enum Severity {
        Info = 0,
        Success = 1,
        Warning = 2,
        Error = 3
    }

    enum Variant {
        Filled = 0,
        Outlined = 1
    }

    property int severity: Alert.Severity.Info
    property int variant: Alert.Variant.Outlined
    property string text: ""
    property string icon: {
        switch (severity) {
        case Alert.Severity.Success:
            return TmUtils.Icons.checkCircle
        case Alert.Severity.Warning:
            return TmUtils.Icons.warning
        case Alert.Severity.Error:
            return TmUtils.Icons.error
        default:
            return TmUtils.Icons.info
        }
    }
    property string accent: {
        switch (severity) {
        case Alert.Severity.Success: return TmUtils.Colors.success
        case Alert.Severity.Warning: return TmUtils.Colors.warning
        case Alert.Severity.Error: return TmUtils.Colors.error
        default: return TmUtils.Colors.accentSecondary
        }
    }
    property alias actionButton: _actionButton
    property alias closeIcon: _closeIcon

    signal clicked()
    signal close()

    // Colour animations start only once the alert is complete, so creation values apply at once.
    property bool _animate: false

    radius: 8
    implicitWidth: _mainLayout.implicitWidth
    implicitHeight: _mainLayout.implicitHeight
    state: "filled"

    states: [
        State {
            name: "filled"
            when: _root.variant === Alert.Variant.Filled
            PropertyChanges { target: _root; color: _root.accent; border.width: 0 }
            // On the accent fill the readable foreground is white or near black, whichever contrasts.
            PropertyChanges { target: _text; color: TmUtils.Colors.getLightOrDarkForeground(_root.accent) }
            PropertyChanges { target: _private; animatedIconColor: TmUtils.Colors.getLightOrDarkForeground(_root.accent) }
        },
        State {
            name: "outlined"
            when: _root.variant === Alert.Variant.Outlined
            PropertyChanges { target: _root; color: "transparent"; border.width: 1; border.color: _root.accent }
            PropertyChanges { target: _text; color: _root.accent }
            PropertyChanges { target: _private; animatedIconColor: _root.accent }
        }
    ]

    Behavior on color {
        enabled: _root._animate
        ColorAnimation { duration: 270; easing.type: Easing.InOutQuad }
    }
    Behavior on border.color {
        enabled: _root._animate
        ColorAnimation { duration: 270; easing.type: Easing.InOutQuad }
    }

    Component.onCompleted: _animate = true

    QtObject {
        id: _private

        property color animatedIconColor

        Behavior on animatedIconColor {
            enabled: _root._animate
            ColorAnimation { duration: 270; easing.type: Easing.InOutQuad }
        }
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        onClicked: _root.clicked()
    }

    RowLayout {
        id: _mainLayout

        anchors.fill: parent
        anchors.margins: 2

        TmControls.TmIcon {
            id: _icon
            iconSource: _root.icon
            iconColor: _private.animatedIconColor
            iconSize: 16
            variant: TmControls.TmIconButton.Variant.Flat
            Layout.alignment: Qt.AlignVCenter
            Layout.leftMargin: 8
        }

        Label {
            id: _text
            text: _root.text
            font.pixelSize: 12
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            elide: Text.ElideNone
            color: TmUtils.Colors.textPrimary
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.alignment: Qt.AlignVCenter

            Behavior on color {
                enabled: _root._animate
                ColorAnimation { duration: 220; easing.type: Easing.InOutQuad }
            }
        }

        TmControls.TmButton {
            id: _actionButton
            text: ""
            visible: text !== ""
            customBackground: _root.accent
            Layout.preferredWidth: implicitWidth
            Layout.preferredHeight: implicitHeight
            Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            Layout.rightMargin: 8
        }

        TmControls.TmIconButton {
            id: _closeIcon
            iconSource: TmUtils.Icons.close
            iconColor: _private.animatedIconColor
            size: TmControls.TmIconButton.Size.Medium
            visible: !_actionButton.visible
            Layout.alignment: _text.lineCount > 1 ? Qt.AlignTop : Qt.AlignVCenter
            Layout.topMargin: _text.lineCount > 1 ? 6 : 0
            Layout.rightMargin: 8
            onClicked: _root.close()
        }
    }
}
