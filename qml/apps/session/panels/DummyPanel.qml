import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import apps.session

// A demonstration of the flex positioner: direction, wrapping and justification chosen in the
// toolbar, over five coloured boxes that fade in one after another.
Item {
    id: root

    property var availableColors: [TmUtils.Colors.teal, TmUtils.Colors.blue, TmUtils.Colors.yellow,
                                   TmUtils.Colors.orange, TmUtils.Colors.purple, TmUtils.Colors.green]
    property var shuffledColors: shuffleArray(availableColors)
    property int flexDirection: FlexBox.Row
    property int flexWrap: FlexBox.Wrap
    property int justifyContent: FlexBox.JustifyStart

    function shuffleArray(array) {
        const copy = array ? array.slice() : []
        for (let i = copy.length - 1; i >= 1; --i) {
            const j = Math.floor(Math.random() * (i + 1))
            const swap = copy[i]
            copy[i] = copy[j]
            copy[j] = swap
        }
        return copy
    }

    function reset() {
        box1Anim.restart()
        box2Anim.restart()
        box3Anim.restart()
        box4Anim.restart()
        box5Anim.restart()
    }

    function _colour(index, fallback) {
        const colour = shuffledColors ? shuffledColors[index] : undefined
        return colour ? colour : fallback
    }

    Component.onCompleted: reset()

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 50
            color: TmUtils.Colors.background
            border.width: 1
            border.color: TmUtils.Colors.border
            radius: 4

            RowLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 12

                Label {
                    text: "Direction:"
                    color: TmUtils.Colors.textPrimary
                }
                TmControls.TmComboBox {
                    id: directionCombo

                    objectName: "directionCombo"
                    Layout.preferredWidth: 120
                    model: ["Row", "Column", "RowReversed", "ColumnReversed"]
                    onCurrentIndexChanged: {
                        const values = [FlexBox.Row, FlexBox.Column, FlexBox.RowReverse, FlexBox.ColumnReverse]
                        if (currentIndex >= 0 && currentIndex < values.length)
                            root.flexDirection = values[currentIndex]
                    }
                }
                Label {
                    text: "Wrap:"
                    color: TmUtils.Colors.textPrimary
                }
                TmControls.TmComboBox {
                    id: wrapCombo

                    objectName: "wrapCombo"
                    Layout.preferredWidth: 120
                    model: ["Wrap", "NoWrap", "WrapReverse"]
                    onCurrentIndexChanged: {
                        const values = [FlexBox.Wrap, FlexBox.NoWrap, FlexBox.WrapReverse]
                        if (currentIndex >= 0 && currentIndex < values.length)
                            root.flexWrap = values[currentIndex]
                    }
                }
                Label {
                    text: "Justify:"
                    color: TmUtils.Colors.textPrimary
                }
                TmControls.TmComboBox {
                    id: justifyCombo

                    objectName: "justifyCombo"
                    Layout.preferredWidth: 140
                    model: ["Start", "Center", "End", "SpaceBetween", "SpaceAround", "SpaceEvenly"]
                    onCurrentIndexChanged: {
                        const values = [FlexBox.JustifyStart, FlexBox.JustifyCenter, FlexBox.JustifyEnd,
                                        FlexBox.JustifySpaceBetween, FlexBox.JustifySpaceAround,
                                        FlexBox.JustifySpaceEvenly]
                        if (currentIndex >= 0 && currentIndex < values.length)
                            root.justifyContent = values[currentIndex]
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                Label {
                    objectName: "viewClassLabel"
                    text: TmUtils.ScreenUtils.isDesktopView ? "Desktop"
                                                            : TmUtils.ScreenUtils.isTabletView ? "Tablet" : "Mobile"
                    color: TmUtils.Colors.textSecondary
                    font.italic: true
                }
            }
        }

        FlexBox {
            id: flexLayout

            objectName: "flexLayout"
            Layout.fillWidth: true
            Layout.fillHeight: true
            direction: root.flexDirection
            wrap: root.flexWrap
            justifyContent: root.justifyContent
            alignItems: FlexBox.AlignEnd
            columnGap: 16
            rowGap: 16

            Rectangle {
                id: box1
                objectName: "box1"
                width: 200
                height: 150
                radius: 8
                opacity: 0
                color: root._colour(0, TmUtils.Colors.teal)
                BoxLabel { text: "Fixed\n200x150" }
                SequentialAnimation on opacity {
                    id: box1Anim
                    running: false
                    PauseAnimation { duration: 100 }
                    NumberAnimation { to: 1; duration: 1000; easing.type: Easing.OutCubic }
                }
            }
            Rectangle {
                id: box2
                objectName: "box2"
                width: Math.max(150, 150)
                height: 150
                radius: 8
                opacity: 0
                color: root._colour(1, TmUtils.Colors.blue)
                BoxLabel { text: "Flexible\nGrows (fillWidth: true)" }
                SequentialAnimation on opacity {
                    id: box2Anim
                    running: false
                    PauseAnimation { duration: 400 }
                    NumberAnimation { to: 1; duration: 1000; easing.type: Easing.OutCubic }
                }
            }
            Rectangle {
                id: box3
                objectName: "box3"
                width: TmUtils.ScreenUtils.isMobileView ? 280 : 250
                height: 150
                radius: 8
                opacity: 0
                color: root._colour(2, TmUtils.Colors.yellow)
                BoxLabel { text: TmUtils.ScreenUtils.isMobileView ? "Mobile\n280px" : "Desktop\n250px" }
                SequentialAnimation on opacity {
                    id: box3Anim
                    running: false
                    PauseAnimation { duration: 300 }
                    NumberAnimation { to: 1; duration: 1000; easing.type: Easing.OutCubic }
                }
            }
            Rectangle {
                id: box4
                objectName: "box4"
                width: 180
                height: 150
                radius: 8
                opacity: 0
                color: root._colour(3, "#FF7F50")
                BoxLabel { text: "Fixed\n180x150" }
                SequentialAnimation on opacity {
                    id: box4Anim
                    running: false
                    PauseAnimation { duration: 400 }
                    NumberAnimation { to: 1; duration: 1000; easing.type: Easing.OutCubic }
                }
            }
            Rectangle {
                id: box5
                objectName: "box5"
                width: Math.max(120, 220)
                height: 150
                radius: 8
                opacity: 0
                color: root._colour(4, TmUtils.Colors.purple)
                BoxLabel { text: "Shrinkable\n(min: 120px)" }
                SequentialAnimation on opacity {
                    id: box5Anim
                    running: false
                    NumberAnimation { to: 0; duration: 100; easing.type: Easing.OutCubic }
                    PauseAnimation { duration: 400 }
                    NumberAnimation { to: 1; duration: 1000; easing.type: Easing.OutCubic }
                }
            }
        }
    }

    component BoxLabel: Label {
        anchors.centerIn: parent
        color: "white"
        font.pixelSize: 16
        font.bold: true
        horizontalAlignment: Text.AlignHCenter
    }
}
