// A start over a database that can be read but not written: the window says so where the user looks
// once it is there, in a toast over the main view's first page, rather than over the splash screen or
// the still empty view before it, where the toast would pass before anyone could read it. The
// changes the program makes of itself on the way (the session's first dashboard, the default signals
// of its interface) are no changes of the user's that were not saved; one the user makes is.
#include "app/backend.h"
#include "app/uistatemanager.h"
#include "storage/sqlitedataaccess.h"
#include "tests/support/artefacts.h"
#include "tests/support/databasefixture.h"
#include "tests/support/itemreach.h"
#include "tests/support/permissionoverride.h"
#include "tests/support/programwindow.h"
#include "tests/support/quickwaits.h"

#include <QJsonObject>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

QQuickItem *itemAtIndex(QQuickItem *listView, int index)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(listView, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
    return item;
}

} // namespace

class TestReadOnlyDatabase : public QObject
{
    Q_OBJECT

public slots:
    // The view that stands as the window adds a toast.
    void onToastsChanged() { m_viewsAtToasts << shownView(); }

private slots:
    void initTestCase();
    void mainViewTellsThatTheDatabaseCannotBeWritten();
    void theDashboardASessionOpensWithIsNoChangeOfTheUsers();
    void aChangeOfTheUserIsTold();
    void cleanupTestCase();

private:
    // The object name of what the window shows in place of the splash screen, or of the splash screen;
    // a main view that shows no page yet (its pages are made in the background) says so.
    QString shownView() const
    {
        auto *loader = m_window->findChild<QQuickItem *>(QStringLiteral("mainLoader"));
        auto *view = loader ? qvariant_cast<QQuickItem *>(loader->property("item")) : nullptr;
        if (!view)
            return QString();
        return view->objectName() == QLatin1String("mainView") && !showsAPage(view)
                ? QStringLiteral("mainView without a page")
                : view->objectName();
    }
    static bool showsAPage(QQuickItem *view)
    {
        for (const char *name : {"sessionsPageLoader", "dashboardPageLoader", "loggingPageLoader",
                                 "alertsPageLoader", "settingsPageLoader"}) {
            auto *pageLoader = itemBelow(view, QLatin1String(name));
            auto *page = pageLoader ? qvariant_cast<QQuickItem *>(pageLoader->property("item")) : nullptr;
            if (page && page->isVisible())
                return true;
        }
        return false;
    }
    // Shows the page of the navigation button; the reason when it does not come.
    QString showPage(const char *button, const char *page);
    // The item of that name below the window's content, where it is (a delegate has no QObject
    // parent to be found by).
    QQuickItem *item(const char *name) const { return itemBelow(m_window->contentItem(), QLatin1String(name)); }
    static QQuickItem *itemBelow(QQuickItem *root, const QString &name)
    {
        for (QQuickItem *child : root->childItems()) {
            if (child->objectName() == name)
                return child;
            if (QQuickItem *found = itemBelow(child, name))
                return found;
        }
        return nullptr;
    }
    // The notices the user was given so far, as the toasts show them.
    QStringList notices() const
    {
        QStringList texts;
        for (const QList<QVariant> &notice : *m_notices)
            texts << notice.at(0).toString();
        return texts;
    }

    ProgramWindow m_program;
    QQuickWindow *m_window = nullptr;
    QStringList m_viewsAtToasts;
    std::unique_ptr<QSignalSpy> m_notices;
};

void TestReadOnlyDatabase::initTestCase()
{
    // The database of a first start that ended before the window showed its pages: the session
    // "Default" with the interface "Demo", which has no signals yet, and no dashboard. Made read-only.
    {
        SqliteDataAccess dataAccess;
        QVERIFY(DatabaseFixture::openFreshDatabase(dataAccess));
        const int session = dataAccess.createSession(QStringLiteral("Default"));
        QCOMPARE(session, 1);
        QVERIFY(dataAccess.createComInterface(session, QStringLiteral("Demo"), QStringLiteral("Simulated")).isSuccess());
        ComInterface demo;
        demo.setId(-1);
        demo.setPluginType(QStringLiteral("Simulated"));
        demo.setInstanceName(QStringLiteral("Demo"));
        demo.setConfiguration(QJsonObject{{QStringLiteral("mode"), QStringLiteral("Realistic")}});
        QVERIFY(dataAccess.updateComInterface(session, QStringLiteral("Demo"), demo));
        // And "Bench", with a dashboard that it does not name as the one it opens with.
        const int bench = dataAccess.createSession(QStringLiteral("Bench"));
        QCOMPARE(bench, 2);
        QVERIFY(dataAccess.createDashboard(bench, QStringLiteral("Bench board")) > 0);
        QCOMPARE(dataAccess.getActiveDashboardId(bench), -1);
        DatabaseFixture::closeConnection();
    }
    QVERIFY(dropPermissionOverride());
    QVERIFY(QFile::setPermissions(SqliteDataAccess::databasePath(), QFileDevice::ReadOwner));
    QSettings settings;
    settings.setValue(QStringLiteral("session/activeSessionId"), 1);
    settings.setValue(QStringLiteral("session/viewedSessionId"), 1);
    ProgramWindow::markReturningUser();
    m_notices = std::make_unique<QSignalSpy>(Backend::instance(), &Backend::notificationRequested);
}

QString TestReadOnlyDatabase::showPage(const char *button, const char *page)
{
    QQuickItem *navigation = item(button);
    if (!navigation)
        return QStringLiteral("no button %1").arg(QLatin1String(button));
    if (const QString resting = QuickWaits::waitUntilAtRest(navigation); !resting.isEmpty())
        return resting;
    if (const QString unreached = ItemReach::click(navigation); !unreached.isEmpty())
        return unreached;
    QQuickItem *shown = nullptr;
    if (!QTest::qWaitFor([&] { return (shown = item(page)) && shown->isVisible() && qFuzzyCompare(shown->opacity(), 1.0); },
                         60000))
        return QStringLiteral("%1 did not show").arg(QLatin1String(page));
    return QString();
}

