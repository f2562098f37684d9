import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The event log as a framed table: time, severity dot, source and message, newest row last.
// While the user has not scrolled away from the end, the list keeps the newest row in view. Where
// the table is too narrow to give the message a readable column beside the others, each row
// stands on two lines: time, dot and source, then the message across the whole row.
Rectangle {
    id: root

    property alias model: eventList.model
    property bool compact: false
    readonly property int timeColumnWidth: compact ? 58 : 72
    readonly property int sourceColumnWidth: compact ? 80 : 110
    readonly property int rowFontSize: compact ? TmUtils.Sizing.fontSizeXSmall : TmUtils.Sizing.fontSizeSmall
    // The least width of the message column beside the others: some twenty characters.
    readonly property int leastMessageWidth: 20 * rowFontSize * 0.6
    // The width of a row's cells, less its margins.
    readonly property real _rowWidth: eventList.width - TmUtils.Sizing.marginSmall - TmUtils.Sizing.marginLarge
    readonly property bool stacked: _rowWidth - timeColumnWidth - 8 - sourceColumnWidth
                                    - 3 * TmUtils.Sizing.spacingMedium < leastMessageWidth

    signal clearRequested()

    function severityColor(severity) {
        switch (severity) {
        case 1: return TmUtils.Colors.success
        case 2: return TmUtils.Colors.warning
        case 3: return TmUtils.Colors.error
        default: return TmUtils.Colors.textSecondary
        }
    }

    color: TmUtils.Colors.surface
    border.width: TmUtils.Sizing.borderSmall
    border.color: TmUtils.Colors.outline
    radius: TmUtils.Sizing.radiusSmall

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginMedium
        spacing: TmUtils.Sizing.spacingMedium

        RowLayout {
            Layout.fillWidth: true
            spacing: TmUtils.Sizing.spacingMedium

            Text {
                text: qsTr("Event Log")
                color: TmUtils.Colors.textPrimary
                font.pixelSize: TmUtils.Sizing.fontSizeMedium
                font.bold: true
            }
            Text {
                objectName: "eventCountText"
                text: eventList.count === 1 ? qsTr("(1 event)") : qsTr("(%1 events)").arg(eventList.count)
                color: TmUtils.Colors.textTertiary
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
            }
            Item {
                Layout.fillWidth: true
            }
            TmControls.TmIconButton {
                objectName: "clearButton"
                iconSource: TmUtils.Icons.del
                iconSize: 14
                tooltipText: qsTr("Clear the event log")
                enabled: eventList.count > 0
                opacity: enabled ? 1 : 0.4
                onClicked: root.clearRequested()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: TmUtils.Colors.divider
        }

        // The column heads stand as the rows' cells do.
        GridLayout {
            objectName: "columnHeads"
            Layout.fillWidth: true
            Layout.leftMargin: TmUtils.Sizing.marginSmall
            Layout.rightMargin: TmUtils.Sizing.marginLarge
            columns: root.stacked ? 3 : 4
            columnSpacing: TmUtils.Sizing.spacingMedium
            rowSpacing: 0

            Text {
                Layout.preferredWidth: root.timeColumnWidth
                text: qsTr("Time")
                color: TmUtils.Colors.textTertiary
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                font.bold: true
            }
            Item {
                Layout.preferredWidth: 8
            }
            Text {
                Layout.preferredWidth: root.sourceColumnWidth
                Layout.fillWidth: root.stacked
                text: qsTr("Source")
                color: TmUtils.Colors.textTertiary
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                font.bold: true
                elide: Text.ElideRight
            }
            Text {
                objectName: "eventHead"
                Layout.fillWidth: true
                Layout.columnSpan: root.stacked ? 3 : 1
                text: qsTr("Event")
                color: TmUtils.Colors.textTertiary
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                font.bold: true
            }
        }

        ListView {
            id: eventList

            // Whether a change of the row count brings the newest row into view.
            property bool following: true

            objectName: "eventList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 0
            boundsBehavior: Flickable.StopAtBounds
            // Rows are made as they come into view, none ahead of it between frames: the list
            // (Qt 6.4) keeps waiting for a row it makes ahead when that row is removed meanwhile (the
            // log cleared or cut to its newest rows), and warns when it gives the row up later.
            cacheBuffer: 0
            delegate: eventRowComponent

            // The rows' cells keep a right margin as wide as the bar, which stands over their shade
            // alone.
            ScrollBar.vertical: TmControls.TmListScrollBar {
                objectName: "eventScrollBar"
            }

            Component.onCompleted: positionViewAtEnd()
            onCountChanged: {
                if (following)
                    Qt.callLater(eventList.positionViewAtEnd)
            }
            onMovementEnded: following = atYEnd

            Item {
                anchors.centerIn: parent
                width: parent ? parent.width : 0
                height: 60
                visible: eventList.count === 0

                Text {
                    anchors.centerIn: parent
                    text: qsTr("No events yet")
                    color: TmUtils.Colors.textTertiary
                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                }
            }
        }
    }

    Component {
        id: eventRowComponent

        Rectangle {
            id: eventRow

            required property int index
            required property string timeText
            required property int severity
            required property string source
            required property string message
            required property string detail
            required property bool hasDetail

            width: ListView.view ? ListView.view.width : 0
            implicitHeight: eventContentRow.implicitHeight + 2 * TmUtils.Sizing.marginSmall
            height: implicitHeight
            color: index % 2 === 0 ? TmUtils.Colors.transparent
                                   : TmUtils.Colors.alphaColor(TmUtils.Colors.surfaceVariant, 0.4)

            GridLayout {
                id: eventContentRow

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.leftMargin: TmUtils.Sizing.marginSmall
                anchors.rightMargin: TmUtils.Sizing.marginLarge
                anchors.topMargin: TmUtils.Sizing.marginSmall
                columns: root.stacked ? 3 : 4
                columnSpacing: TmUtils.Sizing.spacingMedium
                rowSpacing: 2

                Text {
                    Layout.preferredWidth: root.timeColumnWidth
                    Layout.alignment: Qt.AlignTop
                    text: eventRow.timeText
                    color: TmUtils.Colors.textTertiary
                    font.pixelSize: root.rowFontSize
                    font.family: TmUtils.Fonts.jetBrainsMono
                }
                Rectangle {
                    Layout.preferredWidth: 8
                    Layout.preferredHeight: 8
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: Math.round(root.rowFontSize * 0.35)
                    radius: width / 2
                    color: root.severityColor(eventRow.severity)
                    visible: eventRow.severity !== 0
                }
                Item {
                    Layout.preferredWidth: 8
                    Layout.alignment: Qt.AlignTop
                    visible: eventRow.severity === 0
                }
                // Sources, messages and details come from devices, files and the user's input:
                // shown as they are, never as markup.
                Text {
                    Layout.preferredWidth: root.sourceColumnWidth
                    Layout.fillWidth: root.stacked
                    Layout.alignment: Qt.AlignTop
                    objectName: "eventSource"
                    text: eventRow.source
                    textFormat: Text.PlainText
                    color: TmUtils.Colors.textTertiary
                    font.pixelSize: root.rowFontSize
                    font.family: TmUtils.Fonts.jetBrainsMono
                    elide: Text.ElideRight
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.columnSpan: root.stacked ? 3 : 1
                    Layout.alignment: Qt.AlignTop
                    spacing: 2

                    Text {
                        Layout.fillWidth: true
                        objectName: "eventMessage"
                        text: eventRow.message
                        textFormat: Text.PlainText
                        color: root.severityColor(eventRow.severity)
                        font.pixelSize: root.rowFontSize
                        wrapMode: Text.Wrap
                    }
                    Text {
                        Layout.fillWidth: true
                        objectName: "eventDetail"
                        text: eventRow.detail
                        textFormat: Text.PlainText
                        color: TmUtils.Colors.textTertiary
                        font.pixelSize: root.rowFontSize
                        wrapMode: Text.Wrap
                        visible: eventRow.hasDetail
                    }
                }
            }
        }
    }
}
