#include <QtTest>

#include "core/cominterface.h"
#include "storage/databaselockwatch.h"
#include "storage/writequeue.h"
#include "tests/support/databasefixture.h"
#include "tests/support/databaseholder.h"
#include "tests/support/runqueuewait.h"
#include "tests/support/testsignals.h"

#include <QJsonObject>
#include <QSqlRecord>

#include <functional>

#include <sys/prctl.h>

// The program's connection against a database that another program holds: how long the GUI thread
// waits for it, and what becomes of the changes made meanwhile.
class DatabaseLockTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { DatabaseFixture::setApplicationNames(); }
    void init();
    void cleanup();
    void cleanupTestCase() { DatabaseFixture::closeConnection(); }

    void aHeldDatabaseCostsOneShortWaitNotOneEach();
    void aLongerWaitIsWaitedOutOnlyWhenAskedFor_data();
    void aLongerWaitIsWaitedOutOnlyWhenAskedFor();
    void waitingChangesAreStoredInOrderBeforeViewsReadAgain();
    void changesThatCannotWaitOrWhoseOwnerIsGone();
    void aChangeThatMeetsReadersLeavesNoLockBehind_data();
    void aChangeThatMeetsReadersLeavesNoLockBehind();
    void aChangeThatMeetsAWriterWaitsForIt_data();
    void aChangeThatMeetsAWriterWaitsForIt();

private:
    static bool addNote(int n) { return DatabaseFixture::exec(QStringLiteral("INSERT INTO notes(n) VALUES (?)"), {n}); }
    static QList<int> notes();
    static qint64 sleptSince(const DatabaseLockWatch::WaitRecord &before)
    {
        return DatabaseLockWatch::instance()->waitRecord().sleptMs - before.sleptMs;
    }
    // What the statements since `before` held the thread for, less what a busy machine added by
    // waking it late.
    static qint64 ownWaitSince(const DatabaseLockWatch::WaitRecord &before, const RunQueueWait::Since &lateness)
    {
        return sleptSince(before) - lateness.ms();
    }

    SqliteDataAccess m_dataAccess;
};

// What one statement may hold the window for while the database is held; far above the watch's
// slice, far below what a user sees as a freeze.
constexpr qint64 longestStatementWaitMs = 50;

void DatabaseLockTest::init()
{
    QVERIFY(DatabaseFixture::openFreshDatabase(m_dataAccess));
    QVERIFY(DatabaseFixture::exec(QStringLiteral("CREATE TABLE notes(n INTEGER NOT NULL)")));
}

void DatabaseLockTest::cleanup()
{
    DatabaseHolder::release();
    // The watch and the queue are process-wide: the next test starts with a database that answers.
    QTRY_VERIFY(!DatabaseLockWatch::instance()->isBlocked());
    QCOMPARE(WriteQueue::instance()->waitingCount(), 0);
}

QList<int> DatabaseLockTest::notes()
{
    QList<int> result;
    QSqlQuery query(QStringLiteral("SELECT n FROM notes ORDER BY rowid"), QSqlDatabase::database());
    while (query.next())
        result.append(query.value(0).toInt());
    return result;
}

