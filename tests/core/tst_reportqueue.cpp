#include "core/reportqueue.h"

#include <QtTest>

#include <memory>
#include <thread>

namespace {

// Reports on the thread it is moved to.
class Reporter : public QObject
{
    Q_OBJECT

signals:
    void bulk(int sequence);
    void prompt(int sequence);
};

// Receives the reports and counts the queued calls that brought them.
class Receiver : public QObject
{
public:
    QList<int> received;
    int calls = 0;

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++calls;
        return QObject::event(event);
    }
};

} // namespace

class ReportQueueTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_thread = std::make_unique<QThread>();
        m_reporter = new Reporter;
        m_reporter->moveToThread(m_thread.get());
        connect(m_thread.get(), &QThread::finished, m_reporter, &QObject::deleteLater);
        // Runs the turns on the reporting thread, so that a turn may delete the reporter.
        m_driver = new QObject;
        m_driver->moveToThread(m_thread.get());
        connect(m_thread.get(), &QThread::finished, m_driver, &QObject::deleteLater);
        m_receiver = std::make_unique<Receiver>();
        m_queue = std::make_unique<ReportQueue>(m_receiver.get());
        Receiver *receiver = m_receiver.get();
        const auto record = [receiver](int sequence) { receiver->received << sequence; };
        m_queue->relay(m_reporter, &Reporter::bulk, record, ReportQueue::Kind::Bulk);
        m_queue->relay(m_reporter, &Reporter::prompt, record, ReportQueue::Kind::Prompt);
        m_thread->start();
    }

    void cleanup()
    {
        m_thread->quit();
        QVERIFY(m_thread->wait(5000));
        m_queue.reset();
        m_receiver.reset();
        m_thread.reset();
    }

    // One turn of the reporting thread, written as a pattern: "b" a bulk report, "p" a prompt one.
    void orderAndCalls_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("maximumCalls");
        const int gathering = int(ReportQueue::largestGathering);
        QTest::addRow("a burst crosses in one call") << QString(gathering, 'b') << 1;
        QTest::addRow("a long turn crosses in parts") << QString(gathering * 5 / 2, 'b') << 3;
        QTest::addRow("one prompt report") << "p" << 1;
        QTest::addRow("prompt reports each cross at once") << "ppp" << 3;
        QTest::addRow("a prompt report takes the bulk before it along") << "bbbpbbb" << 2;
        QTest::addRow("the tail after the last prompt report") << "pbbbbbbbbbb" << 2;
        QTest::addRow("mixed") << "bpbbpbpppbbbb" << 6;
    }

    void orderAndCalls()
    {
        QFETCH(QString, pattern);
        QFETCH(int, maximumCalls);
        Reporter *reporter = m_reporter;
        QMetaObject::invokeMethod(m_driver, [reporter, pattern] {
            for (int i = 0; i < pattern.size(); ++i) {
                if (pattern.at(i) == QLatin1Char('b'))
                    emit reporter->bulk(i);
                else
                    emit reporter->prompt(i);
            }
        });
        QTRY_COMPARE(m_receiver->received.size(), pattern.size());
        for (int i = 0; i < pattern.size(); ++i)
            QCOMPARE(m_receiver->received.at(i), i);
        QVERIFY2(m_receiver->calls <= maximumCalls, qPrintable(QString::number(m_receiver->calls)));
    }

    // A blocking call that ends with a prompt report returns after everything it reported has crossed:
    // what the caller queues to the receiver next comes after it.
    void blockingCallReportsComeBeforeTheCallersNextStep()
    {
        Reporter *reporter = m_reporter;
        Receiver *receiver = m_receiver.get();
        for (int round = 0; round < 20; ++round) {
            const int first = round * 10;
            QMetaObject::invokeMethod(
                m_driver,
                [reporter, first] {
                    for (int i = first; i < first + 9; ++i)
                        emit reporter->bulk(i);
                    emit reporter->prompt(first + 9);
                },
                Qt::BlockingQueuedConnection);
            QMetaObject::invokeMethod(receiver, [receiver] { receiver->received << -1; }, Qt::QueuedConnection);
        }
        QTRY_COMPARE(m_receiver->received.size(), 20 * 11);
        for (int round = 0; round < 20; ++round) {
            for (int i = 0; i < 10; ++i)
                QCOMPARE(m_receiver->received.at(round * 11 + i), round * 10 + i);
            QCOMPARE(m_receiver->received.at(round * 11 + 10), -1);
        }
    }

    // Bulk reports of a reporter deleted before its turn ended still arrive.
    void reporterGoneBeforeTheEndOfItsTurn()
    {
        Reporter *reporter = m_reporter;
        QMetaObject::invokeMethod(m_driver, [reporter] {
            for (int i = 0; i < 5; ++i)
                emit reporter->bulk(i);
            delete reporter;
        });
        QTRY_COMPARE(m_receiver->received, QList<int>({0, 1, 2, 3, 4}));
    }

    // A report made on another thread than the reporter's own cannot wait for a turn: it crosses at once.
    void reportFromAnotherThread()
    {
        std::thread other([this] { emit m_reporter->bulk(7); });
        other.join();
        QTRY_COMPARE(m_receiver->received, QList<int>({7}));
    }

    // Reports still in flight when the queue goes are dropped, and later reports go nowhere.
    void closedQueueDropsReports()
    {
        Reporter *reporter = m_reporter;
        QMetaObject::invokeMethod(
            m_driver, [reporter] { emit reporter->prompt(1); }, Qt::BlockingQueuedConnection);
        m_queue.reset();
        QMetaObject::invokeMethod(
            m_driver, [reporter] { emit reporter->prompt(2); }, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
        QVERIFY(m_receiver->received.isEmpty());
    }

private:
    std::unique_ptr<QThread> m_thread;
    Reporter *m_reporter = nullptr;
    QObject *m_driver = nullptr;
    std::unique_ptr<Receiver> m_receiver;
    std::unique_ptr<ReportQueue> m_queue;
};

QTEST_GUILESS_MAIN(ReportQueueTest)
#include "tst_reportqueue.moc"
