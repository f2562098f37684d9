/*
 * Runs the registration of the core settings pages once and checks what it leaves in the shared
 * registry: first the number and order of the pages, then selected fields of a few of them.
 */
#include "app/coresettingspages.h"
#include "app/settingsregistry.h"

#include <QtTest>

// The program's own settings pages, as start-up registers them.
class CoreSettingsPagesTest : public QObject
{
    Q_OBJECT
private slots:
    void pagesAreRegisteredInSectionAndOrder()
    {
        // The views of the pages are not all part of this test binary; their absence is only reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("settingsPageUrl: no such settings page resource"));
        // Each ignoreMessage() call covers a single message, and the test fails if that message
        // never comes. With the call above that makes seven warnings, as many as there are pages
        // in the expected list.
        for (int i = 0; i < 6; ++i)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("settingsPageUrl: no such settings page resource"));
        registerCoreSettingsPages();

        const SettingsRegistry &registry = SettingsRegistry::instance();
        const QStringList expected = {"general", "updates", "appearance", "notifications",
                                      "dashboard", "logging", "com-defaults"};
        // The count is compared first because the loop below looks up only expected ids and would
        // not notice an extra page.
        QCOMPARE(registry.rowCount(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(registry.indexOfPage(expected.at(i)), i);

        QVERIFY(registry.pageById("general").preview);
        QVERIFY(!registry.pageById("appearance").preview);
        QVERIFY(registry.pageById("appearance").store != nullptr);
        QCOMPARE(registry.pageById("dashboard").section, QStringLiteral("Modules"));
        QCOMPARE(registry.pageById("updates").pageUrl,
                 QUrl("qrc:/tandemix/imports/apps/settings/views/UpdatesSettingsView.qml"));
    }
};

QTEST_GUILESS_MAIN(CoreSettingsPagesTest)
#include "tst_coresettingspages.moc"
