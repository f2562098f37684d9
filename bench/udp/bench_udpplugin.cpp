// 64-byte datagrams of 16 Float32 fields from a sendmmsg sender thread on 127.0.0.1.
//
// Throughput: 200,000 unpaced datagrams, values per second counted on the GUI side (the plug-in's
// statistics, which count every batch handed to the recording) from the real comudp.so, beside a bare loop on the same sender (recv() and
// UdpSchemaDataParser::decode). A datagram lost by the kernel shortens both runs alike; the rate
// counts what arrived. Also how long the burst takes to drain after the sender finished.
// Loss: 100,000 datagrams paced at 25k, 50k, 100k and 200k per second through the plug-in, alone and
// with what an open dashboard and a running recording add on the GUI thread and the log thread (the
// live-value hub and the recording coordinator writing a file); prints the losses per rate and the
// receive buffer the system granted.
#include "bench/common/arrivalwait.h"
#include "bench/common/threadtimes.h"
#include "bench/log/benchratios.h"
#include "tests/support/loopbackaddress.h"

#include "com/commanager.h"
#include "core/cominterfacebase.h"
#include "core/metatypes.h"
#include "models/realtimedatamodel.h"
#include "plugins/udp/udpconnection.h"
#include "plugins/udp/udpschemadataparser.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The sender, the signal list and the loss figures all rely on this count: a datagram holds 16
// values, so dividing values by Fields gives datagrams.
constexpr int Fields = 16;
constexpr int DatagramBytes = Fields * 4;
const int ThroughputCount = benchSize(200000, 5000);
const int LossCount = benchSize(100000, 5000);

// The plug-in and the bare loop decode with this same list, so the ratio between them compares
// equal work.
QList<ComSignalConfig> makeSignals()
{
    QList<ComSignalConfig> list;
    for (int i = 0; i < Fields; ++i) {
        ComSignalConfig config;
        config.dataSignal = DataSignalBuilder()
                                .setName(QStringLiteral("f%1").arg(i))
                                .setDataType(DataType::Float32)
                                .setDescription({})
                                .build();
        // Must match the offsets the sender writes at: f3 starts at byte 12, and f15 takes bytes
        // 60 to 63, the last of the datagram.
        config.udp = UdpSignalConfig{i * 4, std::nullopt};
        list.append(config);
    }
    return list;
}

