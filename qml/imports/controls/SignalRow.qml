import QtQuick
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils

// One line of a signal list: optional colour chip, label and unit. A press released within the
// drag threshold is a click; one that travels farther becomes a drag reported in scene coordinates.
Rectangle {
    id: root

    property string label: ""
    property string unit: ""
    property bool chipVisible: false
    property bool chipFilled: false
    property color chipColor: TmUtils.Colors.transparent
    property bool emphasized: false
    property var payload: null
    property real dragThreshold: 10

    signal clicked()
    signal dragStarted(real sceneX, real sceneY)
    signal dragMoved(real sceneX, real sceneY)
    signal dragEnded()

    implicitHeight: rowLayout.implicitHeight + TmUtils.Sizing.marginSmall
    radius: TmUtils.Sizing.radiusSmall
    color: dragArea.dragging ? TmUtils.Colors.pressed
                             : dragArea.containsMouse ? TmUtils.Colors.hover : TmUtils.Colors.transparent

    Behavior on color {
        ColorAnimation { duration: 120; easing.type: Easing.Linear }
    }

    RowLayout {
        id: rowLayout

        anchors.fill: parent
        anchors.leftMargin: TmUtils.Sizing.marginSmall
        anchors.rightMargin: TmUtils.Sizing.marginSmall
        spacing: 6

        Rectangle {
            visible: root.chipVisible
            Layout.preferredWidth: 10
            Layout.preferredHeight: 10
            Layout.alignment: Qt.AlignVCenter
            radius: 2
            border.width: 1
            color: root.chipFilled ? root.chipColor : TmUtils.Colors.transparent
            border.color: root.chipFilled ? TmUtils.Colors.transparent : TmUtils.Colors.divider
        }

        Text {
            objectName: "labelText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: TmUtils.NameFormat.line(root.label)
            textFormat: Text.PlainText
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            color: root.emphasized ? TmUtils.Colors.textPrimary : TmUtils.Colors.textSecondary
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }

        Text {
            visible: root.unit.length > 0
            Layout.maximumWidth: 44
            Layout.alignment: Qt.AlignVCenter
            objectName: "unitText"
            text: root.unit
            textFormat: Text.PlainText
            font.pixelSize: TmUtils.Sizing.fontSizeXSmall
            color: TmUtils.Colors.textTertiary
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
        }
    }

    MouseArea {
        id: dragArea

        property bool dragging: false
        property real pressX: 0
        property real pressY: 0

        objectName: "dragArea"
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        cursorShape: dragging ? Qt.ClosedHandCursor : Qt.PointingHandCursor

        onPressed: (mouse) => {
            pressX = mouse.x
            pressY = mouse.y
            dragging = false
        }
        onPositionChanged: (mouse) => {
            if (!pressed)
                return
            const p = mapToItem(null, mouse.x, mouse.y)
            if (dragging) {
                root.dragMoved(p.x, p.y)
                return
            }
            const dx = mouse.x - pressX
            const dy = mouse.y - pressY
            if (Math.sqrt(dx * dx + dy * dy) > root.dragThreshold) {
                dragging = true
                root.dragStarted(p.x, p.y)
            }
        }
        onReleased: {
            if (dragging) {
                dragging = false
                root.dragEnded()
            } else {
                root.clicked()
            }
        }
        onCanceled: {
            if (dragging) {
                dragging = false
                root.dragEnded()
            }
        }
    }
}
