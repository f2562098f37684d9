// The Help menu's actions and the About dialog's facts.
#include "services/helpactions.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSettings>
#include <QSysInfo>
#include <QtTest>

// Each test builds its own HelpActions and compares what it returns with values taken straight
// from Qt or from the identity set in initTestCase. Qt Test runs initTestCase before the first
// test, so the name, version and settings path are in place for all of them. The notices test
// takes away a resource registered for the whole process, and must put it back before it ends.
class TestHelpActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void systemInfoHasFourLines();
    void copySystemInfoFillsTheClipboard();
    void noticesAreReadOnceAndAMissingResourceWarnsEachTime();
    void settingsPathIsTheProgramsSettingsFile();
};

void TestHelpActions::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.4"));
}

void TestHelpActions::systemInfoHasFourLines()
{
    HelpActions help;
    QCOMPARE(help.systemInfo().split(QLatin1Char('\n')),
             (QStringList{QStringLiteral("Tandemix 1.1.4"), QStringLiteral("OS: ") + QSysInfo::prettyProductName(),
                          QStringLiteral("Architecture: ") + QSysInfo::currentCpuArchitecture(),
                          QStringLiteral("Qt: ") + QString::fromLatin1(qVersion())}));
    QCOMPARE(help.appVersion(), QStringLiteral("1.1.4"));
    QCOMPARE(help.qtVersion(), QString::fromLatin1(qVersion()));
}

void TestHelpActions::copySystemInfoFillsTheClipboard()
{
    // Known text goes in first, so a copy that does nothing fails whatever the clipboard held
    // before.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    HelpActions help;
    help.copySystemInfo();
    QCOMPARE(QGuiApplication::clipboard()->text(), help.systemInfo());
}

void TestHelpActions::noticesAreReadOnceAndAMissingResourceWarnsEachTime()
{
    HelpActions help;
    const QString notices = help.thirdPartyNotices();
    for (const char *library : {"Qt 6", "DuckDB", "libsodium", "QtKeychain", "libmosquitto", "GStreamer", "Roboto",
                                "JetBrains Mono", "Material Icons", "Font Awesome", "Lineicons"})
        QVERIFY2(notices.contains(QLatin1String(library)), library);

    // With the resource unregistered, the next call on the same object can only succeed from the
    // text it kept.
    Q_CLEANUP_RESOURCE(thirdparty_notices);
    QCOMPARE(help.thirdPartyNotices(), notices); // cached
    // A second object is needed, because the first already holds the notices.
    HelpActions other;
    const QString warning = QStringLiteral("HelpActions: third-party notices resource missing: \":/res/THIRDPARTY-NOTICES.txt\"");
    // Each ignoreMessage call consumes one matching message, and the test fails if one stays
    // unused. Two calls therefore demand two warnings, one for each failed read.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QCOMPARE(other.thirdPartyNotices(), QString());
    QCOMPARE(other.thirdPartyNotices(), QString());
    // The object that came back empty twice must now return the full text, so a failed read is not
    // remembered.
    Q_INIT_RESOURCE(thirdparty_notices);
    QCOMPARE(other.thirdPartyNotices(), notices);
}

void TestHelpActions::settingsPathIsTheProgramsSettingsFile()
{
    HelpActions help;
    QCOMPARE(help.settingsPath(), QSettings().fileName());
    // QSettings makes the organisation the directory and the application the file name, so both
    // being "Tandemix" gives Tandemix/Tandemix.conf. The suffix belongs to its native format on
    // Linux.
    QVERIFY(help.settingsPath().endsWith(QStringLiteral("Tandemix/Tandemix.conf")));
}

QTEST_MAIN(TestHelpActions)
#include "tst_helpactions.moc"
