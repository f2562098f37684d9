import QtQuick
import QtQml.Models
import QtQuick.Controls.Material
import QtTest
import imports.utils 1.0 as TmUtils
import imports.controls 1.0 as TmControls

TestCase {
    id: testCase
    name: "Controls"
    when: windowShown
    visible: true
    width: 600
    height: 400

    function cleanup() {
        TmUtils.ThemeManager.setAccentByKey("cyan")
    }

    Component { id: textField; TmControls.TmTextField {} }
    Component { id: checkBox; TmControls.TmCheckBox {} }
    Component { id: comboBox; TmControls.TmComboBox {} }
    Component { id: searchableComboBox; TmControls.TmSearchableComboBox {} }
    Component { id: tabBarMaterial; TmControls.TmTabBarMaterial {} }
    Component { id: button; TmControls.TmButton { text: "Connect" } }
    Component { id: coloredImage; TmControls.ColoredImage { source: TmUtils.Icons.home } }
    Component { id: plainImage; Image { source: TmUtils.Icons.home } }
    Component { id: iconButton; TmControls.TmIconButton { iconSource: TmUtils.Icons.close } }
    Component { id: icon; TmControls.TmIcon { iconSource: TmUtils.Icons.info } }
    Component { id: h2; TmControls.TmH2 { text: "A heading that is far too long for its box" } }
    Component { id: signalSpy; SignalSpy {} }

    function test_materialInputsFollowAccent_data() {
        return [
            { tag: "text field", component: textField, background: "#181818" },
            { tag: "check box", component: checkBox, background: "#181818" },
            { tag: "combo box", component: comboBox, background: "#181818" },
            { tag: "material tab bar", component: tabBarMaterial, background: "#242424" },
        ]
    }

    function test_materialInputsFollowAccent(data) {
        const control = createTemporaryObject(data.component, testCase)
        compare(control.Material.accent, Qt.color("#00BCD4"))
        compare(control.Material.background, Qt.color(data.background))
        compare(control.Material.theme, Material.Dark)
        verify(TmUtils.ThemeManager.setAccentByKey("orange"))
        compare(control.Material.accent, Qt.color("#FF9800"))
    }

    // The text-entry controls share one geometry: a row of them lines up at 42 px, their text is in
    // 14-pixel type, starts at least 10 px inside the left edge and is not cut at the top or bottom.
    function test_textEntryGeometry_data() {
        return [
            { tag: "text field", component: textField, width: 0, text: field => field.text = "Pressure" },
            { tag: "combo box", component: comboBox, width: 160, text: box => box.model = ["Pressure"] },
            { tag: "searchable combo box", component: searchableComboBox, width: 160,
              text: box => { box.imodel = ["Pressure"]; box.selectedText = "Pressure" } },
        ]
    }

    function test_textEntryGeometry(data) {
        const control = createTemporaryObject(data.component, testCase, { x: 20, y: 20 })
        data.text(control)
        compare(control.height, 42)
        if (data.width > 0)
            compare(control.width, data.width)
        compare(control.font.pixelSize, 14)
        // The item that shows the text: the field itself, or the combo box's content item.
        const shown = control.contentItem && control.contentItem.cursorRectangle !== undefined ? control.contentItem : control
        compare(shown.text, "Pressure")
        // The text cursor before the first letter spans the line of text.
        shown.cursorPosition = 0
        const glyphs = shown.cursorRectangle
        const box = shown.mapToItem(control, glyphs.x, glyphs.y, glyphs.width, glyphs.height)
        verify(box.x >= 10, "text starts at " + box.x)
        verify(box.y >= 0 && box.y + box.height <= control.height,
               "text spans " + box.y + " to " + (box.y + box.height) + " of " + control.height)
        verify(box.height >= 14, "text line " + box.height + " px high")
    }

    function test_buttonCustomColours() {
        const b = createTemporaryObject(button, testCase)
        compare(b.implicitHeight, 40)
        compare(b.font.pixelSize, 13)
        const inherited = b.Material.background
        b.customBackground = "#c0392b"
        compare(b.Material.background, Qt.color("#c0392b"))
        b.useCustomColors = false
        compare(b.Material.background, inherited)
        b.useCustomColors = true
        compare(b.Material.background, Qt.color("#c0392b"))
        b.customForeground = "no such colour"
        verify(!b.customForeground.valid)
    }

    function test_coloredImageSize_data() {
        return [
            { tag: "height only", props: { height: 30 }, width: 30, height: 30 },
            { tag: "both", props: { width: 64, height: 20 }, width: 64, height: 20 },
            { tag: "fractional height", props: { height: 14.7 }, width: 14, height: 14.7 },
            { tag: "no size", props: {}, width: 24, height: 24 },
        ]
    }

    function test_coloredImageSize(data) {
        const image = createTemporaryObject(coloredImage, testCase, data.props)
        tryCompare(image, "status", Image.Ready)
        compare(image.width, data.width)
        compare(image.height, data.height)
        compare(image.sourceSize.height, Math.trunc(data.height))
        verify(image.paintedWidth > 0)
    }

    // Rotating a picture turns it about its centre, while the item itself keeps its place and
    // upright box for the layout around it.
    function test_coloredImageRotationTurnsThePicture_data() {
        return [
            { tag: "none", rotation: 0, corner: Qt.point(10, 10) },
            { tag: "quarter", rotation: 90, corner: Qt.point(40, 0) },
            { tag: "half", rotation: 180, corner: Qt.point(50, 30) },
            { tag: "three quarters", rotation: 270, corner: Qt.point(20, 40) },
        ]
    }

    function test_coloredImageRotationTurnsThePicture(data) {
        const image = createTemporaryObject(coloredImage, testCase,
                                            { x: 10, y: 10, width: 40, height: 20, rotation: data.rotation })
        const picture = image.children[0]
        // Where the picture's own top left corner is drawn: turned clockwise about (30, 20).
        const corner = picture.mapToItem(testCase, 0, 0)
        fuzzyCompare(corner.x, data.corner.x, 1e-6)
        fuzzyCompare(corner.y, data.corner.y, 1e-6)
        const box = image.mapToItem(testCase, 0, 0, image.width, image.height)
        compare(Qt.rect(box.x, box.y, box.width, box.height), Qt.rect(10, 10, 40, 20))
    }

    // Every pixel of the picture takes the colour mixed in by the colour's alpha, and the picture
    // keeps its shape. The icon itself is drawn in #e3e3e3; both are grabbed over the white window.
    function test_coloredImageTakesItsColour_data() {
        return [
            { tag: "opaque", color: "#ff3366", rgb: [255, 51, 102] },
            { tag: "half transparent", color: Qt.rgba(0, 0, 1, 0.5), rgb: [113, 113, 241] },
            { tag: "transparent", color: "transparent", rgb: [227, 227, 227] },
        ]
    }

    function test_coloredImageTakesItsColour(data) {
        const image = createTemporaryObject(coloredImage, testCase, { width: 24, height: 24, color: data.color })
        const plain = createTemporaryObject(plainImage, testCase, { x: 30, width: 24, height: 24 })
        tryCompare(image, "status", Image.Ready)
        tryCompare(plain, "status", Image.Ready)
        const tinted = grabImage(image)
        const shape = grabImage(plain)
        let covered = 0
        for (let y = 0; y < 24; ++y) {
            for (let x = 0; x < 24; ++x) {
                const rgb = [tinted.red(x, y), tinted.green(x, y), tinted.blue(x, y)]
                // Outside, or under an edge too faint to show in the light plain picture.
                if (shape.red(x, y) === 255) {
                    verify(rgb.every(c => c >= 245), `${rgb} outside the picture at ${x}, ${y}`)
                } else if (shape.red(x, y) === 227) {
                    ++covered
                    verify(rgb.every((c, i) => Math.abs(c - data.rgb[i]) <= 2), `${rgb} at ${x}, ${y}`)
                }
            }
        }
        verify(covered > 100)
    }

    function test_iconButtonSizes_data() {
        return [
            { tag: "small", size: 0, button: 32, icon: 14 },
            { tag: "medium", size: 1, button: 48, icon: 16 },
            { tag: "large", size: 2, button: 64, icon: 28 },
            { tag: "xtra large", size: 3, button: 128, icon: 64 },
            { tag: "out of range", size: 18, button: 48, icon: 16 },
        ]
    }

    function test_iconButtonSizes(data) {
        const b = createTemporaryObject(iconButton, testCase, { size: data.size })
        compare(b.implicitWidth, data.button)
        compare(b.calculatedIconSize, data.icon)
        const i = createTemporaryObject(icon, testCase, { size: data.size })
        compare(i.implicitWidth, data.button)
        compare(i.calculatedIconSize, data.icon)
    }

    function test_iconButtonFrames_data() {
        return [
            { tag: "flat", variant: 0, rest: "transparent", hover: "transparent", border: 0, layer: false },
            { tag: "outlined", variant: 1, rest: "transparent", hover: "#3A3A3A", border: 1, layer: false },
            { tag: "filled", variant: 2, rest: "#2A2A2A", hover: "#3A3A3A", border: 0, layer: false },
            { tag: "elevated", variant: 3, rest: "#2A2A2A", hover: "#3A3A3A", border: 1, layer: true },
        ]
    }

    function test_iconButtonFrames(data) {
        const b = createTemporaryObject(iconButton, testCase, { variant: data.variant, x: 100, y: 100 })
        const frame = b.children[0]
        const image = frame.children[0]
        compare(frame.color, Qt.color(data.rest))
        compare(frame.border.width, data.border)
        compare(frame.layer.enabled, data.layer)
        compare(image.color, Qt.color("#ffffff"))
        mouseMove(b, b.width / 2, b.height / 2)
        tryCompare(b, "hovered", true)
        tryCompare(frame, "color", Qt.color(data.hover))
        compare(image.color, Qt.color("#00FF85"))
        mousePress(b)
        compare(image.color, Qt.color("#00CC6A"))
        tryCompare(b, "scale", 0.95)
        mouseRelease(b)
        tryCompare(b, "scale", 1)
        mouseMove(testCase, 1, 1)
        tryCompare(b, "hovered", false)
    }

    function test_iconButtonClicks() {
        const b = createTemporaryObject(iconButton, testCase)
        const spy = createTemporaryObject(signalSpy, testCase, { target: b, signalName: "clicked" })
        mouseClick(b)
        compare(spy.count, 1)
        b.isCheckable = true
        mouseClick(b)
        compare(spy.count, 2)
        compare(b.checked, true)
        mouseClick(b)
        compare(spy.count, 2)
        b.checked = false
        mouseClick(b)
        compare(spy.count, 3)
        // A press dragged outside and released there is no click.
        b.checked = false
        mousePress(b)
        compare(b.pressed, true)
        mouseMove(b, b.width + 40, b.height + 40)
        mouseRelease(b, b.width + 40, b.height + 40)
        compare(spy.count, 3)
    }

    function test_iconColourRule() {
        const i = createTemporaryObject(icon, testCase, { iconColor: "red", iconHoverColor: "green", iconPressedColor: "blue" })
        const image = i.children[0].children[0]
        compare(image.color, Qt.color("red"))
        i.hovered = true
        compare(image.color, Qt.color("green"))
        i.pressed = true
        compare(image.color, Qt.color("blue"))
    }

    Component {
        id: tooltipHost
        Item {
            width: 40
            height: 20
            property alias tip: tip
            TmControls.TmToolTip { id: tip; text: "a tooltip wider than its parent" }
        }
    }

    function test_tooltipPlacement() {
        const host = createTemporaryObject(tooltipHost, testCase, { x: 200, y: 100 })
        host.tip.visible = true
        tryCompare(host.tip, "opened", true)
        const text = host.tip.contentItem
        compare(host.tip.implicitWidth, text.implicitWidth + 16)
        compare(host.tip.implicitHeight, text.implicitHeight + 8)
        compare(host.tip.x, (40 - host.tip.implicitWidth) / 2)
        verify(host.tip.x < 0)
        compare(host.tip.y, -host.tip.implicitHeight - 3)
        compare(text.font.pixelSize, 12)
        compare(text.font.family, TmUtils.Fonts.jetBrainsMono)
        mouseClick(testCase, 5, 5) // a press outside the parent closes it
        tryCompare(host.tip, "visible", false)
    }

    Component {
        id: linkButton
        TmControls.TmLinkButton { text: "Documentation"; link: "about:blank" }
    }

    function test_linkButtonLook() {
        const link = createTemporaryObject(linkButton, testCase, { x: 10, y: 300 })
        const label = link.children[0]
        compare(link.width, 0)
        compare(link.height, 0)
        verify(label.width > 0)
        compare(label.font.pixelSize, 11)
        compare(label.color, Qt.color("#1565C0"))
        mouseMove(label, 2, 2)
        tryVerify(() => String(label.color) === String(Qt.darker("#1565C0")))
    }

    function test_truncatedTextTooltip() {
        const t = createTemporaryObject(h2, testCase, { width: 120 })
        verify(t.truncated)
        verify(t.showTooltip)
        mouseMove(t, 20, t.height / 2)
        tryCompare(t.tooltip, "visible", true)
        compare(t.tooltip.text, t.text)
        mouseMove(testCase, testCase.width - 2, testCase.height - 2)
        tryCompare(t.tooltip, "visible", false)
        t.width = 2000
        verify(!t.truncated)
    }

    Component {
        id: tabBar
        TmControls.TmTabBar {
            width: 400
            height: 48
            model: ObjectModel {
                TmControls.TmTabButton { text: "com"; index: 0 }
                TmControls.TmTabButton { text: "logging and more"; index: 1 }
            }
        }
    }

    function test_tabBar() {
        const bar = createTemporaryObject(tabBar, testCase)
        compare(bar.currentIndex, 0)
        const first = bar.itemAtIndex(0)
        const second = bar.itemAtIndex(1)
        verify(first.selected)
        verify(!second.selected)
        compare(second.x, first.x + first.width + 40)
        compare(first.width, 80)
        const spy = createTemporaryObject(signalSpy, testCase, { target: bar, signalName: "currentIndexChanged" })
        mouseClick(second)
        compare(bar.currentIndex, 1)
        compare(spy.count, 1)
        verify(second.selected)
        verify(!first.selected)
        tryCompare(bar.highlightItem, "width", second.width)
        tryCompare(bar.highlightItem, "x", second.x)
        // The remove button adds its own 20 px (not its margin) to a tab wider than the minimum.
        const wide = second.implicitWidth
        verify(wide > 80)
        second.showRemoveButton = true
        compare(second.implicitWidth, wide + 20)
        bar.currentIndex = 0
        verify(first.selected)
    }

    Component {
        id: removableTabs
        TmControls.TmTabBarMaterial {
            width: 300
            property alias first: first
            property alias second: second
            TmControls.TmRemovableTabButton { id: first; text: "A dashboard with a long name"; width: 100 }
            TmControls.TmRemovableTabButton { id: second; text: "Two"; width: 100 }
        }
    }

    function test_removableTabButton() {
        const bar = createTemporaryObject(removableTabs, testCase)
        const tab = bar.first
        const label = tab.contentItem.children[0]
        const cross = tab.contentItem.children[1]
        compare(label.x, 16)
        compare(label.width, 52)
        verify(label.truncated)
        compare(cross.x, 76)
        compare(cross.width, 16)
        verify(label.font.bold)
        verify(!bar.second.contentItem.children[0].font.bold)
        const removed = createTemporaryObject(signalSpy, testCase, { target: bar.second, signalName: "removeRequested" })
        const clicked = createTemporaryObject(signalSpy, testCase, { target: bar.second, signalName: "clicked" })
        mouseClick(bar.second, 84, bar.second.height / 2)
        compare(removed.count, 1)
        compare(clicked.count, 0)
        compare(bar.currentIndex, 0)
        mouseClick(bar.second, 20, bar.second.height / 2)
        compare(clicked.count, 1)
        compare(bar.currentIndex, 1)
        bar.second.showRemoveButton = false
        verify(!bar.second.contentItem.children[1].visible)
        compare(bar.second.contentItem.children[0].width, 52)
    }

    Component {
        id: menu
        TmControls.TmContextMenu {
            property alias hiddenItem: hiddenItem
            TmControls.TmContextMenuItem { text: "First" }
            TmControls.TmContextMenuItem { id: hiddenItem; text: "Hidden"; visible: false }
            TmControls.TmContextMenuSeparator { visible: false }
            TmControls.TmContextMenuItem { text: "Disabled"; enabled: false }
        }
    }

    function test_contextMenuCollapsesHiddenRows() {
        const m = createTemporaryObject(menu, testCase)
        m.popup(testCase, 10, 10)
        tryCompare(m, "opened", true)
        compare(m.width, 210)
        compare(m.itemAt(0).height, 32)
        compare(m.itemAt(1).height, 0)
        compare(m.itemAt(2).height, 0)
        compare(m.itemAt(3).contentItem.color, Qt.color(TmUtils.Colors.textDisabled))
        const shown = m.contentItem.contentHeight
        m.hiddenItem.visible = true
        tryCompare(m.contentItem, "contentHeight", shown + 32)
        m.close()
    }
}