void DatabaseLockTest::aHeldDatabaseCostsOneShortWaitNotOneEach()
{
    DatabaseLockWatch *watch = DatabaseLockWatch::instance();
    QVERIFY(DatabaseHolder::hold(SqliteDataAccessImpl::databasePath()));
    const DatabaseLockWatch::WaitRecord before = watch->waitRecord();
    const RunQueueWait::Since lateness;

    QVERIFY(!addNote(1));
    QVERIFY(watch->isBlocked());
    QVERIFY2(ownWaitSince(before, lateness) <= longestStatementWaitMs,
             qPrintable(QStringLiteral("the first statement waited %1 ms").arg(ownWaitSince(before, lateness))));

    // Once one has given up, the rest give up at once: waits must not add up to a frozen window.
    for (int n = 2; n <= 20; ++n)
        QVERIFY(!addNote(n));
    QCOMPARE(watch->waitRecord().waitingStatements - before.waitingStatements, 1);
    QVERIFY(ownWaitSince(before, lateness) <= longestStatementWaitMs);

    QSignalSpy answers(watch, &DatabaseLockWatch::answersAgain);
    QVERIFY(DatabaseHolder::release());
    QVERIFY(answers.wait(10000));
    QVERIFY(!watch->isBlocked());
    const DatabaseLockWatch::WaitRecord afterLock = watch->waitRecord();
    QVERIFY(addNote(21));
    QCOMPARE(watch->waitRecord().waitingStatements, afterLock.waitingStatements);
    QCOMPARE(notes(), QList<int>{21});
}

void DatabaseLockTest::aLongerWaitIsWaitedOutOnlyWhenAskedFor_data()
{
    QTest::addColumn<int>("timerSlackMs");
    QTest::newRow("sleeps that end on time") << 0;
    // Each short sleep ends up to this much later, as on a busy machine: the longer wait is over
    // by the clock after a few of them.
    QTest::newRow("sleeps that end late") << 50;
}

// The last attempt at exit may hold the window for its longer wait; that wait applies to the
// statements that asked for it alone.
void DatabaseLockTest::aLongerWaitIsWaitedOutOnlyWhenAskedFor()
{
    QFETCH(int, timerSlackMs);
    const int slackBefore = ::prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    QVERIFY(slackBefore >= 0);
    const auto restoreSlack = qScopeGuard([slackBefore] { ::prctl(PR_SET_TIMERSLACK, slackBefore, 0, 0, 0); });
    if (timerSlackMs > 0)
        QCOMPARE(::prctl(PR_SET_TIMERSLACK, timerSlackMs * 1000000UL, 0, 0, 0), 0);

    DatabaseLockWatch *watch = DatabaseLockWatch::instance();
    WriteQueue *queue = WriteQueue::instance();
    QVERIFY(DatabaseHolder::hold(SqliteDataAccessImpl::databasePath()));
    QObject owner;
    QVERIFY(!queue->write(&owner, QStringLiteral("note 1"), [] { return addNote(1); }));
    QCOMPARE(queue->waitingCount(), 1);

    const DatabaseLockWatch::WaitRecord before = watch->waitRecord();
    QVERIFY(!queue->writeWaiting(200));
    QVERIFY2(sleptSince(before) > longestStatementWaitMs,
             qPrintable(QStringLiteral("asked for 200 ms, waited %1 ms").arg(sleptSince(before))));
    QCOMPARE(watch->waitMs(), int(DatabaseLockWatch::sliceMs));

    const DatabaseLockWatch::WaitRecord afterExitWait = watch->waitRecord();
    QVERIFY(!addNote(2));
    QCOMPARE(sleptSince(afterExitWait), qint64(0));

    QSignalSpy answers(watch, &DatabaseLockWatch::answersAgain);
    QVERIFY(DatabaseHolder::release());
    QVERIFY(answers.wait(10000));
    QCOMPARE(notes(), QList<int>{1});
}

