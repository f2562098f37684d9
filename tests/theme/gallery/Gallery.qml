import QtQuick
import QtQuick.Layouts
import QtQml.Models
import QtQuick.Controls
import QtQuick.Controls.Material
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls
import imports.popups 1.0 as TmPopups
import imports.video 1.0 as TmVideo

// One page with every basic control and the dialogs on their shared base, for a look by eye.
Rectangle {
    id: page

    width: 1280
    height: 860
    color: TmUtils.Colors.background

    readonly property var iconNames: [
        "minimizeLight", "maximizeLight", "closeLight", "home", "settings", "dashboard", "dashboardAdd",
        "dashboardEdit", "arrowDropUp", "arrowDropDown", "arrowLeft", "arrowRight", "arrowDown", "arrowUp",
        "chevronLeft", "chevronRight", "leftPanelOpen", "leftPanelClose", "rightPanelOpen", "rightPanelClose",
        "user", "userSettings", "edit", "signal", "plus", "minus", "circle", "checkCircle", "warning", "error",
        "info", "resizeLeftBottom", "resizeLeftTop", "resizeRightBottom", "dragHandleVertical",
        "dragHandleHorizontal", "crosshair", "gridOff", "gridOn", "pause", "resume", "zoomReset",
        "questionExchange", "interpolateOff", "trendingUp", "save", "cancelCircle", "del", "check", "close",
        "lineAxis", "replay", "scatterPlot", "play", "stop", "stopFilled", "record", "folder", "list", "tandemix"
    ]
    readonly property int iconCount: iconNames.length

    function openMenu() {
        menu.popup(menuAnchor, 0, 0)
    }
    // Both have faded in.
    readonly property bool popupsOpened: menu.opened && tooltip.opened

    // The accent as the theme has it and as a control inherits it.
    readonly property color accent: TmUtils.Colors.accent
    function accentOf(control) {
        return control.Material.accent
    }
    function setAccent(key) {
        TmUtils.ThemeManager.setAccentByKey(key)
    }
    function setTheme(name) {
        TmUtils.ThemeManager.setTheme(name)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: TmUtils.Sizing.marginLarge
        spacing: TmUtils.Sizing.spacingMedium

        RowLayout {
            spacing: 24
            TmControls.TmH3 { text: "Heading 3" }
            TmControls.TmH5 { text: "Heading 5" }
            TmControls.TmH6 { text: "Heading 6" }
            TmControls.TmB1 { text: "Body 1" }
            TmControls.TmB2 { text: "Body 2, cut short by eliding"; Layout.preferredWidth: 120 }
            TmControls.TmSubHeading { text: "Com Status:" }
            TmControls.TmLinkButton { text: "tandemix link"; link: "about:blank"; Layout.preferredWidth: implicitWidth + 90 }
        }

        RowLayout {
            spacing: 12
            TmControls.TmButton { text: "Plain" }
            TmControls.TmButton {
                text: "Connect"
                customBackground: TmUtils.Colors.accent
                customForeground: TmUtils.Colors.accentText
            }
            TmControls.TmButton { text: "Remove"; customBackground: "#c0392b"; customForeground: "white" }
            TmControls.TmButton { text: "Flat"; flat: true }
            TmControls.TmCheckBox { text: "Auto Y"; checked: true }
            TmControls.TmSwitch { checked: true; text: "On" }
            TmControls.TmSwitch { checked: false; text: "Off" }
            TmControls.TmSwitch { dense: false; checked: true; enabled: false; text: "Disabled" }
            TmControls.TmBusyIndicator { running: true; Layout.preferredHeight: 40; Layout.preferredWidth: 40 }
        }

        RowLayout {
            spacing: 12
            TmControls.TmTextField { placeholderText: "Text field"; Layout.preferredWidth: 180 }
            TmControls.TmNumberField { number: 12.5; Layout.preferredWidth: 120 }
            TmControls.TmSpinBox { from: 1; to: 10; value: 4 }
            TmControls.TmComboBox { model: ["ms", "s", "min"] }
            TmControls.TmSearchableComboBox {
                imodel: ["Speed", "Motor temp", "Pressure"]
                selectedText: "Pressure"
                Layout.preferredWidth: 200
            }
            TmControls.TmSearchableComboBox { imodel: ["Speed"]; placeholderText: "pick a signal" }
        }

        RowLayout {
            spacing: 12
            TmControls.TmSlider { from: 5; to: 300; value: 120; Layout.preferredWidth: 160 }
            TmControls.TmRangeSlider { from: 0; to: 10; first.value: 2; second.value: 7; Layout.preferredWidth: 160 }
            TmControls.TmItemDelegate { text: "Item delegate" }
            TmControls.TmTabBarMaterial {
                Layout.preferredWidth: 360
                TmControls.TmRemovableTabButton { text: "Dashboard 1"; width: 120 }
                TmControls.TmRemovableTabButton { text: "Dashboard with a long name"; width: 120 }
                TmControls.TmRemovableTabButton { text: "Third"; width: 120; showRemoveButton: false }
            }
        }

        TmControls.TmTabBar {
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.preferredHeight: 48
            model: ObjectModel {
                TmControls.TmTabButton { text: "com"; index: 0 }
                TmControls.TmTabButton { text: "logging"; index: 1 }
                TmControls.TmTabButton { text: "removable"; index: 2; showIcon: true; showRemoveButton: true }
            }
        }

        RowLayout {
            spacing: 12
            Repeater {
                model: 4
                TmControls.TmIconButton {
                    required property int index
                    iconSource: TmUtils.Icons.settings
                    variant: index
                    size: TmControls.TmIconButton.Size.Medium
                }
            }
            TmControls.TmIconButton { iconSource: TmUtils.Icons.play; size: TmControls.TmIconButton.Size.Small }
            TmControls.TmIconButton { iconSource: TmUtils.Icons.record; size: TmControls.TmIconButton.Size.Large; iconColor: TmUtils.Colors.error }
            Repeater {
                model: 4
                TmControls.TmIcon {
                    required property int index
                    iconSource: TmUtils.Icons.info
                    iconColor: TmUtils.Colors.accent
                    variant: index
                }
            }
            TmControls.TmIcon { iconSource: TmUtils.Icons.tandemix; Layout.preferredWidth: 60; Layout.preferredHeight: 36 }
            TmControls.ColoredImage { source: TmUtils.Images.brandLogoSource; height: 24; color: TmUtils.Colors.textPrimary }
            Item {
                id: menuAnchor
                Layout.preferredWidth: 230
                Layout.preferredHeight: 48
                TmControls.TmToolTip { id: tooltip; visible: true; text: "A themed tooltip" }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 10
            Repeater {
                model: page.iconNames
                TmControls.ColoredImage {
                    required property string modelData
                    source: TmUtils.Icons[modelData]
                    height: 24
                    width: 24
                    color: TmUtils.Colors.textSecondary
                }
            }
        }

        Item { Layout.fillHeight: true }
    }

    TmControls.TmContextMenu {
        id: menu
        TmControls.TmContextMenuItem { text: "Add graph" }
        TmControls.TmContextMenuItem { text: "Hidden"; visible: false }
        TmControls.TmContextMenuSeparator {}
        TmControls.TmContextMenuItem { text: "Disabled entry"; enabled: false }
        TmControls.TmContextMenuItem { text: "Reset zoom" }
    }

    // The dialogs, each opened by the test on its own.
    TmPopups.AboutToQuitDialog {
        objectName: "aboutToQuitDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        recording: true
    }
    TmPopups.TmDialog {
        objectName: "titledDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: "A dialog with a title"
        standardButtons: Dialog.Ok | Dialog.Cancel
        Label { text: "Its buttons come from the standard set." }
    }
    TmVideo.VideoSourceDialog {
        objectName: "videoSourceDialog"
    }
}
