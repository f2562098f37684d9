import QtQuick
import imports.utils 1.0 as TmUtils

// The caption of a widget's signal: its name in the stronger text and the interface's in the
// weaker one, inline, stacked, or turned to read upwards. A name longer than the label is cut
// short with an ellipsis, so the caption never runs out of its widget.
Item {
    id: root

    property string interfaceName: ""
    property string signalName: ""
    property bool isBound: true
    property bool isVertical: false
    property bool stacked: false
    property int pixelSize: TmUtils.Sizing.fontSizeSmall
    property int secondaryPixelSize: stacked || isVertical ? Math.max(8, pixelSize - 2) : pixelSize
    property int horizontalAlignment: Text.AlignLeft

    readonly property string _signalText: signalName.length > 0 ? TmUtils.NameFormat.line(signalName) : "No signal"
    readonly property string _interfaceText: TmUtils.NameFormat.line(interfaceName)
    readonly property color _primaryColor: isBound ? TmUtils.Colors.textPrimary : TmUtils.Colors.textTertiary
    readonly property color _secondaryColor: isBound ? TmUtils.Colors.textSecondary : TmUtils.Colors.textTertiary
    readonly property bool _hasInterface: interfaceName.length > 0
    // The stacked and the turned arrangement are each made the first time the label takes it and
    // kept from then on: most labels keep the inline one, and make no texts they never show.
    readonly property bool _stackedShown: stacked && !isVertical
    // A Text only elides within a width it has: one given no room at all would be drawn in full,
    // over whatever lies beside it. A text shows only while it has the room of an ellipsis.
    readonly property real _leastTextWidth: pixelSize

    implicitWidth: isVertical ? (verticalLoader.item ? verticalLoader.item.labelWidth : 0)
                   : stacked ? (stackedLoader.item ? stackedLoader.item.labelWidth : 0)
                             : primaryText.implicitWidth + (_hasInterface ? 6 + secondaryText.implicitWidth : 0)
    implicitHeight: isVertical ? (verticalLoader.item ? verticalLoader.item.labelHeight : 0)
                    : stacked ? (stackedLoader.item ? stackedLoader.item.labelHeight : 0)
                              : Math.max(primaryText.implicitHeight, secondaryText.implicitHeight)

    Row {
        id: inlineRow

        objectName: "inlineRow"
        anchors.fill: parent
        spacing: 6
        visible: !root.stacked && !root.isVertical

        Text {
            id: primaryText

            objectName: "primaryText"
            visible: width >= root._leastTextWidth
            width: Math.min(implicitWidth, inlineRow.width)
            text: root._signalText
            textFormat: Text.PlainText
            font.family: TmUtils.Fonts.regular
            font.pixelSize: root.pixelSize
            font.weight: Font.Medium
            color: root._primaryColor
            elide: Text.ElideRight
        }

        Text {
            id: secondaryText

            objectName: "secondaryText"
            visible: root._hasInterface && width >= root._leastTextWidth
            width: Math.max(0, inlineRow.width - primaryText.width - inlineRow.spacing)
            text: root._interfaceText
            textFormat: Text.PlainText
            font.family: TmUtils.Fonts.regular
            font.pixelSize: root.secondaryPixelSize
            color: root._secondaryColor
            elide: Text.ElideRight
        }
    }

    Loader {
        id: stackedLoader

        anchors.fill: parent
        visible: root._stackedShown
        active: root._stackedShown || item !== null

        sourceComponent: Column {
            id: stackedColumn

            readonly property real labelWidth: Math.max(stackedPrimaryText.implicitWidth,
                                                        root._hasInterface ? stackedSecondaryText.implicitWidth : 0)
            readonly property real labelHeight: stackedPrimaryText.implicitHeight
                                                + (root._hasInterface ? stackedSecondaryText.implicitHeight : 0)

            objectName: "stackedColumn"
            spacing: 0
            visible: width >= root._leastTextWidth

            Text {
                id: stackedPrimaryText

                objectName: "stackedPrimaryText"
                width: stackedColumn.width
                text: root._signalText
                textFormat: Text.PlainText
                font.family: TmUtils.Fonts.regular
                font.pixelSize: root.pixelSize
                font.weight: Font.Medium
                color: root._primaryColor
                horizontalAlignment: root.horizontalAlignment
                elide: Text.ElideRight
            }

            Text {
                id: stackedSecondaryText

                objectName: "stackedSecondaryText"
                visible: root._hasInterface
                width: stackedColumn.width
                text: root._interfaceText
                textFormat: Text.PlainText
                font.family: TmUtils.Fonts.regular
                font.pixelSize: root.secondaryPixelSize
                color: root._secondaryColor
                horizontalAlignment: root.horizontalAlignment
                elide: Text.ElideRight
            }
        }
    }

    Loader {
        id: verticalLoader

        anchors.fill: parent
        visible: root.isVertical
        active: root.isVertical || item !== null

        sourceComponent: Item {
            readonly property real labelWidth: verticalPrimaryText.implicitHeight
                                               + (root._hasInterface ? verticalSecondaryText.implicitHeight : 0)
            readonly property real labelHeight: Math.max(verticalPrimaryText.implicitWidth,
                                                         root._hasInterface ? verticalSecondaryText.implicitWidth : 0)

            Item {
                objectName: "verticalHolder"
                anchors.centerIn: parent
                width: root.height
                height: root.width
                rotation: 270

                Column {
                    anchors.fill: parent
                    spacing: 0
                    visible: width >= root._leastTextWidth

                    Text {
                        id: verticalPrimaryText

                        objectName: "verticalPrimaryText"
                        width: parent.width
                        text: root._signalText
                        textFormat: Text.PlainText
                        font.family: TmUtils.Fonts.regular
                        font.pixelSize: root.pixelSize
                        font.weight: Font.Medium
                        color: root._primaryColor
                        horizontalAlignment: root.horizontalAlignment
                        elide: Text.ElideRight
                    }

                    Text {
                        id: verticalSecondaryText

                        objectName: "verticalSecondaryText"
                        visible: root._hasInterface
                        width: parent.width
                        text: root._interfaceText
                        textFormat: Text.PlainText
                        font.family: TmUtils.Fonts.regular
                        font.pixelSize: root.secondaryPixelSize
                        color: root._secondaryColor
                        horizontalAlignment: root.horizontalAlignment
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
