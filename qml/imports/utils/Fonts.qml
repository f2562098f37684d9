pragma Singleton
import QtQuick

// Loads the interface's fonts from the module's resources and names their families by role.
// Each name is empty until its file has been loaded.
QtObject {
    readonly property string _folder: "qrc:/tandemix/imports/imports/utils/assets/fonts/"

    property FontLoader _fontJetBrainsMono: FontLoader { source: _folder + "JetBrainsMono-Regular.ttf" }
    property FontLoader _fontRegular: FontLoader { source: _folder + "Roboto-Regular.ttf" }
    property FontLoader _fontBold: FontLoader { source: _folder + "Roboto-Bold.ttf" }
    property FontLoader _fontCondensed: FontLoader { source: _folder + "RobotoCondensed-Regular.ttf" }
    property FontLoader _fontCondensedBold: FontLoader { source: _folder + "RobotoCondensed-Bold.ttf" }

    // The icon fonts are not shipped: their roles stay empty, which gives the default family.
    readonly property string awesomeRegular: ""
    readonly property string awesomeBrands: ""
    readonly property string awesomeSolid: ""
    readonly property string lineicons: ""
    readonly property string jetBrainsMono: _fontJetBrainsMono.name
    readonly property string regular: _fontRegular.name
    readonly property string bold: _fontBold.name
    // No Roboto Mono is shipped; the monospaced role uses JetBrains Mono.
    readonly property string mono: _fontJetBrainsMono.name
    readonly property string condensed: _fontCondensed.name
    readonly property string condensedBold: _fontCondensedBold.name
    readonly property string primary: regular
}
