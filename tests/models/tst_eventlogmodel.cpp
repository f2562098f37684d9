/*
 * Checks EventLogModel by logging records and reading them back through its roles, counters and
 * signals. The test slots run in declaration order on the one shared model made in initTestCase,
 * so rows, ids and the unread state carry over from slot to slot. The start-message test therefore
 * has to come first, while the model still holds one row. The two tests before the filling test
 * end by marking everything read, which lets later ones count unread records from 0.
 */
#include "app/backend.h"
#include "models/eventlogmodel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

class TestEventLogModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsWithTheStartMessage();
    void warningsAndErrorsCountAsUnread();
    void backendNotificationsAreAppended();
    void holdsAtMostFiveHundredRecords();
    void clearKeepsIdsRising();

private:
    EventLogModel *m_model = nullptr;
    // Stays attached to the model from initTestCase onwards, so the inserts, removals and resets
    // caused by later tests are checked for consistency too and reported as test failures.
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

void TestEventLogModel::initTestCase()
{
    // The version has to be set before create(), since the start message that the next test reads
    // contains it.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.4"));
    m_model = EventLogModel::create(nullptr, nullptr);
    QVERIFY(m_model);
    // A second create() must hand back the same object, which instance() returns as well.
    QCOMPARE(EventLogModel::create(nullptr, nullptr), m_model);
    QCOMPARE(EventLogModel::instance(), m_model);
    m_tester = std::make_unique<QAbstractItemModelTester>(m_model, QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestEventLogModel::startsWithTheStartMessage()
{
    QCOMPARE(m_model->rowCount(), 1);
    const QModelIndex first = m_model->index(0);
    QCOMPARE(first.data(EventLogModel::SourceRole).toString(), QStringLiteral("App"));
    QCOMPARE(first.data(EventLogModel::MessageRole).toString(), QStringLiteral("Tandemix 1.1.4 started"));
    QCOMPARE(first.data(EventLogModel::SeverityRole).toInt(), 0);
    QCOMPARE(first.data(EventLogModel::EventIdRole).toLongLong(), 1);
    QCOMPARE(first.data(EventLogModel::HasDetailRole).toBool(), false);
    // The clock has moved on since the record was made, so the time only has to lie within a
    // minute of now.
    QVERIFY(qAbs(first.data(EventLogModel::TimestampMsRole).toLongLong() - QDateTime::currentMSecsSinceEpoch()) < 60000);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                    .match(first.data(EventLogModel::TimeTextRole).toString())
                    .hasMatch());
    QCOMPARE(m_model->unreadCount(), 0);
    QCOMPARE(m_model->roleNames().value(EventLogModel::EventIdRole), QByteArray("eventId"));
}

// Severities 0 and 1 leave the unread state alone, while 2 and 3 raise it. The spies start
// counting here, so the start message is not included in their numbers.
void TestEventLogModel::warningsAndErrorsCountAsUnread()
{
    QSignalSpy unread(m_model, &EventLogModel::unreadChanged);
    QSignalSpy count(m_model, &EventLogModel::countChanged);
    QSignalSpy appended(m_model, &EventLogModel::eventAppended);

    m_model->log(QStringLiteral("S"), QStringLiteral("info"), 0);
    m_model->log(QStringLiteral("S"), QStringLiteral("success"), 1, QStringLiteral("more"));
    QCOMPARE(m_model->unreadCount(), 0);
    QCOMPARE(unread.count(), 0);
    QCOMPARE(count.count(), 2);
    QCOMPARE(appended.count(), 2);
    // at(1).at(0) is the first argument of the second emission, the record logged with a detail
    // text.
    QCOMPARE(appended.at(1).at(0).value<EventRecord>().detail, QStringLiteral("more"));
    QVERIFY(m_model->index(m_model->rowCount() - 1).data(EventLogModel::HasDetailRole).toBool());

    m_model->log(QStringLiteral("S"), QStringLiteral("warning"), 2);
    m_model->log(QStringLiteral("S"), QStringLiteral("error"), 3);
    m_model->log(QStringLiteral("S"), QStringLiteral("warning again"), 2);
    QCOMPARE(m_model->unreadCount(), 3);
    // The warning logged last does not lower the highest severity from 3 to 2, yet it still emits
    // unreadChanged, hence three emissions.
    QCOMPARE(m_model->highestUnreadSeverity(), 3);
    QCOMPARE(unread.count(), 3);

    unread.clear();
    m_model->markAllRead();
    QCOMPARE(unread.count(), 1);
    QCOMPARE(m_model->unreadCount(), 0);
    QCOMPARE(m_model->highestUnreadSeverity(), 0);
    // With nothing left unread, the call must stay silent, so the spy remains at 1.
    m_model->markAllRead();
    QCOMPARE(unread.count(), 1);
}

void TestEventLogModel::backendNotificationsAreAppended()
{
    QSignalSpy appended(m_model, &EventLogModel::eventAppended);
    // The signal is emitted directly on the Backend singleton, and the record is expected straight
    // after it without running an event loop, so the delivery has to be synchronous.
    emit Backend::instance()->eventLogged(QStringLiteral("Demo"), QStringLiteral("lost"),
                                          Enums::NotificationSeverity::Error, QStringLiteral("why"));
    QCOMPARE(appended.count(), 1);
    const EventRecord record = appended.at(0).at(0).value<EventRecord>();
    QCOMPARE(record.source, QStringLiteral("Demo"));
    QCOMPARE(record.message, QStringLiteral("lost"));
    QCOMPARE(record.severity, 3);
    QCOMPARE(record.detail, QStringLiteral("why"));
    // Id 1 belongs to the start message.
    QVERIFY(record.id > 1);
    QVERIFY(record.timestampMs > 0);
    // Exactly 1 holds because the previous test ended with markAllRead().
    QCOMPARE(m_model->unreadCount(), 1);
    m_model->markAllRead();
}

void TestEventLogModel::holdsAtMostFiveHundredRecords()
{
    // Rows left by earlier tests count towards the limit, so the loop adds just the missing ones.
    while (m_model->count() < EventLogModel::MaxRecords)
        m_model->log(QStringLiteral("fill"), QString::number(m_model->count()), 0);
    const qint64 oldestId = m_model->index(0).data(EventLogModel::EventIdRole).toLongLong();
    const qint64 secondId = m_model->index(1).data(EventLogModel::EventIdRole).toLongLong();

    QSignalSpy count(m_model, &EventLogModel::countChanged);
    QSignalSpy removed(m_model, &QAbstractItemModel::rowsRemoved);
    m_model->log(QStringLiteral("fill"), QStringLiteral("one more"), 0);

    QCOMPARE(m_model->count(), EventLogModel::MaxRecords);
    // The count is the same before and after, but countChanged is still expected once for the
    // append that pushes out the oldest row.
    QCOMPARE(count.count(), 1);
    QCOMPARE(removed.count(), 1);
    // Arguments 1 and 2 of rowsRemoved are the first and last removed row: 0 and 0 mean that one
    // row left at the front.
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(removed.at(0).at(2).toInt(), 0);
    QVERIFY(m_model->index(0).data(EventLogModel::EventIdRole).toLongLong() != oldestId);
    QCOMPARE(m_model->index(0).data(EventLogModel::EventIdRole).toLongLong(), secondId);
}

void TestEventLogModel::clearKeepsIdsRising()
{
    // Leaves one record unread, so that clear() has an unread state to change and must emit
    // unreadChanged.
    m_model->log(QStringLiteral("S"), QStringLiteral("warning"), 2);
    const qint64 lastId = m_model->index(m_model->count() - 1).data(EventLogModel::EventIdRole).toLongLong();

    QSignalSpy count(m_model, &EventLogModel::countChanged);
    QSignalSpy unread(m_model, &EventLogModel::unreadChanged);
    m_model->clear();
    QCOMPARE(m_model->count(), 0);
    QCOMPARE(m_model->unreadCount(), 0);
    QCOMPARE(count.count(), 1);
    QCOMPARE(unread.count(), 1);

    // Clearing an empty model changes nothing and must not emit again.
    m_model->clear();
    QCOMPARE(count.count(), 1);

    m_model->log(QStringLiteral("S"), QStringLiteral("after"), 0);
    // Ids continue after a clear instead of restarting at 1, so an id seen earlier is not given
    // out twice.
    QCOMPARE(m_model->index(0).data(EventLogModel::EventIdRole).toLongLong(), lastId + 1);
}

QTEST_GUILESS_MAIN(TestEventLogModel)
#include "tst_eventlogmodel.moc"
