/*
 * Checks how a start is classed as first run, upgrade or normal from two stored settings, the last
 * run version and the active session, and from the application's current version. Each test writes
 * the settings as an earlier start would have left them, then builds a manager and compares its
 * launch kind, its pending flags and what is stored afterwards. Since the tests share one settings
 * store and one application version, the store is emptied before each test and the version is put
 * back after it was changed.
 */
#include "app/onboardingmanager.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

using Onboarding::OnboardingManager;

class TestOnboardingManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A default QSettings finds its storage by these two names, so they have to be set before
        // init() first opens one.
        QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
        QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
        QCoreApplication::setApplicationVersion(QStringLiteral("1.1.4"));
    }

    // Qt Test runs this before every data row too, so a row that stores nothing really starts from
    // an empty profile.
    void init() { QSettings().clear(); }

    void launchKind_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("hasActiveSession");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("storedAfter");

        QTest::newRow("fresh profile") << QString() << false << "1.1.4" << int(OnboardingManager::FirstRun) << QString();
        // Only the session tells this row from the fresh profile: no version is stored in either,
        // but an active session of 3 makes it an upgrade.
        QTest::newRow("before onboarding existed") << QString() << true << "1.1.4" << int(OnboardingManager::Upgraded)
                                                   << QString();
        // An upgrade leaves 1.1.3 stored: the version moves on only once the news is acknowledged.
        QTest::newRow("upgrade") << "1.1.3" << false << "1.1.4" << int(OnboardingManager::Upgraded) << "1.1.3";
        QTest::newRow("same version") << "1.1.4" << true << "1.1.4" << int(OnboardingManager::Normal) << "1.1.4";
        QTest::newRow("leading v rewritten") << "v1.1.4" << false << "1.1.4" << int(OnboardingManager::Normal)
                                             << "1.1.4";
        // A normal start stores the current version at once, even a lower one: 1.2.0 becomes
        // 1.1.4.
        QTest::newRow("downgrade") << "1.2.0" << false << "1.1.4" << int(OnboardingManager::Normal) << "1.1.4";
        QTest::newRow("stored not a version") << "banana" << false << "1.1.4" << int(OnboardingManager::Upgraded)
                                              << "banana";
        QTest::newRow("current not a version") << "1.1.3" << false << "dev" << int(OnboardingManager::Normal)
                                               << "dev";
        // A prerelease ranks below its release, so going from 1.1.4-rc.1 to 1.1.4 counts as an
        // upgrade.
        QTest::newRow("prerelease to release") << "1.1.4-rc.1" << false << "1.1.4"
                                               << int(OnboardingManager::Upgraded) << "1.1.4-rc.1";
    }

    void launchKind()
    {
        QFETCH(QString, stored);
        QFETCH(bool, hasActiveSession);
        QFETCH(QString, current);
        QFETCH(int, kind);
        QFETCH(QString, storedAfter);

        QCoreApplication::setApplicationVersion(current);
        QSettings settings;
        // An empty column leaves the key absent, and an absent key also reads back as an empty
        // string in the last comparison.
        if (!stored.isEmpty())
            settings.setValue(QStringLiteral("Onboarding/lastRunVersion"), stored);
        if (hasActiveSession)
            settings.setValue(QStringLiteral("session/activeSessionId"), 3);
        settings.sync();

        OnboardingManager manager;
        QCOMPARE(int(manager.launchKind()), kind);
        QCOMPARE(manager.welcomePending(), kind == OnboardingManager::FirstRun);
        QCOMPARE(manager.whatsNewPending(), kind == OnboardingManager::Upgraded);
        QCOMPARE(QSettings().value(QStringLiteral("Onboarding/lastRunVersion")).toString(), storedAfter);
        // The later tests expect 1.1.4 to be stored, so a row's own version, such as dev, must not
        // outlast it.
        QCoreApplication::setApplicationVersion(QStringLiteral("1.1.4"));
    }

    void releaseNotesAreTrimmed()
    {
        OnboardingManager manager;
        QVERIFY(manager.releaseNotes().startsWith(QStringLiteral("# Release notes")));
        QCOMPARE(manager.releaseNotes(), manager.releaseNotes().trimmed());
    }

    void acknowledgingStoresVersionAndNextStartIsNormal()
    {
        QSettings().setValue(QStringLiteral("Onboarding/lastRunVersion"), QStringLiteral("1.1.3"));
        {
            OnboardingManager manager;
            QSignalSpy whatsNew(&manager, &OnboardingManager::whatsNewPendingChanged);
            QSignalSpy welcome(&manager, &OnboardingManager::welcomePendingChanged);
            manager.markWhatsNewSeen();
            // The second call changes nothing and must stay silent, hence one signal for two
            // calls.
            manager.markWhatsNewSeen();
            QCOMPARE(whatsNew.size(), 1);
            QVERIFY(!manager.whatsNewPending());
            // No welcome is pending after an upgrade, so acknowledging it emits nothing.
            manager.markWelcomeSeen();
            QCOMPARE(welcome.size(), 0);
            QCOMPARE(QSettings().value(QStringLiteral("Onboarding/lastRunVersion")).toString(),
                     QStringLiteral("1.1.4"));
        }
        // The first manager is gone by now, so this one can learn of the acknowledgement only from
        // the settings.
        OnboardingManager next;
        QCOMPARE(next.launchKind(), OnboardingManager::Normal);
    }

    // A first run quit before its welcome was acknowledged leaves session state behind but no
    // version: the next start is a first run again, not an upgrade showing what is new.
    void unacknowledgedFirstRunIsAFirstRunNextTime()
    {
        {
            OnboardingManager manager;
            QCOMPARE(manager.launchKind(), OnboardingManager::FirstRun);
        }
        // The UI state writes the active session when it is destroyed.
        QSettings().setValue(QStringLiteral("session/activeSessionId"), -1);
        {
            OnboardingManager next;
            // The stored session of -1 does not count as an active one, unlike the 3 in
            // launchKind().
            QCOMPARE(next.launchKind(), OnboardingManager::FirstRun);
            QVERIFY(next.welcomePending());
            QVERIFY(!next.whatsNewPending());
            next.markWelcomeSeen();
            QCOMPARE(QSettings().value(QStringLiteral("Onboarding/lastRunVersion")).toString(), QStringLiteral("1.1.4"));
        }
        OnboardingManager acknowledged;
        QCOMPARE(acknowledged.launchKind(), OnboardingManager::Normal);
    }
};

QTEST_GUILESS_MAIN(TestOnboardingManager)
#include "tst_onboardingmanager.moc"
