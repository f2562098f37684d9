import QtQuick
import QtTest
import imports.utils 1.0 as TmUtils

TestCase {
    id: testCase
    name: "Pictures"
    when: windowShown
    visible: true

    Component {
        id: imageComponent
        Image {
            sourceSize.height: 24
        }
    }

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

    readonly property var imageNames: [
        "brandLogoSource", "cardSource", "bg1", "bg2", "bg3", "gaugeWidgetPreview", "metricWidgetPreview",
        "multiGraphWidgetPreview", "singleGraphWidgetPreview", "textWidgetPreview"
    ]

    function test_icons_data() {
        return iconNames.map(name => ({ tag: name, source: TmUtils.Icons[name] }))
    }

    function test_icons(data) {
        verify(String(data.source).startsWith("qrc:/tandemix/imports/imports/utils/assets/"))
        const image = createTemporaryObject(imageComponent, testCase, { source: data.source })
        verify(image)
        tryCompare(image, "status", Image.Ready)
        verify(image.implicitWidth > 0)
    }

    function test_images_data() {
        return imageNames.map(name => ({ tag: name, source: TmUtils.Images[name] }))
    }

    function test_images(data) {
        const image = createTemporaryObject(imageComponent, testCase, { source: data.source })
        verify(image)
        tryCompare(image, "status", Image.Ready)
    }

    function test_iconNaming() {
        compare(iconNames.length, 60)
        const base = "qrc:/tandemix/imports/imports/utils/assets/"
        compare(TmUtils.Icons.del, base + "icons/delete.svg")
        compare(TmUtils.Icons.dragHandleVertical, base + "icons/drag_handle_vert.svg")
        compare(TmUtils.Icons.dashboardAdd, base + "icons/dashboard_add.svg")
        compare(TmUtils.Icons.tandemix, base + "logos/tm_logo.svg")
    }
}
