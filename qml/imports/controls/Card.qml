import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Qt5Compat.GraphicalEffects
import imports.utils 1.0 as TmUtils

// A framed block of content: optional header (title and sub-header, or a header component),
// divider, content, optional footer, loading veil and an optional click behaviour.
Pane {
    id: root

    property string variant: "elevated"
    property int elevation: 2
    property bool clickable: false
    property bool loading: false
    property string headerText: ""
    property string subHeaderText: ""
    property bool showDivider: headerText !== ""
    property color borderColor: _theme.borderPrimary
    property real borderWidth: variant === "outlined" ? _theme.bordersNormal : 0
    property alias headerItem: headerLoader.sourceComponent
    property alias footerItem: footerLoader.sourceComponent
    property alias cardContent: contentArea.children
    property int contentSpacing: _theme.spacingMd
    property int headerSpacing: _theme.spacingSm

    signal clicked()
    signal headerClicked()

    function getBackgroundColor() {
        if (variant === "filled")
            return _theme.surfaceSecondary
        if (variant === "outlined")
            return _theme.surfacePrimary
        return _theme.elevationLevel2
    }

    function getElevation() {
        return variant === "elevated" ? elevation : 0
    }

    function addContent(component) {
        component.parent = contentArea
    }

    function setHeader(component) {
        headerItem = component
    }

    function setFooter(component) {
        footerItem = component
    }

    // The card's theme roles, taken from the application's palette and sizes.
    readonly property QtObject _theme: QtObject {
        readonly property color borderPrimary: TmUtils.Colors.cardBorder
        readonly property color surfacePrimary: TmUtils.Colors.surface
        readonly property color surfaceSecondary: TmUtils.Colors.surfaceVariant
        readonly property color elevationLevel2: TmUtils.Colors.cardBackground
        readonly property color backgroundPrimary: TmUtils.Colors.background
        readonly property color primaryMain: TmUtils.Colors.accent
        readonly property color textPrimary: TmUtils.Colors.textPrimary
        readonly property color textSecondary: TmUtils.Colors.textSecondary
        readonly property int bordersNormal: TmUtils.Sizing.borderSmall
        readonly property int spacingXs: TmUtils.Sizing.marginSmall / 2
        readonly property int spacingSm: TmUtils.Sizing.marginSmall
        readonly property int spacingMd: TmUtils.Sizing.marginMedium
        readonly property int paddingHorizontal: TmUtils.Sizing.marginLarge
        readonly property int paddingVertical: TmUtils.Sizing.marginMedium
        readonly property int minHeight: 80
        readonly property int titlePixelSize: TmUtils.Sizing.fontSizeMedium
        readonly property int bodyPixelSize: TmUtils.Sizing.fontSizeSmall + 2
    }

    Material.elevation: 6
    implicitWidth: 280
    implicitHeight: Math.max(_theme.minHeight,
                             headerContainer.height + contentArea.implicitHeight + footerLoader.height
                             + (showDivider ? divider.height : 0) + topPadding + bottomPadding)
    padding: _theme.paddingHorizontal
    topPadding: headerText !== "" ? _theme.spacingSm : _theme.paddingVertical
    bottomPadding: _theme.paddingVertical

    state: loading ? "loading" : ""
    states: State {
        name: "loading"
        PropertyChanges { target: cardMouseArea; enabled: false }
    }

    Accessible.role: clickable ? Accessible.Button : Accessible.Pane
    Accessible.name: headerText
    Accessible.description: subHeaderText
    Accessible.onPressAction: {
        if (clickable)
            root.clicked()
    }

    background: Item {
        // The shadow is drawn from a copy of the panel's shape, so it never is part of its own source.
        DropShadow {
            anchors.fill: backgroundRect
            source: backgroundRect
            visible: root.variant === "elevated" && root.elevation > 0
            horizontalOffset: 0
            verticalOffset: root.elevation
            radius: root.elevation * 2
            samples: radius * 2 + 1
            color: "#000000"
            opacity: 0.2
        }

        Rectangle {
            id: backgroundRect

            objectName: "cardBackground"
            anchors.fill: parent
            radius: 8
            color: "#444444"
            border.width: root.borderWidth
            border.color: root.borderColor

            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: "pink"
                visible: root.clickable
                opacity: root.clickable && cardMouseArea.containsMouse ? 0.08 : 0

                Behavior on opacity {
                    NumberAnimation { duration: 150; easing.type: Easing.OutQuad }
                }
            }

            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: root._theme.backgroundPrimary
                opacity: 0.8
                visible: root.loading

                BusyIndicator {
                    anchors.centerIn: parent
                    running: root.loading
                    Material.accent: root._theme.primaryMain
                }
            }
        }
    }

    MouseArea {
        id: cardMouseArea
        anchors.fill: parent
        enabled: root.clickable && !root.loading
        hoverEnabled: root.clickable
        cursorShape: root.clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.clicked()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: headerContainer

            Layout.fillWidth: true
            visible: root.headerText !== "" || headerLoader.item !== null
            Layout.preferredHeight: visible ? headerLayout.implicitHeight : 0
            height: Layout.preferredHeight

            ColumnLayout {
                id: headerLayout

                anchors.fill: parent
                spacing: root.headerSpacing

                Loader {
                    id: headerLoader
                    Layout.fillWidth: true
                    visible: item !== null
                }

                ColumnLayout {
                    id: defaultHeaderColumnLayout

                    Layout.fillWidth: true
                    spacing: root._theme.spacingXs
                    visible: root.headerText !== "" && headerLoader.item === null

                    MouseArea {
                        Layout.fillWidth: true
                        Layout.preferredHeight: headerTitle.implicitHeight
                                                + (root.subHeaderText !== "" ? subHeaderLabel.implicitHeight + parent.spacing : 0)
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: root.headerClicked()

                        ColumnLayout {
                            anchors.fill: parent
                            spacing: root._theme.spacingXs

                            Label {
                                id: headerTitle
                                Layout.fillWidth: true
                                text: root.headerText
                                font.pixelSize: root._theme.titlePixelSize
                                font.weight: Font.Medium
                                color: root._theme.textPrimary
                                elide: Text.ElideRight
                            }

                            Label {
                                id: subHeaderLabel
                                Layout.fillWidth: true
                                text: root.subHeaderText
                                visible: text !== ""
                                font.pixelSize: root._theme.bodyPixelSize
                                color: root._theme.textSecondary
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            id: divider
            Layout.fillWidth: true
            Layout.preferredHeight: root._theme.bordersNormal
            Layout.topMargin: root._theme.spacingSm
            Layout.bottomMargin: root._theme.spacingSm
            color: root._theme.borderPrimary
            visible: root.showDivider && headerContainer.visible
        }

        Item {
            id: contentArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: divider.visible ? 0 : headerContainer.visible ? root._theme.spacingSm : 0
        }

        Loader {
            id: footerLoader
            Layout.fillWidth: true
            visible: item !== null
            Layout.topMargin: item !== null ? root._theme.spacingSm : 0
        }
    }
}
