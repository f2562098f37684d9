pragma Singleton
import QtQuick

// Margins, spacings, radii, border widths and font pixel sizes in logical pixels.
QtObject {
    id: root

    readonly property int marginSmall: 4
    readonly property int marginMedium: 8
    readonly property int marginLarge: 16
    readonly property int marginXLarge: 24

    readonly property int spacingSmall: marginSmall
    readonly property int spacingMedium: marginMedium
    readonly property int spacingLarge: marginLarge
    readonly property int spacingXLarge: marginXLarge

    readonly property int radiusXSmall: 2
    readonly property int radiusSmall: 6
    readonly property int radiusMedium: 12
    readonly property int radiusLarge: 24
    readonly property int radiusXLarge: 32

    readonly property int borderSmall: 1
    readonly property int borderMedium: 2
    readonly property int borderLarge: 3
    readonly property int borderXLarge: 4

    readonly property int fontSizeXSmall: 10
    readonly property int fontSizeSmall: 12
    readonly property int fontSizeMedium: 16
    readonly property int fontSizeLarge: 24
    readonly property int fontSizeXLarge: 32
}
