// The dashboard tab bar's name fields in the real window, left open while the session they were
// opened for is deleted on the sessions page: what they were typed for has gone with the session, so
// they close and store nothing, and the bar serves the session on show again.
#include "app/backend.h"
#include "app/uistatemanager.h"
#include "models/dashboardmanager.h"
#include "tests/support/artefacts.h"
#include "tests/support/checked.h"
#include "tests/support/itemsearch.h"
#include "tests/support/programwindow.h"
#include "tests/support/quickwaits.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {

QPoint sceneCentre(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).center().toPoint();
}

QStringList dashboardNames(int sessionId)
{
    QStringList names;
    for (const QVariant &dashboard : DashboardManager::instance().loadDashboardsForSession(sessionId))
        names << dashboard.toMap().value(QStringLiteral("name")).toString();
    return names;
}

} // namespace

class TestDashboardNameFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void aNameFieldClosesWhenItsSessionIsDeleted_data();
    void aNameFieldClosesWhenItsSessionIsDeleted();
    void cleanup();

private:
    QQuickItem *find(const QString &name) const;
    QQuickItem *visibleMenuEntry(const QString &text) const;
    void click(QQuickItem *item, Qt::MouseButton button = Qt::LeftButton);
    void goToPage(const char *navName, const char *pageName);
    void deleteFromTheSessionList(int sessionId);

    ProgramWindow m_program;
    QPointer<QQuickWindow> m_window;
    UiStateManager *m_uiState = nullptr;
};

void TestDashboardNameFields::initTestCase()
{
    ProgramWindow::markReturningUser();
    const QString failure = m_program.load();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    m_window = m_program.window();
    const QString pages = m_program.waitForPages();
    QVERIFY2(pages.isEmpty(), qPrintable(pages));
    QTRY_VERIFY(Backend::instance()->isInitialized());
    m_uiState = qobject_cast<UiStateManager *>(m_program.singleton("Tandemix", "UiStateManager"));
    QVERIFY(m_uiState);
}

void TestDashboardNameFields::cleanup()
{
    if (QTest::currentTestFailed() && m_window)
        m_window->grabWindow().save(artefactPath(QStringLiteral("failed-%1.png").arg(QTest::currentDataTag())));
}

QQuickItem *TestDashboardNameFields::find(const QString &name) const
{
    return m_window ? ItemSearch::named(m_window->contentItem(), name) : nullptr;
}

// A menu's entries stand in the window's overlay, outside the page.
QQuickItem *TestDashboardNameFields::visibleMenuEntry(const QString &text) const
{
    return ItemSearch::firstWhere(m_window->contentItem(), [&text](QQuickItem *item) {
        return item->inherits("QQuickMenuItem") && item->isVisible() && item->property("text").toString() == text;
    });
}

void TestDashboardNameFields::click(QQuickItem *item, Qt::MouseButton button)
{
    QVERIFY(item);
    TM_WAIT_AT_REST(item);
    QTest::mouseClick(m_window, button, {}, sceneCentre(item));
}

void TestDashboardNameFields::goToPage(const char *navName, const char *pageName)
{
    CHECKED(click(find(QLatin1String(navName))));
    // Off the navigation rail, which widens under the pointer and would move the page.
    QTest::mouseMove(m_window, QPoint(m_window->width() / 2, 12));
    QQuickItem *page = find(QLatin1String(pageName));
    QVERIFY(page);
    QTRY_VERIFY2(page->isVisible() && qFuzzyCompare(page->opacity(), 1.0), pageName);
}

