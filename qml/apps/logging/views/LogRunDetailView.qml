import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQml.Models
import apps.logging
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

// The selected recording on its OVERVIEW and ANALYSIS tabs, or an external log folder straight on
// its analysis under a folder banner. Passes its state down and the panels' requests up.
Item {
    id: root

    required property LogRunState logRunState
    required property LogSignalSelectionState signalState

    readonly property bool _showOverviewPanel: logRunState.runId !== "external"
    readonly property bool analysisActive: !_showOverviewPanel || tabBar.currentIndex === 1
    readonly property real viewStartUs: analysisPanel.viewStartUs
    readonly property real viewEndUs: analysisPanel.viewEndUs

    signal paneActivated(int index)
    signal paneAddRequested(int belowIndex)
    signal paneRemoveRequested(int index)
    signal signalDroppedOnPane(int index, string name)
    signal signalRemoveRequested(string name)
    signal openFolderRequested(string path)
    signal archiveRetryRequested()

    function runSelected() {
        analysisPanel.runSelected()
    }

    function focusOnRange(t0Us, t1Us) {
        analysisPanel.focusOnRange(t0Us, t1Us)
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TmControls.TmTabBar {
            id: tabBar

            objectName: "tabBar"
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.preferredHeight: visible ? 48 : 0
            visible: root._showOverviewPanel

            model: ObjectModel {
                TmControls.TmTabButton {
                    objectName: "overviewTab"
                    index: 0
                    text: "OVERVIEW"
                }
                TmControls.TmTabButton {
                    objectName: "analysisTab"
                    index: 1
                    text: "ANALYSIS"
                }
            }
        }

        Rectangle {
            objectName: "folderBanner"
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.preferredHeight: visible ? 48 : 0
            visible: !root._showOverviewPanel
            color: TmUtils.Colors.transparent

            Row {
                spacing: TmUtils.Sizing.spacingMedium

                TmControls.TmIcon {
                    iconSource: TmUtils.Icons.folder
                    iconColor: TmUtils.Colors.textSecondary
                    size: TmControls.TmIconButton.Size.Medium
                }

                Label {
                    objectName: "bannerPath"
                    text: root.logRunState.externalUrl
                    textFormat: Text.PlainText
                    font.pixelSize: 14
                    color: TmUtils.Colors.textSecondary
                }
            }
        }

        // The two pages are anchored items switched by visibility, not a StackLayout: Qt 6.4's
        // StackLayout sizes a page only while it is current, so ANALYSIS came back relaid at once at
        // OVERVIEW's width and again as the event panel returned. A text that changed between the two
        // (the range header of an open that just ended) had its new width dropped by the header row,
        // which then kept the arrangement of the text before for good: the range 0 wide.
        Item {
            id: pages

            objectName: "pages"
            Layout.fillWidth: true
            Layout.fillHeight: true

            readonly property int currentIndex: root._showOverviewPanel ? tabBar.currentIndex : 1

            Loader {
                objectName: "overviewPage"
                anchors.fill: parent
                visible: pages.currentIndex === 0
                active: root._showOverviewPanel

                sourceComponent: ScrollView {
                    id: overviewScroll

                    clip: true
                    contentWidth: availableWidth

                    Item {
                        width: overviewScroll.availableWidth
                        implicitHeight: overviewPanel.implicitHeight + 24

                        LogRunOverviewPanel {
                            id: overviewPanel

                            objectName: "overviewPanel"
                            x: 36
                            y: 12
                            width: root.width - 72
                            logRunState: root.logRunState
                            onOpenFolderRequested: path => root.openFolderRequested(path)
                            onArchiveRetryRequested: root.archiveRetryRequested()
                        }
                    }
                }
            }

            LogRunAnalysisPanel {
                id: analysisPanel

                objectName: "analysisPanel"
                anchors.fill: parent
                visible: pages.currentIndex === 1
                logRunState: root.logRunState
                signalState: root.signalState
                onPaneActivated: index => root.paneActivated(index)
                onPaneAddRequested: belowIndex => root.paneAddRequested(belowIndex)
                onPaneRemoveRequested: index => root.paneRemoveRequested(index)
                onSignalDroppedOnPane: (index, name) => root.signalDroppedOnPane(index, name)
                onSignalRemoveRequested: name => root.signalRemoveRequested(name)
                onArchiveRetryRequested: root.archiveRetryRequested()
            }
        }
    }
}
