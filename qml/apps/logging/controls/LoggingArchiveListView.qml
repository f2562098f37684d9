import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// Every recording, grouped by the session it was recorded in. A click reports the run upward; the
// view shows the selection it is given and opens the group that holds it.
Item {
    id: root

    property alias model: listView.model
    property alias count: listView.count
    property string selectedRunId: ""
    // Whether each group is open, by its session: the rows are made anew whenever the list is read
    // again (a recording starts or stops) and as they scroll into view, and must not fold up then.
    property var _openGroups: ({})

    signal runSelected(string runId)

    function _groupKey(sessionId, isOrphan) {
        return isOrphan ? "orphan" : String(sessionId)
    }

    function _setGroupOpen(key, open) {
        if (_openGroups[key] === open)
            return
        const copy = Object.assign({}, _openGroups)
        copy[key] = open
        _openGroups = copy
    }

    implicitHeight: listView.contentHeight

    function statusColor(status) {
        switch (status) {
        case 0: return TmUtils.Colors.success
        case 1: return TmUtils.Colors.warning
        case 2: return TmUtils.Colors.info
        case 3: return TmUtils.Colors.error
        default: return TmUtils.Colors.textTertiary
        }
    }

    ListView {
        id: listView

        // The groups leave room for the bar, which would stand over their counts.
        readonly property real rowWidth: width - scrollBar.room

        objectName: "groupList"
        anchors.fill: parent
        spacing: 0
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        boundsMovement: Flickable.StopAtBounds
        ScrollBar.vertical: TmControls.TmListScrollBar {
            id: scrollBar

            objectName: "groupScrollBar"
        }

        delegate: Item {
            id: groupDelegate

            required property var sessionId
            required property var sessionName
            required property var isOrphan
            required property var runs
            readonly property string groupKey: root._groupKey(sessionId, isOrphan)
            readonly property bool expanded: root._openGroups[groupKey] === true

            objectName: "groupDelegate"
            width: listView.rowWidth
            height: groupLayout.implicitHeight

            // Opens the group when it holds the selected recording; a group the user folded or
            // unfolded before keeps that state until the selection changes.
            function _openForSelection(always) {
                if (!runs || (!always && root._openGroups[groupKey] !== undefined))
                    return
                for (let i = 0; i < runs.length; ++i) {
                    if (runs[i] && runs[i].runId === root.selectedRunId) {
                        root._setGroupOpen(groupKey, true)
                        return
                    }
                }
            }

            Component.onCompleted: _openForSelection(false)

            Connections {
                target: root
                function onSelectedRunIdChanged() {
                    groupDelegate._openForSelection(true)
                }
            }

            ColumnLayout {
                id: groupLayout

                width: parent.width
                spacing: 0

                Rectangle {
                    id: header

                    objectName: "groupHeader"
                    Layout.fillWidth: true
                    implicitHeight: headerRow.implicitHeight + 2 * TmUtils.Sizing.marginSmall
                    radius: TmUtils.Sizing.radiusSmall
                    color: headerMouse.pressed ? TmUtils.Colors.pressed
                                               : headerMouse.containsMouse ? TmUtils.Colors.hover : TmUtils.Colors.transparent

                    RowLayout {
                        id: headerRow

                        anchors.fill: parent
                        anchors.margins: TmUtils.Sizing.marginMedium
                        spacing: TmUtils.Sizing.spacingMedium

                        Label {
                            objectName: "chevron"
                            text: groupDelegate.expanded ? "\u25BC" : "\u25B6"
                            color: TmUtils.Colors.textTertiary
                            font.pixelSize: TmUtils.Sizing.fontSizeSmall
                        }

                        Label {
                            objectName: "sessionName"
                            Layout.fillWidth: true
                            text: TmUtils.NameFormat.line(String(groupDelegate.sessionName)).toUpperCase()
                            textFormat: Text.PlainText
                            font.bold: true
                            font.pixelSize: TmUtils.Sizing.fontSizeSmall
                            color: TmUtils.Colors.textTertiary
                            elide: Text.ElideRight
                        }

                        Label {
                            objectName: "runCount"
                            text: groupDelegate.runs ? String(groupDelegate.runs.length) : "0"
                            font.pixelSize: TmUtils.Sizing.fontSizeSmall
                            color: TmUtils.Colors.textTertiary
                        }
                    }

                    MouseArea {
                        id: headerMouse

                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root._setGroupOpen(groupDelegate.groupKey, !groupDelegate.expanded)
                    }
                }

                ListView {
                    id: runsList

                    objectName: "runsList"
                    Layout.fillWidth: true
                    Layout.preferredHeight: groupDelegate.expanded ? contentHeight : 0
                    Layout.topMargin: groupDelegate.expanded ? TmUtils.Sizing.marginMedium : 0
                    Layout.leftMargin: groupDelegate.expanded ? TmUtils.Sizing.marginSmall : 0
                    Layout.rightMargin: groupDelegate.expanded ? TmUtils.Sizing.marginSmall : 0
                    model: groupDelegate.runs
                    spacing: 2
                    clip: true
                    interactive: false
                    visible: groupDelegate.expanded

                    Behavior on Layout.preferredHeight {
                        enabled: groupDelegate.expanded
                        NumberAnimation { duration: 250; easing.type: Easing.OutQuad }
                    }

                    delegate: Rectangle {
                        id: runDelegate

                        required property var modelData
                        readonly property var run: modelData
                        readonly property string runId: run && run.runId ? run.runId : ""
                        readonly property int status: run && typeof run.status === "number" ? run.status : -1
                        readonly property int statusDotSize: status === 0 ? 10 : 8

                        objectName: "runDelegate"
                        width: ListView.view.width
                        height: runLayout.implicitHeight + 2 * TmUtils.Sizing.marginSmall
                        radius: TmUtils.Sizing.radiusSmall
                        color: runId !== "" && runId === root.selectedRunId
                               ? TmUtils.Colors.selected
                               : runMouse.containsMouse ? TmUtils.Colors.hover : TmUtils.Colors.transparent

                        Behavior on color {
                            ColorAnimation { duration: 120 }
                        }

                        RowLayout {
                            id: runLayout

                            anchors.fill: parent
                            anchors.margins: TmUtils.Sizing.marginSmall
                            anchors.leftMargin: TmUtils.Sizing.marginMedium
                            spacing: TmUtils.Sizing.spacingMedium

                            Rectangle {
                                objectName: "statusDot"
                                width: runDelegate.statusDotSize
                                height: runDelegate.statusDotSize
                                Layout.preferredWidth: runDelegate.statusDotSize
                                Layout.preferredHeight: runDelegate.statusDotSize
                                Layout.alignment: Qt.AlignVCenter
                                radius: 100
                                color: root.statusColor(runDelegate.status)
                            }

                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 2

                                Label {
                                    objectName: "runName"
                                    Layout.fillWidth: true
                                    text: runDelegate.run && runDelegate.run.name ? TmUtils.NameFormat.line(runDelegate.run.name) : ""
                                    textFormat: Text.PlainText
                                    font.pixelSize: TmUtils.Sizing.fontSizeSmall
                                    color: TmUtils.Colors.textPrimary
                                    elide: Text.ElideRight
                                }

                                Label {
                                    objectName: "startTime"
                                    text: runDelegate.run
                                          ? Qt.formatDateTime(new Date(runDelegate.run.startTime * 1000), "yyyy-MM-dd hh:mm")
                                          : ""
                                    font.pixelSize: TmUtils.Sizing.fontSizeXSmall
                                    color: TmUtils.Colors.textTertiary
                                }
                            }

                            TmControls.TmIcon {
                                iconSource: TmUtils.Icons.save
                                iconColor: TmUtils.Colors.primaryContainerText
                                Layout.preferredWidth: 36
                                Layout.preferredHeight: 36
                                Layout.alignment: Qt.AlignVCenter
                            }
                        }

                        MouseArea {
                            id: runMouse

                            anchors.fill: parent
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                if (runDelegate.runId !== "")
                                    root.runSelected(runDelegate.runId)
                            }
                        }
                    }
                }

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 1
                    color: TmUtils.Colors.divider
                }
            }
        }
    }

    ColumnLayout {
        objectName: "emptyState"
        anchors.centerIn: parent
        width: parent.width * 0.8
        spacing: 12
        visible: listView.count === 0

        Label {
            objectName: "emptyTitle"
            Layout.fillWidth: true
            // A list that could not be read is not known to be empty.
            text: root.model && root.model.readFailed ? "Recordings cannot be read yet" : "No recordings yet"
            textFormat: Text.PlainText
            font.pixelSize: 16
            font.bold: true
            color: TmUtils.Colors.textPrimary
            horizontalAlignment: Text.AlignHCenter
        }

        Label {
            objectName: "emptyDetail"
            Layout.fillWidth: true
            text: root.model && root.model.readFailed
                  ? "The database is in use by another program. The list fills in as soon as it can be read."
                  : "Enable logging on a session to start recording."
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: TmUtils.Colors.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