// Sends count datagrams to 127.0.0.1:port in batches of 64 with sendmmsg; ratePerSecond 0 is unpaced.
void sendDatagrams(quint16 port, int count, int ratePerSecond)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target = loopbackAddress(port);
    constexpr int Batch = 64;
    // The three vectors keep their size from here on, because the message headers hold pointers
    // into the payloads and the iovecs.
    std::vector<std::array<char, DatagramBytes>> payloads(Batch);
    std::vector<iovec> vectors(Batch);
    std::vector<mmsghdr> messages(Batch);
    const auto start = std::chrono::steady_clock::now();
    int sent = 0;
    while (sent < count) {
        // The last batch may be short: 100,000 datagrams are 1,562 full batches and one of 32.
        const int n = std::min(Batch, count - sent);
        for (int i = 0; i < n; ++i) {
            for (int f = 0; f < Fields; ++f) {
                // Field 3 of datagram 100 carries 103. The receivers only count values, so the
                // contents are not compared anywhere.
                const float value = float(sent + i) + float(f);
                std::memcpy(payloads[i].data() + f * 4, &value, 4);
            }
            vectors[i] = {payloads[i].data(), DatagramBytes};
            messages[i] = {};
            messages[i].msg_hdr.msg_name = &target;
            messages[i].msg_hdr.msg_namelen = sizeof target;
            messages[i].msg_hdr.msg_iov = &vectors[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        // The kernel may take fewer than n. Only those taken are counted, and the next pass
        // rebuilds its payloads from the new count, so the rest are sent then.
        const int done = ::sendmmsg(fd, messages.data(), unsigned(n), 0);
        if (done <= 0)
            continue;
        sent += done;
        if (ratePerSecond > 0) {
            // The deadline is reckoned from the start, not from the previous batch, so a late
            // batch is caught up instead of slowing the whole run. At 25,000/s the first 64
            // datagrams are due at 2.56 ms. The product needs 64 bits: 100,000 times 10^9 does not
            // fit in 32.
            const auto due = start + std::chrono::nanoseconds(qint64(sent) * 1'000'000'000 / ratePerSecond);
            std::this_thread::sleep_until(due);
        }
    }
    ::close(fd);
}

// Result of one run. If the interface did not open, it comes back with values still 0, which the
// callers report as a failure.
struct PluginRun
{
    qint64 values = 0;
    // Ends at the last arrival, so the quiet wait for datagrams that never come is not part of the
    // rate.
    double seconds = 0;
    // From the start to the end of sending, and from there to the last arrival.
    double sendSeconds = 0;
    double drainSeconds = 0;
    // Processor time of every thread during the run.
    QList<ThreadTime> before;
    // Taken after the sender has ended but before the interface is disconnected, so the cost of
    // closing is left out.
    QList<ThreadTime> after;
};

enum class Consumers { ManagerOnly, DashboardAndRecording };

// One connected instance of comudp.so under the communication manager, fed by the sender thread.
PluginRun runThroughPlugin(int count, int ratePerSecond, Consumers consumers = Consumers::ManagerOnly)
{
    // Declared first and so destroyed last: the plug-in copy and the recordings lie in this folder
    // while the manager and the hub still exist.
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("plugins"));
    QFile::copy(QStringLiteral(TANDEMIX_PLUGIN_DIR "/comudp.so"), root.filePath(QStringLiteral("plugins/comudp.so")));
    Com::ComManager manager(root.path());
    QCoreApplication::processEvents();
    // Declared after the manager so that it is destroyed before it, as it is given a pointer to
    // the manager.
    std::unique_ptr<RealtimeDataModel> hub;
    if (consumers == Consumers::DashboardAndRecording) {
        hub = std::make_unique<RealtimeDataModel>(&manager, nullptr);
        manager.initializeLogging();
        LoggingConfig config;
        config.enabled = true;
        config.filePath = root.filePath(QStringLiteral("logs"));
        config.sessionId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        config.sessionStart = QDateTime::currentDateTimeUtc();
        config.deviceId = QStringLiteral("bench");
        // The recording is configured before the interface connects, so it is in place when the
        // first datagram comes.
        manager.setLogConfig(config);
    }
    PluginRun run;
    // Binding to port 0 lets the system choose a free port. The number is read while the socket is
    // bound, and the socket is closed so that the plug-in can bind the same port.
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    const quint16 port = probe.localPort();
    probe.close();
    const QString name = QStringLiteral("Bench");
    manager.setSignalList(name, makeSignals());
    manager.connectInterface({{"port", port}}, name, QStringLiteral("Udp"));
    QElapsedTimer wait;
    wait.start();
    // Sending must not begin before the plug-in listens, or the first datagrams would count as
    // lost. Events are processed meanwhile because the GUI side runs on this thread; after 10 s
    // the run gives up.
    while (manager.comState(name) != Enums::ComState::WaitingForData && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const Com::ComInterfaceBase *plugin = manager.getComInterface(name);
    // This return comes before the sender thread is made, so no thread is left to join.
    if (!plugin || manager.comState(name) != Enums::ComState::WaitingForData) {
        BenchVerdict::fail("the UDP interface did not open");
        return run;
    }

    run.before = threadTimes();
    QElapsedTimer clock;
    clock.start();
    // Written by the sender thread and read here after the join. The thread holds references to
    // this and to the clock, so both must outlive it.
    std::atomic<qint64> sentNs{0};
    std::thread sender([port, count, ratePerSecond, &clock, &sentNs] {
        sendDatagrams(port, count, ratePerSecond);
        sentNs = clock.nsecsElapsed();
    });
    // Under a flood the GUI side is shown fewer batches than were made; its counters count them all,
    // as the recording gets them all.
    const qint64 lastArrivalNs = waitForArrivals(
        [&run, plugin, &name] {
            // One sample stands for one datagram, so it is multiplied by 16 to match the target:
            // 200,000 datagrams are 3,200,000 values.
            run.values = qint64(plugin->statistics(name).samplesReceived) * Fields;
            return run.values;
        },
        qint64(count) * Fields, 1500);
    sender.join();
    run.after = threadTimes();
    run.seconds = double(lastArrivalNs) * 1e-9;
    run.sendSeconds = double(sentNs.load()) * 1e-9;
    // The last arrival can come before the sender has noted its end: 0.50 s against 0.52 s gives
    // 0, not -0.02.
    run.drainSeconds = std::max(0.0, double(lastArrivalNs - sentNs.load()) * 1e-9);
    manager.disConnect(name);
    if (hub)
        manager.setLogConfig(LoggingConfig());
    return run;
}

// The baseline: one thread receives and decodes with the plug-in's parser, without the plug-in's
// threads, the manager or the GUI side.
void BM_BareLoop(benchmark::State &state)
{
    for (auto _ : state) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        const int buffer = UdpConnection::receiveBufferBytes;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        // Lost datagrams keep the count below its target, and without this limit recv() would then
        // block for good. One silent second ends the loop.
        timeval timeout{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        sockaddr_in address = loopbackAddress();
        ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        // Asks which port the socket is bound to, for the sender to aim at. It comes back in
        // network byte order, hence ntohs.
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
        const quint16 port = ntohs(address.sin_port);

        UdpConfigData config;
        config.comSignals = makeSignals();
        UdpSchemaDataParser parser;
        parser.setConfig(config);
        // Started only once the socket is bound, so datagrams sent before the first recv() wait in
        // its buffer.
        std::thread sender([port] { sendDatagrams(port, ThroughputCount, 0); });
        // Larger than any UDP payload, so nothing is cut off, and reused for every datagram.
        QByteArray datagram(65536, Qt::Uninitialized);
        qint64 values = 0;
        QElapsedTimer timer;
        timer.start();
        qint64 lastNs = 0;
        while (values < qint64(ThroughputCount) * Fields) {
            const ssize_t n = ::recv(fd, datagram.data(), size_t(datagram.size()), 0);
            if (n < 0)
                break;
            // fromRawData wraps the buffer without copying. That holds because only the number of
            // decoded values is kept before the next recv() overwrites it.
            values += parser.decode(QByteArray::fromRawData(datagram.constData(), n)).size();
            // Noted after each datagram, so the final second spent in the timeout stays out of the
            // measured time.
            lastNs = timer.nsecsElapsed();
        }
        sender.join();
        ::close(fd);
        if (values == 0) {
            state.SkipWithError("no datagram reached the bare loop");
            return;
        }
        state.SetIterationTime(double(lastNs) * 1e-9);
        state.counters["values"] = double(values);
    }
}

void BM_ThroughComManager(benchmark::State &state)
{
    for (auto _ : state) {
        const PluginRun run = runThroughPlugin(ThroughputCount, 0);
        if (run.values == 0) {
            state.SkipWithError("no datagram came through the plug-in");
            return;
        }
        // Manual time keeps the making and closing of the manager, and the wait for the
        // connection, out of the rate.
        state.SetIterationTime(run.seconds);
        state.counters["values"] = double(run.values);
        state.counters["send s"] = run.sendSeconds;
        state.counters["drain s"] = run.drainSeconds;
    }
}

} // namespace

// One iteration is already a whole burst. The counters are overwritten on each pass, so main()'s
// division of values by seconds relies on there being just one.
BENCHMARK(BM_BareLoop)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThroughComManager)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    registerSharedMetaTypes();
    QCoreApplication app(argc, argv);
    RatioReporter reporter;
    runBenchmarks(argc, argv, reporter);
    // The benchmark and counter names must match those registered and set above, as the reporter
    // looks them up by text.
    const double bare = reporter.counter("BM_BareLoop", "values") / reporter.seconds("BM_BareLoop");
    const double plugin = reporter.counter("BM_ThroughComManager", "values") / reporter.seconds("BM_ThroughComManager");
    std::printf("values/s: bare %.0f (%.0f values), plug-in %.0f (%.0f values)\n", bare,
                reporter.counter("BM_BareLoop", "values"), plugin, reporter.counter("BM_ThroughComManager", "values"));
    printRatio("udp values/s through comudp.so / bare recv+decode loop", plugin / bare, 0.4);

    {
        QUdpSocket socket;
        socket.bind(QHostAddress::LocalHost, 0);
        // Set after bind(), when the socket has a descriptor. Linux caps the request at a system
        // limit and reports double the size it set, so the granted figure can exceed the one asked
        // for.
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, UdpConnection::receiveBufferBytes);
        std::printf("receive buffer asked %d bytes, granted %d bytes\n", UdpConnection::receiveBufferBytes,
                    socket.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt());
    }
    std::printf("burst of %d unpaced datagrams sent in %.2f s: %.0f arrived, drained %.2f s after the sender "
                "finished\n",
                ThroughputCount, reporter.counter("BM_ThroughComManager", "send s"),
                reporter.counter("BM_ThroughComManager", "values") / Fields,
                reporter.counter("BM_ThroughComManager", "drain s"));
    for (const Consumers consumers : {Consumers::ManagerOnly, Consumers::DashboardAndRecording}) {
        const bool dashboard = consumers == Consumers::DashboardAndRecording;
        std::printf("%s:\n", dashboard ? "with the live-value hub and a recording" : "communication manager only");
        bool lossless = true;
        // Each rate gets a new manager and plug-in instance, so a backlog at one rate does not
        // carry over to the next.
        for (const int rate : {25000, 50000, 100000, 200000}) {
            const PluginRun run = runThroughPlugin(LossCount, rate, consumers);
            // 1,599,840 values are 99,990 datagrams, so 10 of 100,000 were lost.
            const qint64 lost = LossCount - run.values / Fields;
            if (run.values == 0)
                BenchVerdict::fail(QStringLiteral("udp paced at %1/s: no datagram came through the plug-in").arg(rate).toStdString());
            std::printf("  paced at %6d/s: %lld of %d datagrams lost\n", rate, static_cast<long long>(lost), LossCount);
            if (rate == 100000)
                printThreadTimes(run.before, run.after, "    ");
            // The 200,000/s run is printed for information only; losses there leave the verdict
            // alone.
            if (rate <= 100000 && lost > 0)
                lossless = false;
        }
        std::printf("RATIO %-60s %9s   target zero up to 100000/s   %s\n",
                    dashboard ? "udp datagrams lost, hub and recording attached" : "udp datagrams lost",
                    lossless ? "0" : ">0", BenchVerdict::target(lossless) ? "met" : "NOT MET");
    }
    return BenchVerdict::exitStatus();
}
