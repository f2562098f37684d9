// A start over a database that can be read but not written: the window says so where the user looks
// once it is there, in a toast over the main view, rather than over the splash screen before it.
#include "storage/sqlitedataaccess.h"
#include "tests/support/artefacts.h"
#include "tests/support/databasefixture.h"
#include "tests/support/permissionoverride.h"
#include "tests/support/programwindow.h"

#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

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
    void cleanupTestCase();

private:
    // The object name of what the window shows in place of the splash screen, or of the splash screen.
    QString shownView() const
    {
        auto *loader = m_window->findChild<QQuickItem *>(QStringLiteral("mainLoader"));
        auto *view = loader ? qvariant_cast<QQuickItem *>(loader->property("item")) : nullptr;
        return view ? view->objectName() : QString();
    }

    ProgramWindow m_program;
    QQuickWindow *m_window = nullptr;
    QStringList m_viewsAtToasts;
};

void TestReadOnlyDatabase::initTestCase()
{
    // A database of an earlier start, with its first session and dashboard, made read-only.
    {
        SqliteDataAccess dataAccess;
        QVERIFY(DatabaseFixture::openFreshDatabase(dataAccess));
        const int session = dataAccess.createSession(QStringLiteral("Default"));
        QVERIFY(session > 0);
        QVERIFY(dataAccess.createDashboard(session, QStringLiteral("Dashboard 1")) > 0);
        DatabaseFixture::closeConnection();
    }
    QVERIFY(dropPermissionOverride());
    QVERIFY(QFile::setPermissions(SqliteDataAccess::databasePath(), QFileDevice::ReadOwner));
    ProgramWindow::markReturningUser();
}

void TestReadOnlyDatabase::mainViewTellsThatTheDatabaseCannotBeWritten()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Backend::initialize - the database cannot be written: ")));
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
    // Shown whole while the main view stands, not while the splash screen did.
    QTRY_COMPARE(toast->opacity(), 0.8);
    QVERIFY(toast->isVisible());
    QCOMPARE(m_viewsAtToasts.value(0), QStringLiteral("mainView"));
    QVERIFY(m_window->grabWindow().save(artefactPath(QStringLiteral("read-only-database.png"))));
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
