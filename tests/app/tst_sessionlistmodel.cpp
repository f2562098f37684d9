// The session list model and its proxy, fed by a mediator handler that stands in for the core.
#include "app/sessionlistmodel.h"
#include "app/sessionproxymodel.h"
#include "core/mediator.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

namespace {

// What the query handler shares with the cases: the parameters of each query it got, in order, and
// the reply it gives to the next one. Both outlive a case, so a case sets the reply it needs
// before it loads a page.
struct PageServer
{
    QList<QVariantMap> requests;
    QVariantMap reply;
};

// A function-local static, so the handler, registered once and capturing nothing, reaches the same
// data in later cases.
PageServer &server()
{
    static PageServer s;
    return s;
}

QVariantMap page(int totalCount, int currentPage, const QList<int> &ids)
{
    QVariantList items;
    for (int id : ids) {
        // The day is id % 9 + 1, which stays between 1 and 9 for ids from 0 up, so the fixed zero
        // before it gives two digits: id 20 gives 20 % 9 + 1 = 3, the third of January.
        items.append(QVariantMap{{QStringLiteral("sessionId"), id},
                                 {QStringLiteral("name"), QStringLiteral("S%1").arg(id)},
                                 {QStringLiteral("createdAt"), QStringLiteral("2026-01-0%1T10:00:00").arg(id % 9 + 1)}});
    }
    return {{QStringLiteral("totalCount"), totalCount},
            {QStringLiteral("currentPage"), currentPage},
            {QStringLiteral("pageSize"), 10},
            {QStringLiteral("items"), items}};
}

} // namespace

class TestSessionListModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Has to stay the first case: QtTest runs the slots in the order declared here, and the init()
    // before the next case registers the handler for the rest of the process.
    void withoutHandlerShowsAnEmptyPage();
    void loadPageAsksForTheCurrentPage();
    void replyReplacesTheRows();
    void pageSizeReloadsTheCurrentPage();
    void pageBeyondTheLastIsEmpty();
    void unreadPageKeepsTheRowsShown();
    void proxySortsByDescendingIdAndMarksTheActiveSession();
};

void TestSessionListModel::withoutHandlerShowsAnEmptyPage()
{
    SessionListModel model;
    // Must come before the call that warns; QtTest also fails the case if the warning never
    // arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("No handler registered for query:")));
    model.loadPage();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.totalCount(), 0);
    QCOMPARE(model.currentPage(), 0);
    QCOMPARE(model.loading(), false);
}

void TestSessionListModel::init()
{
    // The first case runs before the stand-in exists; there is no way to unregister it later.
    if (qstrcmp(QTest::currentTestFunction(), "withoutHandlerShowsAnEmptyPage") == 0
        || Mediator::instance().hasQueryHandler(QStringLiteral("session.getPaginated")))
        return;
    // Answers with the reply as it stands when the query comes, so a case can change it between
    // two loads on one model.
    Mediator::instance().registerQueryHandler(QStringLiteral("session.getPaginated"), [](const QVariant &params) {
        server().requests.append(params.toMap());
        return QVariant(server().reply);
    });
}

void TestSessionListModel::loadPageAsksForTheCurrentPage()
{
    // Requests from other cases would still be in the list and spoil the count of 1 below.
    server().requests.clear();
    server().reply = page(0, 0, {});
    SessionListModel model;
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(server().requests.isEmpty());
    model.loadPage();
    QCOMPARE(server().requests.size(), 1);
    QCOMPARE(server().requests.at(0).value(QStringLiteral("page")).toInt(), 0);
    QCOMPARE(server().requests.at(0).value(QStringLiteral("pageSize")).toInt(), 10);
}

void TestSessionListModel::replyReplacesTheRows()
{
    SessionListModel model;
    // Watches the model's signals and indexes while the rows are replaced, and turns a breach of
    // the item model rules into a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QList<int> ids;
    for (int i = 0; i < 10; ++i)
        ids.append(20 - i);
    server().reply = page(42, 1, ids);

    QStringList order;
    connect(&model, &SessionListModel::loadingChanged, this,
            [&] { order.append(model.loading() ? QStringLiteral("loading") : QStringLiteral("loaded")); });
    connect(&model, &QAbstractItemModel::modelReset, this, [&] { order.append(QStringLiteral("reset")); });
    connect(&model, &QAbstractItemModel::layoutChanged, this, [&] { order.append(QStringLiteral("layout")); });
    connect(&model, &QAbstractItemModel::dataChanged, this, [&] { order.append(QStringLiteral("data")); });
    QSignalSpy total(&model, &SessionListModel::totalCountChanged);
    QSignalSpy current(&model, &SessionListModel::currentPageChanged);

    model.loadPage(1);

    // The rows are replaced by one reset while loading is still true; layoutChanged and
    // dataChanged come once each, after loading has fallen.
    QCOMPARE(order, (QStringList{QStringLiteral("loading"), QStringLiteral("reset"), QStringLiteral("loaded"),
                                 QStringLiteral("layout"), QStringLiteral("data")}));
    QCOMPARE(model.rowCount(), 10);
    QCOMPARE(model.totalCount(), 42);
    QCOMPARE(model.currentPage(), 1);
    QCOMPARE(total.count(), 1);
    QCOMPARE(current.count(), 1);
    const QModelIndex first = model.index(0);
    QCOMPARE(first.data(SessionListModel::SessionIdRole).toInt(), 20);
    QCOMPARE(first.data(SessionListModel::NameRole).toString(), QStringLiteral("S20"));
    QCOMPARE(first.data(SessionListModel::CreatedAtRole).toDateTime(),
             QDateTime::fromString(QStringLiteral("2026-01-03T10:00:00"), Qt::ISODate));
    QVERIFY(!model.index(10).data(SessionListModel::SessionIdRole).isValid());
    QVERIFY(!first.data(Qt::DisplayRole).isValid());
    QCOMPARE(model.roleNames().value(SessionListModel::CreatedAtRole), QByteArray("createdAt"));
}

