/*
 * Exercises how UiStateManager loads its values from QSettings when it is constructed, corrects
 * what it finds there and writes changes back. A typical test seeds the store, builds a manager,
 * then checks its getters and the keys left behind. The store is the state the tests share: the
 * names set in initTestCase() select it and init() empties it, so the order of the tests does not
 * matter.
 */
#include "app/uistatemanager.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

class TestUiStateManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A QSettings made without arguments finds its store by these two names, so they must be
        // set before the first one is built.
        QCoreApplication::setOrganizationName(QStringLiteral("Tandemix"));
        QCoreApplication::setApplicationName(QStringLiteral("Tandemix"));
    }

    // Qt Test runs init() before every data row too, so one row cannot see the keys of another.
    void init() { QSettings().clear(); }

    void firstStartWritesDefaults()
    {
        UiStateManager state;
        QCOMPARE(state.activeSessionId(), -1);
        QCOMPARE(state.viewedSessionId(), -1);
        QCOMPARE(state.sessionListPageSize(), 10);
        QCOMPARE(state.appWindowGeometry(), QRect(0, 0, 400, 300));
        QSettings settings;
        // toInt() gives 0 for a missing key, so -1 here proves that the default was written to the
        // store.
        QCOMPARE(settings.value(QStringLiteral("session/viewedSessionId")).toInt(), -1);
        QVERIFY(!settings.contains(QStringLiteral("session/currentSessionId")));
        QVERIFY(!settings.contains(QStringLiteral("session/activeSessionId")));
    }

    void olderViewedSessionKeyIsMigrated()
    {
        QSettings().setValue(QStringLiteral("session/currentSessionId"), 7);
        {
            // The inner scope destroys the first manager, so the second one can know 7 only from
            // the new key; the older key is gone by then.
            UiStateManager state;
            QCOMPARE(state.viewedSessionId(), 7);
            QSettings settings;
            QCOMPARE(settings.value(QStringLiteral("session/viewedSessionId")).toInt(), 7);
            QVERIFY(!settings.contains(QStringLiteral("session/currentSessionId")));
        }
        UiStateManager again;
        QCOMPARE(again.viewedSessionId(), 7);
    }

    void olderKeyIgnoredBesideNewOne()
    {
        QSettings settings;
        // Four different numbers, so a value read from the wrong key shows. With the new key
        // present the older one is neither used nor removed.
        settings.setValue(QStringLiteral("session/currentSessionId"), 7);
        settings.setValue(QStringLiteral("session/viewedSessionId"), 3);
        settings.setValue(QStringLiteral("session/activeSessionId"), 4);
        settings.setValue(QStringLiteral("session/listPageSize"), 25);
        settings.sync();
        UiStateManager state;
        QCOMPARE(state.viewedSessionId(), 3);
        QCOMPARE(state.activeSessionId(), 4);
        QCOMPARE(state.sessionListPageSize(), 25);
        QCOMPARE(QSettings().value(QStringLiteral("session/currentSessionId")).toInt(), 7);
    }

    void pageSizeBelowOneIsRefused_data()
    {
        QTest::addColumn<int>("stored");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -3;
    }

    void pageSizeBelowOneIsRefused()
    {
        QFETCH(int, stored);
        QSettings().setValue(QStringLiteral("session/listPageSize"), stored);
        UiStateManager state;
        QCOMPARE(state.sessionListPageSize(), 10);

        // 20 differs from the default and from both stored values, so a refused call that keeps 20
        // cannot be mistaken for a reset. The spy is made after this accepted change and counts
        // the refused one alone.
        state.setSessionListPageSize(20);
        QSignalSpy pageSizeChanged(&state, &UiStateManager::sessionListPageSizeChanged);
        // Must be announced before the call that warns; the test also fails if the warning does
        // not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing page size"));
        state.setSessionListPageSize(stored);
        QCOMPARE(state.sessionListPageSize(), 20);
        QCOMPARE(pageSizeChanged.size(), 0);
        QCOMPARE(QSettings().value(QStringLiteral("session/listPageSize")).toInt(), 20);
    }

    void windowRectangleIsClamped_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("restored");
        QTest::newRow("unchanged") << QRect(100, 100, 1920, 1080) << QRect(100, 100, 1920, 1080);
        // An edge that is moved leaves the opposite one in place: -50 + 800 gives width 750, and
        // 2000 + 800 - 1000 gives 1800. A saved size below the minimum becomes 400 x 300 as a
        // whole, so the height of 900 is lost too. That test precedes the move, as "far left" ends
        // with width 0, and the cap of 3440 x 1440 follows it.
        QTest::newRow("left and above") << QRect(-50, -20, 800, 600) << QRect(0, 0, 750, 580);
        QTest::newRow("too narrow") << QRect(50, 60, 300, 900) << QRect(50, 60, 400, 300);
        QTest::newRow("far right") << QRect(2000, 100, 800, 600) << QRect(1000, 100, 1800, 600);
        QTest::newRow("far left") << QRect(-900, 0, 500, 400) << QRect(0, 0, 0, 400);
        QTest::newRow("far above") << QRect(0, -2000, 500, 400) << QRect(0, 0, 500, 0);
        QTest::newRow("oversized") << QRect(10, 20, 8000, 5000) << QRect(10, 20, 3440, 1440);
        QTest::newRow("far right and huge") << QRect(5000, 5000, 9000, 9000) << QRect(1000, 1000, 3440, 1440);
    }

    void windowRectangleIsClamped()
    {
        QFETCH(QRect, saved);
        QFETCH(QRect, restored);
        QSettings().setValue(QStringLiteral("appwindow/geometry"), saved);
        UiStateManager state;
        QCOMPARE(state.appWindowGeometry(), restored);
    }

    void settersWriteAtOnceGeometryAtDestruction()
    {
        auto state = std::make_unique<UiStateManager>();
        QSignalSpy pageSizeChanged(state.get(), &UiStateManager::sessionListPageSizeChanged);
        state->setSessionListPageSize(10);
        QCOMPARE(pageSizeChanged.size(), 0);
        QVERIFY(!QSettings().contains(QStringLiteral("session/listPageSize")));

        int storedWhenNotified = 0;
        connect(state.get(), &UiStateManager::sessionListPageSizeChanged, this,
                [&] { storedWhenNotified = QSettings().value(QStringLiteral("session/listPageSize")).toInt(); });
        state->setSessionListPageSize(25);
        QCOMPARE(pageSizeChanged.size(), 1);
        // The lambda runs inside the emit, so it shows that the signal goes out before the new
        // value is stored; a slot must use the getter, not QSettings.
        QVERIFY(storedWhenNotified != 25);
        QCOMPARE(QSettings().value(QStringLiteral("session/listPageSize")).toInt(), 25);

        state->setActiveSessionId(12);
        QCOMPARE(QSettings().value(QStringLiteral("session/activeSessionId")).toInt(), 12);

        QSignalSpy geometryChanged(state.get(), &UiStateManager::appWindowGeometryChanged);
        state->setAppWindowGeometry(QRect(5, 6, 700, 500));
        state->setAppWindowGeometry(QRect(5, 6, 700, 500));
        QCOMPARE(geometryChanged.size(), 1);
        QVERIFY(!QSettings().contains(QStringLiteral("appwindow/geometry")));

        state->setDashboardEditMode(true);
        state->setHasUnsavedSessionChanges(true);
        state.reset();
        QSettings settings;
        QCOMPARE(settings.value(QStringLiteral("appwindow/geometry")).toRect(), QRect(5, 6, 700, 500));
        // The four keys are the viewed session written at construction, the page size, the active
        // session and the geometry. Edit mode and the unsaved flag leave no key.
        QVERIFY(settings.allKeys().size() == 4);
    }
};

QTEST_GUILESS_MAIN(TestUiStateManager)
#include "tst_uistatemanager.moc"