// The window tells that the database cannot be written, and nothing more: the dashboard page tries to
// make the session's first dashboard, and the form of "Demo" to store the default signals of its
// type (each page as it is made, in the background or when shown); the database refuses both, and
// neither is told to the user as a change of theirs that was not stored.
void TestReadOnlyDatabase::mainViewTellsThatTheDatabaseCannotBeWritten()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Backend::initialize - the database cannot be written: ")));
    // What the refusals leave in the developer log, each certain to come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^SqliteDataAccessImpl::saveSignalList - ")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^SqliteDataAccessImpl::createDashboard")));
    const QString failure = m_program.load([this](QQuickWindow *window) {
        m_window = window;
        auto *toasts = window->findChild<QQuickItem *>(QStringLiteral("toastManager"));
        QVERIFY(toasts);
        // The start has told it by now; the splash screen stands over the window.
        QCOMPARE(toasts->property("count").toInt(), 0);
        QVERIFY(QQmlProperty(toasts, QStringLiteral("count")).connectNotifySignal(this, SLOT(onToastsChanged())));
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QTRY_COMPARE_WITH_TIMEOUT(shownView(), QStringLiteral("mainView"), 60000);

    auto *toasts = m_window->findChild<QQuickItem *>(QStringLiteral("toastManager"));
    QQuickItem *toast = nullptr;
    QTRY_VERIFY((toast = itemAtIndex(toasts, 0)));
    QCOMPARE(toast->findChild<QQuickItem *>(QStringLiteral("toastMessage"))->property("text").toString(),
             QStringLiteral("Database: The database cannot be written"));
    QCOMPARE(toast->property("severity").toInt(), 3);
    // Shown whole while the main view shows its first page, not while the splash screen did or the
    // view still stood empty.
    QTRY_COMPARE(toast->opacity(), 0.8);
    QVERIFY(toast->isVisible());
    QCOMPARE(m_viewsAtToasts.value(0), QStringLiteral("mainView"));
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("read-only-database.png"))));

    QString shown = showPage("navDashboard", "dashboardPage");
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    shown = showPage("navSessions", "sessionsPage");
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    QQuickItem *tab = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tab = item("interfaceTab_Demo")), 30000);
    TM_WAIT_AT_REST(tab);
    const QString unreached = ItemReach::click(tab);
    QVERIFY2(unreached.isEmpty(), qPrintable(unreached));
    QQuickItem *slider = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((slider = item("slider_updateRate")) && slider->isVisible(), 30000);
    QTRY_VERIFY(item("noSignalsLabel") && item("noSignalsLabel")->isVisible());
    QVERIFY(QuickWaits::framesShown(m_window, 3));
    QCOMPARE(notices(), QStringList{QStringLiteral("Database: The database cannot be written")});
}

// The active session becomes one whose dashboard is named nowhere as the one it opens with: the page
// opens the first and tries to store it as that session's, a choice of the program's that the
// database refuses and the user is not told of. The sessions page stands again afterwards.
void TestReadOnlyDatabase::theDashboardASessionOpensWithIsNoChangeOfTheUsers()
{
    auto *uiState = qobject_cast<UiStateManager *>(m_program.singleton("Tandemix", "UiStateManager"));
    QVERIFY(uiState);
    // The program's own changes of Default, tried again as its pages show it again.
    const UnexpectedWarnings::Acceptance retried(
            QStringLiteral("^SqliteDataAccessImpl::(saveSignalList - |createDashboard failed:)"));
    QString shown = showPage("navDashboard", "dashboardPage");
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^SqliteDataAccessImpl::setActiveDashboard failed:")));
    uiState->setActiveSessionId(2);
    QQuickItem *tab = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((tab = item("dashboardTab_0")) && tab->property("text").toString() == QLatin1String("Bench board"),
                             30000);
    QVERIFY(QuickWaits::framesShown(m_window, 3));
    QCOMPARE(notices(), QStringList{QStringLiteral("Database: The database cannot be written")});

    uiState->setActiveSessionId(1);
    shown = showPage("navSessions", "sessionsPage");
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    QQuickItem *slider = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((slider = item("slider_updateRate")) && slider->isVisible(), 30000);
}

// A setting the user changes is told as not stored, and why.
void TestReadOnlyDatabase::aChangeOfTheUserIsTold()
{
    QQuickItem *slider = item("slider_updateRate");
    QVERIFY(slider);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^SqliteDataAccessImpl::updateSession - ")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^SessionDetailsManager::updateInterfaceField - auto-save failed")));
    TM_WAIT_AT_REST(slider);
    // Into a window smaller than the view, the user scrolls to the slider first.
    const QString unreached = ItemReach::scrollTo(slider);
    QVERIFY2(unreached.isEmpty(), qPrintable(unreached));
    const QPoint end = slider->mapToScene(QPointF(slider->width() - 2, slider->height() / 2)).toPoint();
    QTest::mousePress(m_window, Qt::LeftButton, {}, end);
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, end);
    QTRY_COMPARE(notices().size(), 2);
    QCOMPARE(notices().at(1), QStringLiteral("Session: Failed to update session: the database is read-only"));
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("read-only-database-change.png"))));
}

void TestReadOnlyDatabase::cleanupTestCase()
{
    m_program.close();
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestReadOnlyDatabase>(argc, argv);
}

#include "tst_readonlydatabase.moc"