void DatabaseLockTest::waitingChangesAreStoredInOrderBeforeViewsReadAgain()
{
    DatabaseLockWatch *watch = DatabaseLockWatch::instance();
    WriteQueue *queue = WriteQueue::instance();
    QSignalSpy waiting(queue, &WriteQueue::waitingForDatabase);
    QSignalSpy written(queue, &WriteQueue::waitingWritten);
    QObject owner;

    QVERIFY(DatabaseHolder::hold(SqliteDataAccessImpl::databasePath()));
    for (int n = 1; n <= 3; ++n)
        QVERIFY(!queue->write(&owner, QStringLiteral("note %1").arg(n), [n] { return addNote(n); }));
    QCOMPARE(waiting.count(), 1);
    QCOMPARE(waiting.first().first().toString(), QStringLiteral("note 1"));

    QList<int> storedWhenViewsWereTold;
    connect(watch, &DatabaseLockWatch::answersAgain, this, [&] { storedWhenViewsWereTold = notes(); });
    QVERIFY(DatabaseHolder::release());
    QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, 10000);
    QCOMPARE(written.first().first().toInt(), 3);
    QCOMPARE(storedWhenViewsWereTold, (QList<int>{1, 2, 3}));
    disconnect(watch, &DatabaseLockWatch::answersAgain, this, nullptr);

    // While changes wait, a later one queues behind them even when it could be stored itself:
    // none may overtake an earlier one.
    QVERIFY(DatabaseHolder::hold(SqliteDataAccessImpl::databasePath()));
    QVERIFY(!queue->write(&owner, QStringLiteral("note 4"), [] { return addNote(4); }));
    QVERIFY(DatabaseHolder::release());
    QVERIFY(!queue->write(&owner, QStringLiteral("note 5"), [] { return addNote(5); }));
    QTRY_COMPARE_WITH_TIMEOUT(queue->waitingCount(), 0, 10000);
    QCOMPARE(notes(), (QList<int>{1, 2, 3, 4, 5}));
}

void DatabaseLockTest::changesThatCannotWaitOrWhoseOwnerIsGone()
{
    WriteQueue *queue = WriteQueue::instance();
    QSignalSpy failed(queue, &WriteQueue::writeFailed);
    QVERIFY(DatabaseHolder::hold(SqliteDataAccessImpl::databasePath()));

    // A change whose result is needed now (a new row's id) is refused with what it was, not kept.
    QVERIFY(!addNote(0));
    QVERIFY(!queue->writeNow(QStringLiteral("new note"), [] { return addNote(1); }));
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.first().first().toString(), QStringLiteral("new note"));
    QCOMPARE(queue->waitingCount(), 0);

    // A waiting change of an object that is gone by then is not run on it.
    auto owner = std::make_unique<QObject>();
    QObject keeper;
    QVERIFY(!queue->write(owner.get(), QStringLiteral("gone"), [] { return addNote(2); }));
    QVERIFY(!queue->write(&keeper, QStringLiteral("kept"), [] { return addNote(3); }));
    owner.reset();
    QTest::ignoreMessage(QtWarningMsg, "WriteQueue::writeWaiting - dropped, its owner is gone: gone");
    QVERIFY(DatabaseHolder::release());
    QTRY_COMPARE_WITH_TIMEOUT(queue->waitingCount(), 0, 10000);
    QCOMPARE(notes(), QList<int>{3});
    QCOMPARE(failed.count(), 1);
}

