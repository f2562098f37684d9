/*
 * Checks how the accent key and the graph palette are changed, signalled, stored and read back. A
 * case changes one settings object, or writes straight to QSettings, and then builds a fresh
 * object to see what the store really holds. Every object finds the store through the application
 * names set in initTestCase(), and init() empties it before each test function and each data row,
 * so no case sees another's values.
 */
#include "app/appearancesettings.h"
#include "app/dashboardsettings.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using Dashboard::DashboardSettings;

// Factory colours are written in upper case and set ones in lower case, so palettes that went
// through the store are compared without regard to case. The list is taken by value, so the
// caller's copy keeps its spelling.
static QStringList lowerCase(QStringList list)
{
    for (QString &entry : list)
        entry = entry.toLower();
    return list;
}

class TestColorSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void freshProfile();
    void accentKeyPersists();
    void setGraphColor_data();
    void setGraphColor();
    void factoryCaseCountsAsAChange();
    void storedPalette_data();
    void storedPalette();
    void resetAllOnFactoryPaletteIsQuiet();
};

void TestColorSettings::initTestCase()
{
    // QSettings() without arguments derives its location from these two names. They must be set
    // before the first settings object is built, and being the test's own they keep the clear() in
    // init() off settings stored under other names.
    QCoreApplication::setOrganizationName("TandemixTest");
    QCoreApplication::setApplicationName("tst_colorsettings");
}

void TestColorSettings::init()
{
    QSettings().clear();
}

void TestColorSettings::freshProfile()
{
    QCOMPARE(Appearance::AppearanceSettings().accentKey(), QStringLiteral("cyan"));
    QCOMPARE(DashboardSettings().graphColors(), DashboardSettings::defaultGraphColors());
    // Pins the factory list itself, since the comparison above would still hold if both sides
    // changed together.
    QCOMPARE(DashboardSettings::defaultGraphColors().first(), QStringLiteral("#2CDE85"));
}

void TestColorSettings::accentKeyPersists()
{
    Appearance::AppearanceSettings settings;
    QSignalSpy changed(&settings, &Appearance::AppearanceSettings::accentKeyChanged);
    // "cyan" is already the value of a fresh profile, so setting it again must not emit.
    settings.setAccentKey("cyan");
    QCOMPARE(changed.count(), 0);
    // The key is not checked against known accents: an unknown one is kept, signalled and stored
    // like any other.
    settings.setAccentKey("no-such-accent");
    QCOMPARE(changed.count(), 1);
    QCOMPARE(Appearance::AppearanceSettings().accentKey(), QStringLiteral("no-such-accent"));
}

void TestColorSettings::setGraphColor_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("emissions");

    const QStringList factory = DashboardSettings::defaultGraphColors();
    QStringList red = factory;
    red[0] = "#ff0000";
    QTest::addRow("upper-case hex is stored lower case") << 0 << "#FF0000" << red << 1;
    QTest::addRow("colour name") << 0 << "red" << red << 1;
    QStringList dropAlpha = factory;
    dropAlpha[3] = "#112233";
    // Qt reads eight digits as #AARRGGBB, so 80 is the alpha and #112233 remains.
    QTest::addRow("alpha is dropped") << 3 << "#80112233" << dropAlpha << 1;
    // Invalid text puts the slot back to its factory colour. The slot already holds that, so
    // nothing is emitted.
    QTest::addRow("no colour on a factory entry") << 2 << "not a colour" << factory << 0;
    // Valid indexes run from 0 to 5. This row and the next try the nearest values outside.
    QTest::addRow("index 6") << 6 << "#ff0000" << factory << 0;
    QTest::addRow("index -1") << -1 << "#ff0000" << factory << 0;
}

void TestColorSettings::setGraphColor()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QFETCH(int, emissions);
    DashboardSettings settings;
    QSignalSpy changed(&settings, &DashboardSettings::graphColorsChanged);
    settings.setGraphColor(index, text);
    QCOMPARE(settings.graphColors(), expected);
    QCOMPARE(changed.count(), emissions);
    // A reloaded palette holds every entry in the #rrggbb form, factory colours included.
    QCOMPARE(lowerCase(DashboardSettings().graphColors()), lowerCase(expected));
}

void TestColorSettings::factoryCaseCountsAsAChange()
{
    DashboardSettings settings;
    QSignalSpy changed(&settings, &DashboardSettings::graphColorsChanged);
    settings.setGraphColor(0, "#FF0000");
    settings.setGraphColor(0, "red"); // same #ff0000: nothing
    QCOMPARE(changed.count(), 1);
    settings.setGraphColor(2, "nonsense"); // an invalid text resets the slot
    QCOMPARE(changed.count(), 1);
    settings.setGraphColor(0, "#2CDE85");
    QCOMPARE(settings.graphColors().first(), QStringLiteral("#2cde85"));
    QCOMPARE(changed.count(), 2);
    // The slot holds "#2cde85" and the factory text is "#2CDE85". They are the same colour, but
    // the comparison is by text, so the reset counts as a third change.
    settings.resetGraphColor(0);
    QCOMPARE(settings.graphColors().first(), QStringLiteral("#2CDE85"));
    QCOMPARE(changed.count(), 3);
    // The slot now matches the factory text exactly and 9 is out of range, so neither call emits.
    settings.resetGraphColor(0);
    settings.resetGraphColor(9);
    QCOMPARE(changed.count(), 3);
}

void TestColorSettings::storedPalette_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("expected");

    const QStringList factory = DashboardSettings::defaultGraphColors();
    // A stored list counts only with exactly six entries. With five or seven the whole palette
    // falls back to the factory one.
    QTest::addRow("five colours") << QVariant(QStringList{"#000001", "#000002", "#000003", "#000004", "#000005"})
                                  << factory;
    QTest::addRow("seven colours") << QVariant(QStringList(7, "#000001")) << factory;
    // In a list of the right length only the unreadable entry is replaced, by the factory colour
    // of the same slot: "bogus" at index 2 becomes #FF6B6B and its five neighbours stay.
    QStringList mixed = {"#000001", "#000002", "#FF6B6B", "#000004", "#000005", "#000006"};
    QTest::addRow("one unreadable entry")
        << QVariant(QStringList{"#000001", "#000002", "bogus", "#000004", "#000005", "#000006"}) << mixed;
    QTest::addRow("not a list") << QVariant(42) << factory;
}

void TestColorSettings::storedPalette()
{
    QFETCH(QVariant, stored);
    QFETCH(QStringList, expected);
    // Seeds the raw key before any settings object exists, so that the object built next has to
    // read it.
    QSettings().setValue("Dashboard/graphColors", stored);
    QCOMPARE(DashboardSettings().graphColors(), expected);
    QCOMPARE(QSettings().value("Dashboard/graphColors"), stored); // nothing written back
}

void TestColorSettings::resetAllOnFactoryPaletteIsQuiet()
{
    DashboardSettings settings;
    QSignalSpy changed(&settings, &DashboardSettings::graphColorsChanged);
    settings.resetAllGraphColors();
    QCOMPARE(changed.count(), 0);
    settings.setGraphColor(5, "#123456");
    settings.resetAllGraphColors();
    // One emission for the single colour and one for the reset as a whole, not one for each slot.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(lowerCase(DashboardSettings().graphColors()), lowerCase(DashboardSettings::defaultGraphColors()));
}

QTEST_GUILESS_MAIN(TestColorSettings)
#include "tst_colorsettings.moc"