// As the user deletes a session: its row's menu, then the question answered with OK.
void TestDashboardNameFields::deleteFromTheSessionList(int sessionId)
{
    QQuickItem *row = nullptr;
    QTRY_VERIFY((row = ItemSearch::firstWhere(find(QStringLiteral("sessionList")), [sessionId](QQuickItem *item) {
                     return item->property("sessionId").toInt() == sessionId && item->property("itemTitle").isValid();
                 })) != nullptr);
    CHECKED(click(row, Qt::RightButton));
    QQuickItem *entry = nullptr;
    QTRY_VERIFY((entry = visibleMenuEntry(QStringLiteral("Delete Session"))) != nullptr);
    QPointer<QObject> menu = entry->property("menu").value<QObject *>();
    QTRY_VERIFY(menu->property("opened").toBool());
    CHECKED(click(entry));
    QObject *question = m_window->findChild<QObject *>(QStringLiteral("confirmDeleteActiveSessionDialog"));
    QVERIFY(question);
    QTRY_VERIFY(question->property("opened").toBool());
    QVERIFY(QMetaObject::invokeMethod(question, "accept"));
    QTRY_VERIFY(Backend::instance()->getSessionName(sessionId).isEmpty());
    // Gone before anything else is clicked: a dialog on its way out still takes the clicks.
    QTRY_VERIFY(!question->property("visible").toBool());
}

void TestDashboardNameFields::aNameFieldClosesWhenItsSessionIsDeleted_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("fieldName");
    QTest::addRow("rename") << "renameBtn" << "renameField";
    QTest::addRow("new dashboard") << "addBtn" << "addNameField";
}

// The user types a name on the active session's board, leaves it unconfirmed, deletes that session
// on the sessions page and comes back to the board of the session shown now.
void TestDashboardNameFields::aNameFieldClosesWhenItsSessionIsDeleted()
{
    QFETCH(QString, opener);
    QFETCH(QString, fieldName);
    Backend *backend = Backend::instance();
    QSignalSpy created(backend, &Backend::sessionCreated);
    QVERIFY(backend->createSession(QStringLiteral("Scrap")).isSuccess());
    QCOMPARE(created.size(), 1);
    const int scrap = created.constFirst().constFirst().toInt();
    QObject *sessions = find(QStringLiteral("sessionsMain"))->property("sessionListStore").value<QObject *>();
    QVERIFY(QMetaObject::invokeMethod(sessions, "fetchSessions"));
    m_uiState->setActiveSessionId(scrap);
    const QStringList defaultBoards = dashboardNames(1);

    CHECKED(goToPage("navDashboard", "dashboardPage"));
    QTRY_COMPARE(find(QStringLiteral("sessionNameLabel"))->property("text").toString(), QStringLiteral("Scrap"));
    QTRY_COMPARE(dashboardNames(scrap).size(), 1);
    CHECKED(click(find(opener)));
    QQuickItem *field = find(fieldName);
    QTRY_VERIFY2(field->hasActiveFocus(), "the name field has no focus");
    for (const QChar c : QStringLiteral("Alpha"))
        QTest::keyClick(m_window, c.toLatin1());

    CHECKED(goToPage("navSessions", "sessionsPage"));
    CHECKED(deleteFromTheSessionList(scrap));
    CHECKED(goToPage("navDashboard", "dashboardPage"));
    QTRY_COMPARE(find(QStringLiteral("sessionNameLabel"))->property("text").toString(), QStringLiteral("Default"));
    QVERIFY2(!field->isVisible(), "the name field stays open over another session's board");
    QVERIFY(find(QStringLiteral("tabBarHolder"))->isVisible());
    QCOMPARE(dashboardNames(1), defaultBoards);

    // The bar adds to the session on show again.
    CHECKED(click(find(QStringLiteral("addBtn"))));
    QQuickItem *addField = find(QStringLiteral("addNameField"));
    QTRY_VERIFY2(addField->hasActiveFocus(), "the new dashboard's name field has no focus");
    for (const QChar c : QStringLiteral("Beta"))
        QTest::keyClick(m_window, c.toLatin1());
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_COMPARE(dashboardNames(1), defaultBoards + QStringList{QStringLiteral("Beta")});
}

int main(int argc, char *argv[])
{
    return ProgramWindow::exec<TestDashboardNameFields>(argc, argv);
}

#include "tst_dashboardnamefields.moc"