namespace {

// Whether a connection of another program gets the write lock without waiting at all.
QString writeLockRefusal(const QString &databasePath)
{
    const QString name = QStringLiteral("third");
    QString refusal;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        QSqlQuery query(db);
        if (!db.open())
            refusal = db.lastError().text();
        else if (!query.exec(QStringLiteral("BEGIN EXCLUSIVE")))
            refusal = query.lastError().text();
        else
            query.exec(QStringLiteral("ROLLBACK"));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return refusal;
}

// Every row of every table, so that a change that did not commit can be told from one that did.
QString databaseContents()
{
    QStringList rows;
    QSqlQuery tables(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
                     QSqlDatabase::database());
    while (tables.next()) {
        QSqlQuery query(QStringLiteral("SELECT * FROM \"%1\"").arg(tables.value(0).toString()), QSqlDatabase::database());
        while (query.next()) {
            QStringList values{tables.value(0).toString()};
            for (int column = 0; column < query.record().count(); ++column)
                values << query.value(column).toString();
            rows << values.join(QLatin1Char('|'));
        }
    }
    return rows.join(QLatin1Char('\n'));
}

struct StoredFixture
{
    int sessionId = -1;
    int dashboardId = -1;
    QString runId = QStringLiteral("run-1");
};

using Change = std::function<bool(SqliteDataAccess &, const StoredFixture &)>;

// The program's changes that commit a transaction of their own, each answering whether it was stored.
const QList<QPair<const char *, Change>> &transactionalChanges()
{
    static const QList<QPair<const char *, Change>> changes = {
        {"new session", [](SqliteDataAccess &data, const StoredFixture &) { return data.createSession("Other") > 0; }},
        {"new session with its interfaces",
         [](SqliteDataAccess &data, const StoredFixture &) {
             SessionDetailsDto details;
             details.setName(QStringLiteral("Other"));
             ComInterface port;
             port.setInstanceName(QStringLiteral("Port"));
             port.setPluginType(QStringLiteral("Simulated"));
             details.setInterfaces({port});
             return data.createSessionDetails(details) > 0;
         }},
        {"session renamed",
         [](SqliteDataAccess &data, const StoredFixture &stored) {
             SessionDetailsDto details = data.getSessionById(stored.sessionId);
             details.setName(QStringLiteral("Renamed"));
             return data.updateSession(details);
         }},
        {"session deleted",
         [](SqliteDataAccess &data, const StoredFixture &stored) { return data.deleteSession(stored.sessionId).isSuccess(); }},
        {"interface added",
         [](SqliteDataAccess &data, const StoredFixture &stored) {
             return data.createComInterface(stored.sessionId, "Second", "Simulated").isSuccess();
         }},
        {"interface removed",
         [](SqliteDataAccess &data, const StoredFixture &stored) {
             return data.removeComInterface(stored.sessionId, "Port").isSuccess();
         }},
        {"signal list replaced",
         [](SqliteDataAccess &data, const StoredFixture &stored) {
             return data.saveSignalList(stored.sessionId, "Port", {TestSignals::signalConfig("Pressure")}).isSuccess();
         }},
        {"run stored",
         [](SqliteDataAccess &data, const StoredFixture &stored) {
             LoggingSession run;
             run.setSessionId(QStringLiteral("run-2"));
             run.setParentSessionId(stored.sessionId);
             run.setStartTime(QDateTime::currentDateTimeUtc());
             return !data.createLoggingSession(run).isEmpty();
         }},
        {"run state recorded",
         [](SqliteDataAccess &data, const StoredFixture &stored) {
             RunStateChange change;
             change.runId = stored.runId;
             change.status = int(Enums::LoggingSessionStatus::Completed);
             change.endTime = QDateTime::currentDateTimeUtc();
             change.eventType = QStringLiteral("Stopped");
             return data.recordRunState(change, -1);
         }},
        // A statement of its own is taken back by SQLite itself when it cannot commit.
        {"interface configuration rewritten",
         [](SqliteDataAccess &data, const StoredFixture &stored) {
             ComInterface port;
             port.setInstanceName(QStringLiteral("Port"));
             port.setConfiguration(QJsonObject{{QStringLiteral("mode"), QStringLiteral("Sine")}});
             return data.updateComInterface(stored.sessionId, "Port", port);
         }},
        {"dashboard changes in one transaction",
         [](SqliteDataAccess &data, const StoredFixture &stored) {
             return data.inTransaction([&] {
                 return data.renameDashboard(stored.dashboardId, "Renamed")
                         && data.addWidget(stored.dashboardId, "gauge", 0, 0, 1, 1, "Speed") > 0;
             });
         }},
    };
    return changes;
}

} // namespace

void DatabaseLockTest::aChangeThatMeetsReadersLeavesNoLockBehind_data()
{
    QTest::addColumn<int>("change");
    for (int i = 0; i < transactionalChanges().size(); ++i)
        QTest::addRow("%s", transactionalChanges().at(i).first) << i;
}

