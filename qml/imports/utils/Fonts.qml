pragma Singleton
import QtQuick

// Loads the interface's fonts from the module's resources and names their families by role.
// Each name is empty until its file has been loaded.
QtObject {
    id: root

    readonly property string _folder: "qrc:/tandemix/imports/imports/utils/assets/fonts/"

    property FontLoader _awesomeRegular: FontLoader { source: root._folder + "fa-regular-400.otf" }
    property FontLoader _awesomeBrands: FontLoader { source: root._folder + "fa-brands-400.otf" }
    property FontLoader _awesomeSolid: FontLoader { source: root._folder + "fa-solid-900.otf" }
    property FontLoader _lineicons: FontLoader { source: root._folder + "Lineicons.ttf" }
    property FontLoader _fontJetBrainsMono: FontLoader { source: root._folder + "JetBrainsMono-Regular.ttf" }
    property FontLoader _fontRegular: FontLoader { source: root._folder + "Roboto-Regular.ttf" }
    property FontLoader _fontBold: FontLoader { source: root._folder + "Roboto-Bold.ttf" }
    property FontLoader _fontCondensed: FontLoader { source: root._folder + "RobotoCondensed-Regular.ttf" }
    property FontLoader _fontCondensedBold: FontLoader { source: root._folder + "RobotoCondensed-Bold.ttf" }

    readonly property string awesomeRegular: _awesomeRegular.name
    readonly property string awesomeBrands: _awesomeBrands.name
    readonly property string awesomeSolid: _awesomeSolid.name
    readonly property string lineicons: _lineicons.name
    readonly property string jetBrainsMono: _fontJetBrainsMono.name
    readonly property string regular: _fontRegular.name
    readonly property string bold: _fontBold.name
    // No Roboto Mono is shipped; the monospaced role uses JetBrains Mono.
    readonly property string mono: _fontJetBrainsMono.name
    readonly property string condensed: _fontCondensed.name
    readonly property string condensedBold: _fontCondensedBold.name
    readonly property string primary: regular
}
