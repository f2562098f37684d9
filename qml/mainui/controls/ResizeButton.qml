import QtQuick
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils

// A small handle on an edge or corner of the frameless window; a press hands the resize to the
// window system.
Button {
    id: control

    enum Handle {
        TopLeft = 0,
        Left = 1,
        BottomLeft = 2,
        BottomRight = 3,
        Right = 4
    }

    required property ApplicationWindow resizeWindow
    property int edge: ResizeButton.Handle.BottomRight

    readonly property bool _onLeft: edge === ResizeButton.Handle.TopLeft || edge === ResizeButton.Handle.Left
                                    || edge === ResizeButton.Handle.BottomLeft
    readonly property bool _onRight: edge === ResizeButton.Handle.BottomRight || edge === ResizeButton.Handle.Right
    readonly property bool _onTop: edge === ResizeButton.Handle.TopLeft
    readonly property bool _onBottom: edge === ResizeButton.Handle.BottomLeft || edge === ResizeButton.Handle.BottomRight
    readonly property bool _centred: edge === ResizeButton.Handle.Left || edge === ResizeButton.Handle.Right

    // The window-system edges a press asks for.
    function requestedEdges() {
        switch (edge) {
        case ResizeButton.Handle.TopLeft: return Qt.TopEdge | Qt.LeftEdge
        case ResizeButton.Handle.Left: return Qt.LeftEdge
        case ResizeButton.Handle.BottomLeft: return Qt.BottomEdge | Qt.LeftEdge
        case ResizeButton.Handle.BottomRight: return Qt.BottomEdge | Qt.RightEdge
        case ResizeButton.Handle.Right: return Qt.RightEdge
        default: return 0
        }
    }

    background: null
    checkable: false
    display: AbstractButton.IconOnly
    icon.width: 20
    icon.height: 20
    icon.color: hovered ? TmUtils.Colors.lightGray : TmUtils.Colors.darkGray
    icon.source: {
        switch (edge) {
        case ResizeButton.Handle.TopLeft: return TmUtils.Icons.resizeLeftTop
        case ResizeButton.Handle.Left:
        case ResizeButton.Handle.Right: return TmUtils.Icons.dragHandleVertical
        case ResizeButton.Handle.BottomLeft: return TmUtils.Icons.resizeLeftBottom
        default: return TmUtils.Icons.resizeRightBottom
        }
    }
    leftPadding: _onLeft ? 3 : 0
    rightPadding: _onRight ? 3 : 0
    topPadding: _onTop ? 3 : 0
    bottomPadding: _onBottom ? 3 : 0

    anchors.left: _onLeft ? parent.left : undefined
    anchors.right: _onRight ? parent.right : undefined
    anchors.top: _onTop ? parent.top : undefined
    anchors.bottom: _onBottom ? parent.bottom : undefined
    anchors.verticalCenter: _centred ? parent.verticalCenter : undefined

    onPressed: resizeWindow.startSystemResize(requestedEdges())
}
