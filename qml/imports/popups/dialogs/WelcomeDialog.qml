import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The first-run card: the three steps from the demo session to live values, the other kinds of
// interface, and the documentation link.
TmDialog {
    id: root

    signal documentationClicked()

    component LinkLabel: Label {
        id: link

        signal clicked()

        color: TmUtils.Colors.info
        font.pixelSize: TmUtils.Sizing.fontSizeMedium
        font.underline: linkArea.containsMouse

        MouseArea {
            id: linkArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: link.clicked()
        }
    }

    width: Math.min(600, roomWidth)
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Material.theme: Material.Dark
    padding: 24
    topPadding: 8

    onOpened: getStartedButton.forceActiveFocus()

    header: RowLayout {
        spacing: 0

        Label {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.topMargin: 20
            text: qsTr("Welcome to Tandemix")
            wrapMode: Text.WordWrap
            font.pixelSize: 22
            font.bold: true
        }
        TmControls.TmIconButton {
            objectName: "closeButton"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 12
            Layout.rightMargin: 12
            iconSource: TmUtils.Icons.close
            tooltipText: qsTr("Close")
            onClicked: root.close()
        }
    }

    contentItem: TmDialogBody {
        id: scroll

        implicitHeight: content.implicitHeight

        ColumnLayout {
            id: content

            width: parent.width
            spacing: TmUtils.Sizing.spacingLarge

            Label {
                Layout.fillWidth: true
                text: qsTr("Connect to your data sources, watch signals live on dashboards, and record sessions to look at later.")
                wrapMode: Text.WordWrap
                color: TmUtils.Colors.textSecondary
                font.pixelSize: TmUtils.Sizing.fontSizeMedium
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: TmUtils.Sizing.spacingSmall
                text: qsTr("Get started")
                font.pixelSize: TmUtils.Sizing.fontSizeMedium
                font.bold: true
            }
            Repeater {
                model: [
                    qsTr("A <b>Default</b> session with a simulated <b>Demo</b> data source is ready on the Sessions page."),
                    qsTr("Click <b>Connect</b> to start receiving data."),
                    qsTr("Open <b>Dashboard</b>, drag a widget from the widget library onto the canvas, and drop signals on it to see them live.")
                ]

                RowLayout {
                    id: step

                    required property int index
                    required property string modelData

                    Layout.fillWidth: true
                    spacing: TmUtils.Sizing.spacingMedium

                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        implicitWidth: 24
                        implicitHeight: 24
                        radius: 12
                        color: TmUtils.Colors.accent

                        Label {
                            anchors.centerIn: parent
                            text: step.index + 1
                            color: TmUtils.Colors.accentText
                            font.pixelSize: TmUtils.Sizing.fontSizeSmall
                            font.bold: true
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        text: step.modelData
                        textFormat: Text.StyledText
                        wrapMode: Text.WordWrap
                        font.pixelSize: TmUtils.Sizing.fontSizeMedium
                    }
                }
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("When you have real hardware, add an interface to the session: UDP, serial, MQTT, Siemens S7 and more.")
                wrapMode: Text.WordWrap
                color: TmUtils.Colors.textTertiary
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: TmUtils.Sizing.spacingSmall
                text: qsTr("Need help?")
                font.pixelSize: TmUtils.Sizing.fontSizeMedium
                font.bold: true
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: TmUtils.Sizing.spacingLarge

                LinkLabel {
                    objectName: "documentationLink"
                    text: qsTr("Documentation")
                    onClicked: root.documentationClicked()
                }
            }
            Label {
                objectName: "helpMenuNote"
                Layout.fillWidth: true
                text: qsTr("The documentation is also in the Help menu, along with this page.")
                wrapMode: Text.WordWrap
                color: TmUtils.Colors.textTertiary
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
            }
        }
    }

    footer: TmDialogButtonBox {
        TmControls.TmButton {
            id: getStartedButton
            objectName: "getStartedButton"
            text: qsTr("Get started")
            useCustomColors: true
            customBackground: TmUtils.Colors.accent
            customForeground: TmUtils.Colors.accentText
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}