// A page that met a database another program holds comes back empty and says so: the rows shown
// stay, and the model says the list could not be read until a page is read again.
void TestSessionListModel::unreadPageKeepsTheRowsShown()
{
    SessionListModel model;
    server().reply = page(3, 0, {3, 2, 1});
    model.loadPage(0);
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(!model.readFailed());

    QSignalSpy readFailed(&model, &SessionListModel::readFailedChanged);
    server().reply = page(0, 0, {});
    // page() leaves this key out, and the load above shows that a reply without it counts as read.
    server().reply.insert(QStringLiteral("read"), false);
    model.loadPage(0);
    QCOMPARE(model.rowCount(), 3);
    // The unread reply says 0 sessions, but the total stays 3 along with the rows: neither is
    // taken from such a reply.
    QCOMPARE(model.totalCount(), 3);
    QVERIFY(model.readFailed());
    QVERIFY(!model.loading());
    QCOMPARE(readFailed.count(), 1);

    server().reply = page(1, 0, {4});
    model.loadPage(0);
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(!model.readFailed());
    QCOMPARE(readFailed.count(), 2);
}

void TestSessionListModel::pageSizeReloadsTheCurrentPage()
{
    SessionListModel model;
    server().reply = page(42, 3, {1});
    model.setCurrentPage(3);
    QCOMPARE(model.currentPage(), 3);

    // Drops whatever moving to page 3 asked for, so the count covers setPageSize() alone.
    server().requests.clear();
    QSignalSpy pageSize(&model, &SessionListModel::pageSizeChanged);
    model.setPageSize(25);
    QCOMPARE(pageSize.count(), 1);
    QCOMPARE(server().requests.size(), 1);
    QCOMPARE(server().requests.at(0).value(QStringLiteral("page")).toInt(), 3);
    QCOMPARE(server().requests.at(0).value(QStringLiteral("pageSize")).toInt(), 25);

    // The reply still names a page size of 10, yet setting 25 again neither signals nor queries:
    // the model keeps the size it was given, not the one in the reply.
    model.setPageSize(25);
    QCOMPARE(pageSize.count(), 1);
    QCOMPARE(server().requests.size(), 1);
}

void TestSessionListModel::pageBeyondTheLastIsEmpty()
{
    SessionListModel model;
    // At 10 a page, 12 sessions fill page 0 and part of page 1. Page 7 has no rows, but the total
    // is still taken from the reply.
    server().reply = page(12, 7, {});
    model.loadPage(7);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.totalCount(), 12);
}

void TestSessionListModel::proxySortsByDescendingIdAndMarksTheActiveSession()
{
    SessionListModel model;
    server().reply = page(3, 0, {3, 9, 5});
    model.loadPage(0);

    SessionProxyModel proxy;
    QVERIFY(proxy.roleNames().isEmpty());
    proxy.setSourceModel(&model);
    QCOMPARE(proxy.roleNames(), model.roleNames());

    QList<int> ids;
    for (int row = 0; row < proxy.rowCount(); ++row)
        ids.append(proxy.index(row, 0).data(SessionListModel::SessionIdRole).toInt());
    QCOMPARE(ids, (QList<int>{9, 5, 3}));

    QSignalSpy active(&proxy, &SessionProxyModel::activeSessionIdChanged);
    proxy.setActiveSessionId(5);
    proxy.setActiveSessionId(5);
    QCOMPARE(active.count(), 1);
    // The argument is a proxy row, in the sorted order 9, 5, 3: session 5 is at row 1, though it
    // came last in the reply. Rows 3 and -1 lie outside the list and answer false.
    QVERIFY(proxy.isActiveSession(1));
    QVERIFY(!proxy.isActiveSession(0));
    QVERIFY(!proxy.isActiveSession(3));
    QVERIFY(!proxy.isActiveSession(-1));
}

QTEST_GUILESS_MAIN(TestSessionListModel)
#include "tst_sessionlistmodel.moc"
