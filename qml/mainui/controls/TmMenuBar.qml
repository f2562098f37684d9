import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The title bar of the frameless main window: menu titles, the wordmark and the window buttons.
// Dragging the bar moves the window through the window system.
MenuBar {
    id: root

    required property ApplicationWindow dragWindow
    readonly property int barHeight: 32
    readonly property int windowButtonWidth: 46
    readonly property int glyphSize: 10

    implicitHeight: barHeight

    component InteractionButton: Rectangle {
        id: interactionButton

        property alias hovered: hoverHandler.hovered

        signal action()

        Layout.fillHeight: true
        Layout.preferredWidth: root.windowButtonWidth
        color: hovered ? TmUtils.Colors.background : "transparent"

        HoverHandler {
            id: hoverHandler
        }
        TapHandler {
            id: tapHandler
            onTapped: interactionButton.action()
        }
    }

    delegate: MenuBarItem {
        id: menuBarItem

        implicitHeight: root.barHeight
        horizontalPadding: 12
        verticalPadding: 0

        contentItem: Text {
            text: menuBarItem.text
            font: menuBarItem.font
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            color: TmUtils.Colors.textPrimary
            opacity: menuBarItem.enabled ? 1 : 0.3
        }

        background: Rectangle {
            id: background
            color: menuBarItem.highlighted ? TmUtils.Colors.hoverNavButton : "transparent"

            Rectangle {
                id: indicator
                width: background.width - 2
                height: 3
                anchors.horizontalCenter: background.horizontalCenter
                anchors.bottom: background.bottom
                color: TmUtils.Colors.accent
                visible: menuBarItem.highlighted
                opacity: 0
                states: State {
                    name: "active"
                    when: menuBarItem.highlighted
                    PropertyChanges { target: indicator; opacity: 1 }
                }
                transitions: Transition {
                    from: "*"
                    to: "*"
                    NumberAnimation { property: "opacity"; duration: 400; easing.type: Easing.InOutQuad }
                }
            }
        }
    }

    contentItem: RowLayout {
        id: windowBar

        spacing: root.spacing

        Repeater {
            id: menuBarItems
            model: root.contentModel
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            TmControls.ColoredImage {
                id: logo
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                height: 16
                source: TmUtils.Images.brandLogoSource
                color: TmUtils.Colors.primaryText
                opacity: 0.7
                fillMode: Image.PreserveAspectFit
            }
        }

        RowLayout {
            id: windowActions

            Layout.alignment: Qt.AlignRight
            Layout.fillHeight: true
            spacing: 0

            InteractionButton {
                id: minimize
                objectName: "minimizeButton"
                onAction: root.dragWindow.showMinimized()

                Rectangle {
                    anchors.centerIn: parent
                    width: root.glyphSize
                    height: 1
                    color: minimize.hovered ? TmUtils.Colors.white : TmUtils.Colors.lightGray
                }
            }

            InteractionButton {
                id: maximize
                objectName: "maximizeButton"
                onAction: {
                    if (root.Window.visibility === Window.Maximized)
                        root.dragWindow.showNormal()
                    else
                        root.dragWindow.showMaximized()
                }

                Rectangle {
                    anchors.centerIn: parent
                    width: root.glyphSize
                    height: root.glyphSize
                    color: "transparent"
                    border.width: 1
                    border.color: maximize.hovered ? TmUtils.Colors.white : TmUtils.Colors.lightGray
                }
            }

            InteractionButton {
                id: close
                objectName: "closeButton"
                color: hovered ? "#ec4143" : "transparent"
                onAction: root.dragWindow.close()

                Rectangle {
                    anchors.centerIn: parent
                    width: Math.round(root.glyphSize * Math.SQRT2)
                    height: 1
                    rotation: 45
                    transformOrigin: Item.Center
                    antialiasing: true
                    color: close.hovered ? TmUtils.Colors.white : TmUtils.Colors.lightGray

                    Rectangle {
                        anchors.centerIn: parent
                        width: parent.height
                        height: parent.width
                        antialiasing: true
                        color: parent.color
                    }
                }
            }
        }
    }

    background: Rectangle {
        color: TmUtils.Colors.surfaceContainer

        DragHandler {
            target: null
            onActiveChanged: {
                if (active && root.dragWindow)
                    root.dragWindow.startSystemMove()
            }
        }
    }

    Component.onCompleted: {
        if (!dragWindow)
            console.error("MenuBar: dragWindow property must be set to the application's main window.")
    }
}