// Another program reads while a change commits: the change fails whole, and once the reader is done
// the database is free at once. A commit that fails keeps its transaction, and with it a lock that
// shuts out every other reader, until it is rolled back.
namespace {

StoredFixture storeFixture(SqliteDataAccess &data)
{
    StoredFixture stored;
    stored.sessionId = data.createSession(QStringLiteral("Bench"));
    if (stored.sessionId <= 0 || !data.createComInterface(stored.sessionId, QStringLiteral("Port"), QStringLiteral("Simulated"))
        || !data.saveSignalList(stored.sessionId, QStringLiteral("Port"), {TestSignals::signalConfig("Speed")}))
        return {};
    stored.dashboardId = data.createDashboard(stored.sessionId, QStringLiteral("Main"));
    LoggingSession run;
    run.setSessionId(stored.runId);
    run.setParentSessionId(stored.sessionId);
    run.setStartTime(QDateTime::currentDateTimeUtc());
    if (stored.dashboardId <= 0 || data.createLoggingSession(run) != stored.runId)
        return {};
    return stored;
}

// Another program in the middle of a change: it holds the write lock, and readers may still read.
class DatabaseWriter
{
public:
    explicit DatabaseWriter(const QString &databasePath)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(databasePath);
        m_writing = db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN IMMEDIATE"));
    }
    ~DatabaseWriter()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    DatabaseWriter(const DatabaseWriter &) = delete;
    DatabaseWriter &operator=(const DatabaseWriter &) = delete;

    bool isWriting() const { return m_writing; }

private:
    const QString m_name = QStringLiteral("writer");
    bool m_writing = false;
};

} // namespace

void DatabaseLockTest::aChangeThatMeetsReadersLeavesNoLockBehind()
{
    QFETCH(int, change);
    const StoredFixture stored = storeFixture(m_dataAccess);
    QVERIFY(stored.dashboardId > 0);
    const QString before = databaseContents();

    const QString path = SqliteDataAccessImpl::databasePath();
    {
        DatabaseReader reader(path);
        QVERIFY(reader.isReading());
        QVERIFY(!transactionalChanges().at(change).second(m_dataAccess, stored));
    }
    const QString refusal = writeLockRefusal(path);
    QVERIFY2(refusal.isEmpty(), qPrintable(QStringLiteral("the write lock stays taken: ") + refusal));
    QTRY_VERIFY(!DatabaseLockWatch::instance()->isBlocked());
    QCOMPARE(databaseContents(), before);
}

void DatabaseLockTest::aChangeThatMeetsAWriterWaitsForIt_data()
{
    aChangeThatMeetsReadersLeavesNoLockBehind_data();
}

// Another program writes while the user changes something: the change waits with the others until
// the database answers, and is stored then, also one that reads before it writes (SQLite refuses
// such a transaction at once, without waiting, once another program holds the write lock).
void DatabaseLockTest::aChangeThatMeetsAWriterWaitsForIt()
{
    QFETCH(int, change);
    const StoredFixture stored = storeFixture(m_dataAccess);
    QVERIFY(stored.dashboardId > 0);
    const QString before = databaseContents();
    WriteQueue *queue = WriteQueue::instance();
    QSignalSpy refused(queue, &WriteQueue::writeFailed);
    QObject owner;
    {
        DatabaseWriter writer(SqliteDataAccessImpl::databasePath());
        QVERIFY(writer.isWriting());
        QVERIFY(!queue->write(&owner, QStringLiteral("the change"),
                              [this, change, stored] { return transactionalChanges().at(change).second(m_dataAccess, stored); }));
        QVERIFY2(refused.isEmpty(), "the change was refused instead of waiting for the database");
        QCOMPARE(queue->waitingCount(), 1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(queue->waitingCount(), 0, 10000);
    QVERIFY(refused.isEmpty());
    QVERIFY2(databaseContents() != before, "the change that waited was not stored");
}

QTEST_GUILESS_MAIN(DatabaseLockTest)
#include "tst_databaselock.moc"
