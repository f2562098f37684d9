import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import apps.logging
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The collapsible event search at the right edge of the logging page: conditions, how they join, the
// shortest event, the merge gap and the scope, then Find and the found events. It only reads its
// state; every edit leaves as a signal and comes back through the state.
Rectangle {
    id: root

    required property LogEventQueryState state
    property bool expanded: true
    readonly property int expandedWidth: 320
    readonly property int collapsedWidth: 36
    /// Height of one row of the result list.
    readonly property real resultRowHeight: rowProbe.implicitHeight + TmUtils.Sizing.marginSmall

    signal conditionChanged(int index, string field, var value)
    signal conditionAdded()
    signal conditionRemoved(int index)
    signal matchAllChanged(bool matchAll)
    signal minDurationChanged(real us)
    signal mergeGapChanged(real us)
    signal wholeSessionChanged(bool wholeSession)
    signal findRequested()
    signal eventActivated(real startUs, real endUs)

    readonly property string _summaryText: {
        const summary = state ? (state.summary ?? {}) : {}
        const count = summary.count ?? 0
        if (count === 0)
            return qsTr("No events matched.")
        if (summary.truncated === true)
            return qsTr("%1 of many · raise the minimum duration").arg(count)
        const total = LogTimeFormat.durationUs(summary.totalDurationUs ?? 0)
        return count === 1 ? qsTr("1 event · %1 total").arg(total) : qsTr("%1 events · %2 total").arg(count).arg(total)
    }

    color: TmUtils.Colors.surfaceContainer

    // Measures the text of a result row, which sets the row's height.
    Label {
        id: rowProbe

        visible: false
        text: "0"
        font.pixelSize: TmUtils.Sizing.fontSizeSmall
    }

    // A duration in microseconds as a number and a unit; a typed number or a new unit is reported
    // as edited(us) and the owner's value comes back through `us`.
    component DurationField: RowLayout {
        id: field

        property string label: ""
        property real us: 0
        readonly property var _units: [
            { text: qsTr("ms"), us: 1000 },
            { text: qsTr("s"), us: 1000000 },
            { text: qsTr("min"), us: 60000000 }
        ]
        readonly property int _unitIndex: us % 60000000 === 0 ? 2 : us % 1000000 === 0 ? 1 : 0

        signal edited(real us)

        spacing: 6

        Label {
            Layout.preferredWidth: 56
            text: field.label
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            color: TmUtils.Colors.textSecondary
        }

        TmControls.TmNumberField {
            id: amount

            objectName: "amount"
            Layout.fillWidth: true
            implicitWidth: 0
            minimum: 0
            number: field.us / field._units[field._unitIndex].us
            onNumberEdited: number => field.edited(number * field._units[unit.currentIndex].us)
        }

        TmControls.TmComboBox {
            id: unit

            objectName: "unit"
            Layout.preferredWidth: 76
            textRole: "text"
            model: field._units
            onActivated: index => {
                const value = amount.parse(amount.text)
                if (isFinite(value))
                    field.edited(value * field._units[index].us)
            }

            Binding on currentIndex {
                value: field._unitIndex
                when: !amount.activeFocus
                restoreMode: Binding.RestoreNone
            }
        }
    }

    ColumnLayout {
        objectName: "collapsedStrip"
        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginSmall
        spacing: TmUtils.Sizing.marginSmall
        visible: !root.expanded

        TmControls.TmIconButton {
            objectName: "expandButton"
            Layout.alignment: Qt.AlignHCenter
            iconSource: TmUtils.Icons.leftPanelClose
            variant: TmControls.TmIconButton.Variant.Flat
            size: TmControls.TmIconButton.Size.Small
            onClicked: root.expanded = true
        }

        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 24
            text: qsTr("EVENTS")
            rotation: 90
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            font.bold: true
            color: TmUtils.Colors.textTertiary
        }

        Label {
            objectName: "collapsedCount"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 36
            visible: root.state.events.length > 0
            text: root.state.events.length
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            color: TmUtils.Colors.accent
        }

        Item {
            Layout.fillHeight: true
        }
    }

    ColumnLayout {
        objectName: "openPanel"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 4
        anchors.bottomMargin: 6
        spacing: TmUtils.Sizing.marginMedium
        visible: root.expanded

        RowLayout {
            Layout.fillWidth: true

            Label {
                Layout.fillWidth: true
                text: qsTr("EVENTS")
                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                font.bold: true
                color: TmUtils.Colors.textTertiary
            }

            TmControls.TmIconButton {
                objectName: "collapseButton"
                iconSource: TmUtils.Icons.rightPanelClose
                variant: TmControls.TmIconButton.Variant.Flat
                size: TmControls.TmIconButton.Size.Small
                onClicked: root.expanded = false
            }
        }

        // The conditions take what the fixed rows and five result rows leave, and scroll within it.
        Flickable {
            id: conditionsView

            objectName: "conditionsView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            Layout.maximumHeight: contentHeight
            contentWidth: width
            contentHeight: conditionColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            boundsMovement: Flickable.StopAtBounds

            // Set by "+ condition": the new block is scrolled into view once it is laid out.
            property bool _showEnd: false
            onContentHeightChanged: {
                if (_showEnd) {
                    _showEnd = false
                    contentY = Math.max(0, contentHeight - height)
                }
            }
            onHeightChanged: contentY = Math.min(contentY, Math.max(0, contentHeight - height))

            ScrollBar.vertical: TmControls.TmListScrollBar {
                id: conditionsBar

                objectName: "conditionsBar"
            }

            ColumnLayout {
                id: conditionColumn

                width: conditionsView.width - (conditionsBar.needed ? conditionsBar.room + 2 : 0)
                spacing: 6

                Repeater {
                    objectName: "conditionBlocks"
                    model: root.state.conditions.length

                    delegate: ColumnLayout {
                        id: block

                        required property int index

                        objectName: "conditionBlock"
                        Layout.fillWidth: true
                        spacing: 6

                        RowLayout {
                            objectName: "connector"
                            Layout.fillWidth: true
                            spacing: 6
                            visible: block.index > 0

                            Rectangle {
                                Layout.fillWidth: true
                                implicitHeight: 1
                                color: TmUtils.Colors.divider
                            }

                            TmControls.TmComboBox {
                                objectName: "matchBox"
                                Layout.preferredWidth: 72
                                implicitHeight: 32
                                topPadding: 2
                                bottomPadding: 2
                                font.pixelSize: TmUtils.Sizing.fontSizeSmall
                                model: [qsTr("and"), qsTr("or")]
                                currentIndex: root.state.matchAll ? 0 : 1
                                onActivated: index => root.matchAllChanged(index === 0)
                            }

                            Rectangle {
                                Layout.fillWidth: true
                                implicitHeight: 1
                                color: TmUtils.Colors.divider
                            }
                        }

                        EventConditionRow {
                            objectName: "conditionRow"
                            Layout.fillWidth: true
                            condition: root.state.conditions[block.index] ?? ({})
                            signalNames: root.state.signalNames
                            removable: root.state.conditions.length > 1
                            onChanged: (field, value) => root.conditionChanged(block.index, field, value)
                            onRemoveRequested: root.conditionRemoved(block.index)
                        }
                    }
                }
            }
        }

        TmControls.TmButton {
            objectName: "addConditionButton"
            Layout.fillWidth: true
            flat: true
            text: qsTr("+ condition")
            onClicked: {
                conditionsView._showEnd = true
                root.conditionAdded()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: TmUtils.Colors.divider
        }

        DurationField {
            objectName: "minDurationField"
            Layout.fillWidth: true
            label: qsTr("lasting ≥")
            us: root.state.minDurationUs
            onEdited: us => root.minDurationChanged(us)
        }

        DurationField {
            objectName: "mergeGapField"
            Layout.fillWidth: true
            label: qsTr("merge <")
            us: root.state.mergeGapUs
            onEdited: us => root.mergeGapChanged(us)
        }

        TmControls.TmComboBox {
            objectName: "scopeBox"
            Layout.fillWidth: true
            model: [qsTr("search the whole session"), qsTr("search the current view")]
            currentIndex: root.state.wholeSession ? 0 : 1
            onActivated: index => root.wholeSessionChanged(index === 0)
        }

        TmControls.TmButton {
            objectName: "findButton"
            Layout.fillWidth: true
            text: root.state.busy ? qsTr("Searching…") : qsTr("Find events")
            enabled: root.state.canRun && !root.state.busy
            onClicked: root.findRequested()
        }

        Label {
            objectName: "errorLine"
            Layout.fillWidth: true
            visible: root.state.error !== ""
            text: root.state.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            color: TmUtils.Colors.error
        }

        Label {
            objectName: "summaryLine"
            Layout.fillWidth: true
            visible: root.state.error === "" && root.state.summary !== null && root.state.summary !== undefined
                     && root.state.summary.count !== undefined
            text: root._summaryText
            wrapMode: Text.Wrap
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            color: root.state.stale ? TmUtils.Colors.textTertiary : TmUtils.Colors.textSecondary
        }

        Label {
            objectName: "staleNotice"
            Layout.fillWidth: true
            visible: root.state.stale && root.state.events.length > 0
            text: qsTr("query edited — these results are from the previous one")
            wrapMode: Text.Wrap
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            color: TmUtils.Colors.warning
        }

        ListView {
            id: results

            objectName: "results"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // At least five result rows stay in view, however many conditions there are.
            Layout.minimumHeight: 5 * root.resultRowHeight
            Layout.preferredHeight: Layout.minimumHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            boundsMovement: Flickable.StopAtBounds
            model: root.state.events
            opacity: root.state.stale ? 0.5 : 1

            ScrollBar.vertical: TmControls.TmListScrollBar {
                id: resultsBar

                objectName: "resultsScrollBar"
            }

            delegate: Rectangle {
                id: eventRow

                required property var modelData

                objectName: "eventRow"
                // Clear of the bar, which would stand over the durations.
                width: results.width - resultsBar.room
                height: root.resultRowHeight
                radius: TmUtils.Sizing.radiusSmall
                color: rowMouse.containsMouse ? TmUtils.Colors.hover : TmUtils.Colors.transparent

                RowLayout {
                    id: rowContent

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: TmUtils.Sizing.marginSmall
                    anchors.rightMargin: TmUtils.Sizing.marginSmall
                    anchors.verticalCenter: parent.verticalCenter

                    Label {
                        objectName: "eventStart"
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        text: LogTimeFormat.instant(eventRow.modelData.startUs, true)
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                        color: TmUtils.Colors.textPrimary
                    }

                    Label {
                        objectName: "eventDuration"
                        text: LogTimeFormat.durationUs(eventRow.modelData.durationUs)
                        font.pixelSize: TmUtils.Sizing.fontSizeSmall
                        color: TmUtils.Colors.textTertiary
                    }
                }

                MouseArea {
                    id: rowMouse

                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.eventActivated(eventRow.modelData.startUs, eventRow.modelData.endUs)
                }
            }
        }

        Label {
            objectName: "hintLine"
            Layout.fillWidth: true
            visible: root.state.signalNames.length === 0
            text: qsTr("Open a recording to query its signals.")
            wrapMode: Text.Wrap
            font.pixelSize: TmUtils.Sizing.fontSizeSmall
            color: TmUtils.Colors.textTertiary
        }
    }
}
