// What a recording loses when things go wrong, with the real comudp.so, communication manager and log
// thread, fed counters (one little-endian 32-bit number per datagram) from a sender on 127.0.0.1.
//
// Kill: a recording process (this program started again with "--record") takes counters at 100, 1 000
// and 10 000 per second and is killed with SIGKILL at a moment that falls anywhere in the writer's tick;
// the seconds lost are the counters sent before the kill that its file does not hold, divided by the
// rate (worst and median of the kills per rate).
// Held log thread: 100 000 datagrams per second for 7 s while the log thread is held for 5 s of them;
// the datagrams the system dropped because the reader fell behind (three runs). The recording must
// hold everything else.
//
// Usage: bench_recordingloss [--kill | --held]   (both when neither is given)
#include "bench/common/shortrun.h"
#include "bench/common/threadtimes.h"
#include "bench/log/benchratios.h"
#include "tests/support/loopbackaddress.h"
#include "tests/support/testsignals.h"

#include "com/commanager.h"
#include "com/recordingfeed.h"
#include "core/cominterfacebase.h"
#include "core/metatypes.h"
#include "log/recordingpaths.h"
#include "log/tdmxreader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QUuid>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

const QString FeedName = QStringLiteral("Feed");
// The held log thread's run: datagrams per second, the run's length, and when and how long the log
// thread is held.
const int HeldRate = benchSize(100000, 20000);
const qint64 HeldRunMs = benchSize<qint64>(7000, 2000);
const qint64 HoldFromMs = benchSize<qint64>(1000, 500);
const qint64 HoldMs = benchSize<qint64>(5000, 1000);

quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

LoggingConfig recordingConfig(const QString &logRoot, const QString &runId)
{
    LoggingConfig config;
    config.enabled = true;
    config.filePath = logRoot;
    config.sessionId = runId;
    config.sessionStart = QDateTime::currentDateTimeUtc();
    config.deviceId = QStringLiteral("bench");
    return config;
}

QString recordingPath(const QString &logRoot, const QString &runId)
{
    return QDir(Log::runDirectory(logRoot, runId)).filePath(FeedName + QStringLiteral("-000.tdmx"));
}

// The highest counter and the number of rows the recording holds; -1 when none.
struct Held
{
    qint64 highest = -1;
    qint64 rows = 0;
};

Held readRecording(const QString &path)
{
    Held held;
    Log::TdmxReader reader;
    reader.setBlockHandler([&held](const Log::TdmxBlockView &view) {
        for (quint32 row = 0; row < view.rows; ++row)
            held.highest = std::max(held.highest, qint64(view.rowValues(row)[0]));
        held.rows += view.rows;
    });
    reader.open(path);
    return held;
}

