#include <QtTest>

#include "storage/databaselockwatch.h"
#include "storage/writequeue.h"
#include "tests/support/databasefixture.h"
#include "tests/support/databaseholder.h"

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
    void aLongerWaitIsWaitedOutOnlyWhenAskedFor();
    void waitingChangesAreStoredInOrderBeforeViewsReadAgain();
    void changesThatCannotWaitOrWhoseOwnerIsGone();

private:
    static bool addNote(int n) { return DatabaseFixture::exec(QStringLiteral("INSERT INTO notes(n) VALUES (?)"), {n}); }
    static QList<int> notes();
    static qint64 sleptSince(const DatabaseLockWatch::WaitRecord &before)
    {
        return DatabaseLockWatch::instance()->waitRecord().sleptMs - before.sleptMs;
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

    QVERIFY(!addNote(1));
    QVERIFY(watch->isBlocked());
    QVERIFY2(sleptSince(before) <= longestStatementWaitMs,
             qPrintable(QStringLiteral("the first statement waited %1 ms").arg(sleptSince(before))));

    // Once one has given up, the rest give up at once: waits must not add up to a frozen window.
    for (int n = 2; n <= 20; ++n)
        QVERIFY(!addNote(n));
    QCOMPARE(watch->waitRecord().waitingStatements - before.waitingStatements, 1);
    QVERIFY(sleptSince(before) <= longestStatementWaitMs);

    QSignalSpy answers(watch, &DatabaseLockWatch::answersAgain);
    QVERIFY(DatabaseHolder::release());
    QVERIFY(answers.wait(10000));
    QVERIFY(!watch->isBlocked());
    const DatabaseLockWatch::WaitRecord afterLock = watch->waitRecord();
    QVERIFY(addNote(21));
    QCOMPARE(watch->waitRecord().waitingStatements, afterLock.waitingStatements);
    QCOMPARE(notes(), QList<int>{21});
}

// The last attempt at exit may hold the window for its longer wait; that wait applies to the
// statements that asked for it alone.
void DatabaseLockTest::aLongerWaitIsWaitedOutOnlyWhenAskedFor()
{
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

QTEST_GUILESS_MAIN(DatabaseLockTest)
#include "tst_databaselock.moc"
