// The path a batch takes from a plug-in's own thread into the recording file, with the real simulated
// and UDP plug-ins under the real communication manager: what is recorded must not wait for the GUI
// thread, and what waits for the GUI thread must stay bounded.

#include "com/commanager.h"
#include "com/recordingfeed.h"
#include "core/cominterfacebase.h"
#include "core/metatypes.h"
#include "log/logmanager.h"
#include "log/recordingpaths.h"
#include "log/tdmxreader.h"
#include "tests/support/loopbackaddress.h"
#include "tests/support/pluginfolder.h"
#include "tests/support/recordingconfig.h"
#include "tests/support/testsignals.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using Com::ComManager;
using State = Enums::ComState;
using TestSignals::udpSignal;

namespace {

const QString SimName = QStringLiteral("Sim");
const QString FeedName = QStringLiteral("Feed");

quint16 freePort()
{
    const int probe = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = loopbackAddress();
    ::bind(probe, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(probe, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

// Sends datagrams holding the counter values first .. first + count - 1 (little-endian 32 bits) to
// 127.0.0.1:port, paced at rate per second, from the calling thread.
void sendCounters(quint16 port, quint32 first, quint32 count, int rate)
{
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target = loopbackAddress(port);
    const auto start = std::chrono::steady_clock::now();
    for (quint32 i = 0; i < count; ++i) {
        const auto due = start + std::chrono::microseconds(qint64(i) * 1000000 / rate);
        std::this_thread::sleep_until(due);
        const quint32 value = qToLittleEndian(first + i);
        ::sendto(sender, &value, sizeof value, 0, reinterpret_cast<const sockaddr *>(&target), sizeof target);
    }
    ::close(sender);
}

// Bytes that wait in the receive queue of the UDP socket bound to 127.0.0.1:port (/proc/net/udp).
qint64 queuedBytes(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 4 && fields.at(1) == local)
            return fields.at(4).split(':').value(1).toLongLong(nullptr, 16);
    }
    return 0;
}

// As sendCounters, but never more than a small share of a receive buffer waits for the reader: the
// system never has to drop one, however little time the machine gives the reader. False when the
// reader took nothing for stallMs.
bool sendCountersReadAlong(quint16 port, quint32 first, quint32 count, int rate, qint64 stallMs)
{
    constexpr qint64 QueuedLimit = 128 * 1024;
    constexpr quint32 LookEvery = 16;
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target = loopbackAddress(port);
    auto due = std::chrono::steady_clock::now();
    bool moving = true;
    for (quint32 i = 0; i < count && moving; ++i) {
        if (i % LookEvery == 0) {
            QElapsedTimer stalled;
            stalled.start();
            while (queuedBytes(port) > QueuedLimit && (moving = stalled.elapsed() < stallMs))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Held back: the pace goes on from here rather than catching up in a burst.
            due = std::max(due, std::chrono::steady_clock::now());
        }
        std::this_thread::sleep_until(due);
        due += std::chrono::microseconds(1000000 / rate);
        const quint32 value = qToLittleEndian(first + i);
        ::sendto(sender, &value, sizeof value, 0, reinterpret_cast<const sockaddr *>(&target), sizeof target);
    }
    ::close(sender);
    return moving;
}

// Times and first values of every row the recording holds so far; it may still be written.
struct Recorded
{
    QList<qint64> times;
    QList<double> values;
};

Recorded readRecording(const QString &path)
{
    Recorded recorded;
    if (!QFile::exists(path))
        return recorded;
    Log::TdmxReader reader;
    reader.setBlockHandler([&recorded](const Log::TdmxBlockView &view) {
        for (quint32 row = 0; row < view.rows; ++row) {
            recorded.times << view.rowTime(row);
            recorded.values << view.rowValues(row)[0];
        }
    });
    reader.open(path);
    return recorded;
}

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

qint64 nowUs()
{
    return QDateTime::currentMSecsSinceEpoch() * 1000;
}

// Holds the GUI thread: fn runs inside a call that another thread queues to it and waits for.
template<typename Hold>
void holdGuiThread(QObject *guiObject, Hold hold)
{
    std::atomic<bool> done = false;
    std::thread caller([&] {
        QMetaObject::invokeMethod(guiObject, hold, Qt::BlockingQueuedConnection);
        done = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(done, 60000);
    caller.join();
}

} // namespace

class RecordingPathTest : public QObject
{
    Q_OBJECT

private:
    PluginFolder m_folder;

    QString recordingOf(const LoggingConfig &config, const QString &instanceName) const
    {
        return QDir(Log::runDirectory(config.filePath, config.sessionId)).filePath(instanceName + "-000.tdmx");
    }

private slots:
    void initTestCase()
    {
        registerSharedMetaTypes();
        QVERIFY(m_folder.addProgramPlugin(QStringLiteral("comsim.so")));
        QVERIFY(m_folder.addProgramPlugin(QStringLiteral("comudp.so")));
    }

    // The window stalls for 3 s while a simulated and a UDP interface record: everything they make in
    // that time is in the recording files before the stall ends.
    void recordingGoesOnWhileTheGuiThreadIsHeld()
    {
        ComManager manager(m_folder.root());
        QTRY_COMPARE(manager.comInterfaceNames(), QStringList({"Simulated", "Udp"}));
        manager.initializeLogging();
        manager.setSignalList(SimName, manager.getDefaultSignals(QStringLiteral("Simulated")));
        manager.setSignalList(FeedName, {udpSignal("n", DataType::UInt32, 0)});
        QTemporaryDir logs;
        const LoggingConfig config = recordingInto(logs.path());
        manager.setLogConfig(config);
        const quint16 port = freePort();
        manager.connectInterface({{"mode", "Realistic"}, {"updateRate", 100}}, SimName, QStringLiteral("Simulated"));
        manager.connectInterface({{"port", port}, {"listenAddress", "127.0.0.1"}}, FeedName, QStringLiteral("Udp"));
        QTRY_COMPARE(manager.comState(SimName), State::Connected);
        QTRY_COMPARE(manager.comState(FeedName), State::WaitingForData);

        // Datagrams for 2.5 s of a 3 s hold; what was made in its first 2 s must be written when it
        // ends (the writer writes rows once they are a quarter of a second old).
        constexpr quint32 Sent = 2500;
        constexpr quint32 WrittenByTheEnd = 2000;
        constexpr qint64 HoldMs = 3000;
        Recorded feed;
        Recorded sim;
        qint64 holdStartUs = 0;
        holdGuiThread(&manager, [&] {
            QElapsedTimer held;
            held.start();
            holdStartUs = nowUs();
            sendCounters(port, 0, Sent, 1000);
            while (held.elapsed() < HoldMs)
                QThread::msleep(10);
            feed = readRecording(recordingOf(config, FeedName));
            sim = readRecording(recordingOf(config, SimName));
        });

        QList<double> expected;
        for (quint32 n = 0; n < Sent; ++n)
            expected << n;
        QVERIFY2(feed.values.size() >= qsizetype(WrittenByTheEnd),
                 qPrintable(QStringLiteral("%1 of the datagrams of the hold written by its end").arg(feed.values.size())));
        QCOMPARE(feed.values, expected.first(feed.values.size()));
        QVERIFY2(!sim.times.isEmpty() && sim.times.constLast() >= holdStartUs + 2000000,
                 "the simulated interface's samples of the hold are not written by its end");
        QTRY_COMPARE(readRecording(recordingOf(config, FeedName)).values, expected);
        manager.setLogConfig(LoggingConfig());
    }

    // The window stalls while 200 000 datagrams come at 20 000 per second: the memory waiting for the
    // GUI thread stays bounded, the GUI side gets only a bounded number of batches when it runs again,
    // its counters still count every datagram, and the recording keeps every one. The sender never lets
    // the receive queue fill, so the system drops none however busy the machine is; a reader that waited
    // for the GUI thread would hold the sender up for good.
    void aHeldGuiThreadCostsBoundedMemoryAndLosesNoRecording()
    {
        ComManager manager(m_folder.root());
        QTRY_VERIFY(manager.comInterfaceNames().contains(QStringLiteral("Udp")));
        manager.initializeLogging();
        manager.setSignalList(FeedName, {udpSignal("n", DataType::UInt32, 0)});
        QTemporaryDir logs;
        const LoggingConfig config = recordingInto(logs.path());
        manager.setLogConfig(config);
        const quint16 port = freePort();
        manager.connectInterface({{"port", port}, {"listenAddress", "127.0.0.1"}}, FeedName, QStringLiteral("Udp"));
        QTRY_COMPARE(manager.comState(FeedName), State::WaitingForData);
        // Warm up: the first datagram makes the recording file and its buffers.
        sendCounters(port, 0, 1, 1);
        QTRY_COMPARE(manager.comState(FeedName), State::Connected);
        QTRY_COMPARE(readRecording(recordingOf(config, FeedName)).values.size(), 1);

        constexpr quint32 Sent = 200000;
        qsizetype shownBatches = 0;
        connect(&manager, &ComManager::batchReceived, this, [&](const QString &, const DataBatch &) { ++shownBatches; });
        // The file grows all through the hold; its statistics wait for the GUI thread as one notice.
        qsizetype fileNotices = 0;
        connect(&manager, &ComManager::fileLogStatsChanged, this, [&] { ++fileNotices; });
        qint64 growth = 0;
        bool readAlong = false;
        holdGuiThread(&manager, [&] {
            const qint64 before = residentBytes();
            readAlong = sendCountersReadAlong(port, 1, Sent, 20000, 20000);
            growth = residentBytes() - before;
        });
        QVERIFY2(readAlong, "the datagrams were not read while the GUI thread was held");
        const Com::ComInterfaceBase *plugin = manager.getComInterface(FeedName);
        auto counted = [&] {
            const InterfaceStatistics statistics = plugin->statistics(FeedName);
            return statistics.framesReceived + statistics.framesDropped;
        };
        QTRY_COMPARE_WITH_TIMEOUT(counted(), quint64(Sent) + 1, 30000);
        const InterfaceStatistics statistics = plugin->statistics(FeedName);
        QVERIFY2(fileNotices < 10, qPrintable(QStringLiteral("%1 file statistics after the hold").arg(fileNotices)));

        manager.setLogConfig(LoggingConfig());
        QSignalSpy stopped(&manager, &ComManager::logRunStopped);
        QTRY_COMPARE(stopped.size(), 1);
        const Recorded recorded = readRecording(recordingOf(config, FeedName));
        // Whatever the system dropped all the same was counted and said; everything else is recorded.
        QCOMPARE(quint64(recorded.values.size()), quint64(Sent) + 1 - statistics.framesDropped);
        for (qsizetype i = 1; i < recorded.values.size(); ++i)
            QVERIFY2(recorded.values.at(i) > recorded.values.at(i - 1), "recorded out of order or twice");
        QVERIFY2(statistics.framesDropped == 0,
                 qPrintable(QStringLiteral("%1 datagrams dropped: %2").arg(statistics.framesDropped).arg(statistics.lastDropReason)));

        QVERIFY2(shownBatches < 1000, qPrintable(QStringLiteral("%1 batches shown after the hold").arg(shownBatches)));
        QVERIFY2(growth < 32 * 1024 * 1024, qPrintable(QStringLiteral("%1 MB more while held").arg(growth >> 20)));
    }

    // A log thread that cannot keep up is said once while it is behind, with the interface whose batch
    // passed the limit, and again when it has caught up; the same when it falls behind anew. Nothing
    // handed in is dropped meanwhile.
    void aRecordingThatFallsBehindIsReported()
    {
        QThread logThread;
        auto *coordinator = new Log::LogManager;
        coordinator->moveToThread(&logThread);
        connect(&logThread, &QThread::finished, coordinator, &QObject::deleteLater);
        logThread.start();
        Com::RecordingFeed feed;
        feed.attach(coordinator);
        QMutex reportsMutex;
        QStringList reports;
        feed.setBacklogReport([&](const Com::RecordingFeed::Backlog &backlog) {
            QMutexLocker locker(&reportsMutex);
            reports << backlog.instanceName + (backlog.behind ? QStringLiteral(" behind") : QStringLiteral(" caught up"));
        });
        auto reported = [&] {
            QMutexLocker locker(&reportsMutex);
            return reports;
        };
        DataBatch batch;
        batch.samples.resize(10000, DataSample {1, {1.0}});
        constexpr qsizetype Limit = Com::RecordingFeed::backlogLimitSamples;

        for (int episode = 1; episode <= 2; ++episode) {
            auto held = std::make_shared<QSemaphore>();
            auto goOn = std::make_shared<QSemaphore>();
            QMetaObject::invokeMethod(
                coordinator, [held, goOn] { held->release(); goOn->acquire(); }, Qt::QueuedConnection);
            QVERIFY(held->tryAcquire(1, 5000));
            for (qsizetype handed = 0; handed <= Limit + 5 * batch.samples.size(); handed += batch.samples.size())
                feed.takeBatch(QStringLiteral("Rig"), batch);
            QVERIFY(feed.waitingSamples() > Limit);
            QCOMPARE(reported().size(), 2 * episode - 1);
            goOn->release();
            QTRY_COMPARE(feed.waitingSamples(), 0);
            QTRY_COMPARE(reported().size(), 2 * episode);
        }
        QCOMPARE(reported(), (QStringList {"Rig behind", "Rig caught up", "Rig behind", "Rig caught up"}));
        feed.close();
        logThread.quit();
        QVERIFY(logThread.wait(10000));
    }
};

QTEST_GUILESS_MAIN(RecordingPathTest)
#include "tst_recordingpath.moc"