// Sends the counters first, first + 1, ... at rate per second from this thread in groups of up to 64
// (sendmmsg) until stop() says so after a group; answers the last counter sent.
template<typename Stop>
qint64 sendCounters(quint16 port, qint64 first, int rate, Stop stop)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target = loopbackAddress(port);
    // A group is what is due within a millisecond, so the pace holds at low rates as at high ones.
    const int group = std::clamp(rate / 1000, 1, 64);
    std::array<quint32, 64> values{};
    std::array<iovec, 64> vectors{};
    std::array<mmsghdr, 64> messages{};
    const auto start = std::chrono::steady_clock::now();
    qint64 next = first;
    while (true) {
        for (int i = 0; i < group; ++i) {
            values[i] = qToLittleEndian(quint32(next + i));
            vectors[i] = {&values[i], sizeof(quint32)};
            messages[i] = {};
            messages[i].msg_hdr.msg_name = &target;
            messages[i].msg_hdr.msg_namelen = sizeof target;
            messages[i].msg_hdr.msg_iov = &vectors[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const int sent = ::sendmmsg(fd, messages.data(), unsigned(group), 0);
        if (sent > 0)
            next += sent;
        if (stop(next - first))
            break;
        std::this_thread::sleep_until(start + std::chrono::nanoseconds((next - first) * 1'000'000'000 / rate));
    }
    ::close(fd);
    return next - 1;
}

// A folder whose "plugins" folder holds comudp.so alone, for a communication manager.
QString udpPluginRoot(const QTemporaryDir &root)
{
    QDir(root.path()).mkdir(QStringLiteral("plugins"));
    QFile::copy(QStringLiteral(TANDEMIX_PLUGIN_DIR "/comudp.so"), root.filePath(QStringLiteral("plugins/comudp.so")));
    return root.path();
}

// Has the manager record the UDP interface FeedName, listening on 127.0.0.1:port, into logRoot.
void recordFeed(Com::ComManager &manager, quint16 port, const QString &logRoot, const QString &runId)
{
    QCoreApplication::processEvents();
    manager.initializeLogging();
    manager.setSignalList(FeedName, {TestSignals::udpSignal("n", DataType::UInt32, 0)});
    manager.setLogConfig(recordingConfig(logRoot, runId));
    manager.connectInterface({{"port", port}, {"listenAddress", "127.0.0.1"}}, FeedName, QStringLiteral("Udp"));
}

// The recording side: records the UDP interface on port into logRoot until killed.
int recordUntilKilled(quint16 port, const QString &logRoot, const QString &runId)
{
    QTemporaryDir root;
    Com::ComManager manager(udpPluginRoot(root));
    QObject::connect(&manager, &Com::ComManager::stateChanged, &manager,
                     [](const QString &, Enums::ComState state) {
                         if (state == Enums::ComState::WaitingForData) {
                             std::puts("ready");
                             std::fflush(stdout);
                         }
                     });
    recordFeed(manager, port, logRoot, runId);
    return QCoreApplication::exec();
}

// Seconds of counters sent before a SIGKILL that the killed recording does not hold.
double secondsLostAtAKill(int rate)
{
    QTemporaryDir logs;
    const QString runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const quint16 port = freePort();
    QProcess recorder;
    recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--record"), QString::number(port), logs.path(), runId});
    if (!recorder.waitForStarted(10000) || !recorder.waitForReadyRead(30000)
        || !recorder.readLine().startsWith("ready")) {
        BenchVerdict::fail("the recording process did not start");
        return -1;
    }
    // The file appears with the first datagram; the kill comes 2 s later and some, anywhere in a tick,
    // and not before the recording holds a row: a starved recorder may have written nothing yet
    // when a short run ends, and a kill then measures nothing.
    const qint64 runNs = benchSize<qint64>(2'000'000'000, 600'000'000) + qint64(QRandomGenerator::global()->bounded(250'000'000));
    constexpr qint64 longestRunNs = 60'000'000'000;
    const QString path = recordingPath(logs.path(), runId);
    QElapsedTimer clock;
    clock.start();
    qint64 lookedAtNs = 0;
    const auto holdsARow = [&] {
        if (clock.nsecsElapsed() - lookedAtNs < 50'000'000)
            return false;
        lookedAtNs = clock.nsecsElapsed();
        return readRecording(path).rows > 0;
    };
    const qint64 lastSent = sendCounters(port, 0, rate, [&](qint64) {
        return clock.nsecsElapsed() >= runNs && (holdsARow() || clock.nsecsElapsed() >= longestRunNs);
    });
    ::kill(pid_t(recorder.processId()), SIGKILL);
    recorder.waitForFinished(10000);
    const Held held = readRecording(path);
    if (held.rows == 0)
        BenchVerdict::fail("the killed recording holds nothing");
    return double(lastSent - held.highest) / rate;
}

void measureKills()
{
    const int kills = benchSize(6, 1);
    std::printf("kill -9 of a recording (%d kills per rate):\n", kills);
    for (const int rate : {100, 1000, 10000}) {
        std::vector<double> lost;
        for (int kill = 0; kill < kills; ++kill)
            lost.push_back(secondsLostAtAKill(rate));
        std::sort(lost.begin(), lost.end());
        std::printf("  %5d/s: seconds lost worst %.3f, median %.3f (all:", rate, lost.back(), lost.at(lost.size() / 2));
        for (double seconds : lost)
            std::printf(" %.3f", seconds);
        std::printf(")\n");
        const QByteArray label = QStringLiteral("seconds lost at a kill -9, %1/s (worst)").arg(rate).toUtf8();
        printRatio(label.constData(), lost.back(), 0.3, false);
    }
}

struct HeldRun
{
    quint64 systemDrops = 0;
    qint64 sent = 0;
    qint64 recorded = 0;
    // Processor time of the UDP reader's thread per datagram sent, before and while the log thread is held.
    double readerUsBefore = 0;
    double readerUsHeld = 0;
};

double readerThreadSeconds()
{
    double seconds = 0;
    for (const ThreadTime &thread : threadTimes()) {
        if (thread.name.startsWith(QLatin1String("UdpConnectionMa")))
            seconds += thread.seconds;
    }
    return seconds;
}

HeldRun runWithTheLogThreadHeld()
{
    QTemporaryDir root;
    Com::ComManager manager(udpPluginRoot(root));
    const QString logRoot = root.filePath(QStringLiteral("logs"));
    const QString runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const quint16 port = freePort();
    recordFeed(manager, port, logRoot, runId);
    QElapsedTimer wait;
    wait.start();
    while (manager.comState(FeedName) != Enums::ComState::WaitingForData && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    HeldRun run;
    std::atomic<bool> sending = true;
    std::thread sender([&] {
        QElapsedTimer clock;
        clock.start();
        const double readerStart = readerThreadSeconds();
        double readerAtHold = 0;
        qint64 sentAtHold = 0;
        bool held = false;
        bool measuredHold = false;
        run.sent = 1 + sendCounters(port, 0, HeldRate, [&](qint64 sent) {
            if (!held && clock.elapsed() >= HoldFromMs) {
                held = true;
                readerAtHold = readerThreadSeconds();
                sentAtHold = sent;
                run.readerUsBefore = (readerAtHold - readerStart) * 1e6 / double(sent);
                manager.recordingFeed().request(
                    [](Log::LogManager &) { std::this_thread::sleep_for(std::chrono::milliseconds(HoldMs)); });
            }
            if (held && !measuredHold && clock.elapsed() >= HoldFromMs + HoldMs) {
                measuredHold = true;
                run.readerUsHeld = (readerThreadSeconds() - readerAtHold) * 1e6 / double(sent - sentAtHold);
            }
            return clock.elapsed() >= HeldRunMs;
        });
        sending = false;
    });
    const Com::ComInterfaceBase *plugin = manager.getComInterface(FeedName);
    auto counted = [&] {
        const InterfaceStatistics statistics = plugin->statistics(FeedName);
        return qint64(statistics.framesReceived + statistics.framesDropped);
    };
    QElapsedTimer settle;
    settle.start();
    while ((sending || counted() < run.sent) && settle.elapsed() < HeldRunMs + 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    sender.join();
    run.systemDrops = plugin->statistics(FeedName).framesDropped;
    manager.disConnect(FeedName);
    // The file is whole once the log thread has worked off everything before the switch-off.
    bool stopped = false;
    QObject::connect(&manager, &Com::ComManager::logRunStopped, &manager, [&stopped] { stopped = true; });
    manager.setLogConfig(LoggingConfig());
    wait.restart();
    while (!stopped && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    run.recorded = readRecording(recordingPath(logRoot, runId)).rows;
    if (run.recorded == 0)
        BenchVerdict::fail("the recording holds nothing");
    return run;
}

void measureHeldLogThread()
{
    std::printf("UDP at %d/s for %.1f s with the log thread held %.1f s of them:\n", HeldRate, HeldRunMs / 1000.0,
                HoldMs / 1000.0);
    quint64 worst = 0;
    for (int i = 0, runs = benchSize(3, 1); i < runs; ++i) {
        const HeldRun run = runWithTheLogThreadHeld();
        std::printf("  run %d: %lld sent, %llu dropped by the system (%.2f %%), %lld recorded, %lld neither; "
                    "reader %.2f us/datagram before the hold, %.2f us while held\n",
                    i + 1, static_cast<long long>(run.sent), static_cast<unsigned long long>(run.systemDrops),
                    100.0 * double(run.systemDrops) / double(std::max<qint64>(run.sent, 1)),
                    static_cast<long long>(run.recorded),
                    static_cast<long long>(run.sent - qint64(run.systemDrops) - run.recorded), run.readerUsBefore,
                    run.readerUsHeld);
        worst = std::max(worst, run.systemDrops);
        BenchVerdict::check(run.sent - qint64(run.systemDrops) == run.recorded,
                            "the recording holds every datagram the system did not drop");
    }
    const QByteArray label = QStringLiteral("udp datagrams dropped at %1/s, log thread held %2 s (worst)")
                                 .arg(HeldRate)
                                 .arg(HoldMs / 1000.0)
                                 .toUtf8();
    printRatio(label.constData(), double(worst), 0, false);
}

} // namespace

int main(int argc, char **argv)
{
    registerSharedMetaTypes();
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.value(1) == QLatin1String("--record") && arguments.size() == 5)
        return recordUntilKilled(quint16(arguments.at(2).toUInt()), arguments.at(3), arguments.at(4));
    const bool kill = !arguments.contains(QStringLiteral("--held"));
    const bool held = !arguments.contains(QStringLiteral("--kill"));
    if (kill)
        measureKills();
    if (held)
        measureHeldLogThread();
    return BenchVerdict::exitStatus();
}
