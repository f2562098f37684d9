import QtQuick
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// One rule in the rule list: severity bar, name, signal and the "Enabled" check box.
Rectangle {
    id: root

    property string ruleName
    property string signalName
    property int severity: 0
    property bool enabledRule: true
    property bool selected: false

    signal clicked()
    signal toggleRequested(bool newValue)

    implicitHeight: contentLayout.implicitHeight + 2 * TmUtils.Sizing.marginMedium
    radius: TmUtils.Sizing.radiusSmall
    color: selected ? TmUtils.Colors.selected : (rowMouse.containsMouse ? TmUtils.Colors.hover : TmUtils.Colors.transparent)
    border.color: selected ? TmUtils.Colors.accent : TmUtils.Colors.transparent
    border.width: TmUtils.Sizing.borderSmall

    MouseArea {
        id: rowMouse

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }

    RowLayout {
        id: contentLayout

        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginMedium
        spacing: TmUtils.Sizing.spacingMedium

        Rectangle {
            objectName: "severityBar"
            Layout.preferredWidth: 4
            Layout.fillHeight: true
            radius: TmUtils.Sizing.radiusXSmall
            color: root.severity === 2 ? TmUtils.Colors.error
                                       : (root.severity === 1 ? TmUtils.Colors.warning : TmUtils.Colors.textTertiary)
            opacity: root.enabledRule ? 1 : 0.4
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Text {
                objectName: "ruleNameText"
                Layout.fillWidth: true
                text: TmUtils.NameFormat.line(root.ruleName)
                textFormat: Text.PlainText
                color: root.enabledRule ? TmUtils.Colors.primaryText : TmUtils.Colors.textDisabled
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                font.bold: true
                elide: Text.ElideRight
            }

            Text {
                Layout.fillWidth: true
                text: TmUtils.NameFormat.line(root.signalName)
                textFormat: Text.PlainText
                color: TmUtils.Colors.primaryText
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                font.family: TmUtils.Fonts.jetBrainsMono
                elide: Text.ElideRight
                opacity: root.enabledRule ? 1 : 0.5
            }
        }

        TmControls.TmCheckBox {
            id: loggingEnabledCheckBox

            objectName: "loggingEnabledCheckBox"
            text: "Enabled"
            checked: root.enabledRule
            onCheckedChanged: root.toggleRequested(checked)
        }
    }
}
