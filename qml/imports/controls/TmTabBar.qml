import QtQuick
import QtQml.Models
import imports.utils 1.0 as TmUtils

// A row of TmTabButtons with an accent underline that glides to the current tab.
ListView {
    id: _root

    orientation: ListView.Horizontal
    spacing: 40
    highlightMoveDuration: 400
    highlightFollowsCurrentItem: true

    highlight: Component {
        Item {
            id: _highlight

            width: _root.currentItem?.width
            height: _root.currentItem?.height

            Behavior on width {
                NumberAnimation {
                    duration: _root.highlightMoveDuration
                    easing.type: Easing.InOutBack
                }
            }

            Rectangle {
                anchors.bottom: _highlight.bottom
                height: _root.orientation === ListView.Horizontal ? 2 : _highlight.height
                width: _root.orientation === ListView.Horizontal ? _highlight.width : 2
                color: TmUtils.Colors.accent
            }
        }
    }

    model: ObjectModel {
        id: _objectModel
    }
}
