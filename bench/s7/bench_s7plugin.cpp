// coms7.so under the communication manager at 100 Hz, 920 Int16 signals in 4 data blocks of 460
// bytes, for 10 s: values per second that reach ComManager::batchReceived, beside a bare loop that
// reads the same blocks with S7Client and decodes them with decodeValue at the same period, without
// Qt. The ratio shows whether the plug-in's own cost loses polls; processor time per poll of both.
#include "bench/common/benchverdict.h"
#include "tests/s7/s7testserver.h"

#include "plugins/s7/s7client.h"
#include "plugins/s7/s7readplan.h"

#include "com/commanager.h"
#include "core/metatypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

namespace {

// Polls the same four data blocks at the same period in two ways: with a plain loop on this
// thread, and with the real plug-in loaded by a ComManager. main starts one server, builds one
// signal list and passes both to the two runs in turn, so the runs do not compete with each other.
// Each returns a PollResult, and the verdict rests on the quotient of their values per second.
// Blocks and BlockBytes must agree with the list of blocks main gives the server.
constexpr int Blocks = 4;
constexpr int BlockBytes = 460;
const int RunSeconds = benchSize(10, 1);
constexpr int PollHz = 100;

// Joins seconds and nanoseconds into one number, so 2 s and 500,000,000 ns give 2.5. Callers
// subtract two readings of the same clock: the bare loop uses the thread's, the plug-in run the
// process's, which covers all its threads.
double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// An Int16 fills two bytes, so offsets 0 to 458 give 230 signals a block without gaps and 920 in
// all, named db1_0 to db4_458.
QList<ComSignalConfig> makeSignals()
{
    QList<ComSignalConfig> result;
    for (int db = 1; db <= Blocks; ++db) {
        for (int offset = 0; offset < BlockBytes; offset += 2) {
            ComSignalConfig signal;
            signal.dataSignal = DataSignalBuilder()
                                    .setName(QStringLiteral("db%1_%2").arg(db).arg(offset))
                                    .setDataType(DataType::Int16)
                                    .setDescription(QString())
                                    .build();
            signal.simatic = SimaticSignalConfig{db, offset, std::nullopt};
            result.append(signal);
        }
    }
    return result;
}

struct PollResult
{
    double valuesPerSecond = 0;
    double cpuPerPollUs = 0;
};

PollResult runBareLoop(quint16 port, const QList<ComSignalConfig> &signalList)
{
    const S7ReadPlan plan = buildReadPlan(signalList);
    S7Client client;
    client.setRemotePort(port);
    if (client.connectTo("127.0.0.1", 0, 2) != 0)
        return {};
    // One buffer per planned block, in the plan's order, so that a mapping's blockIndex selects
    // the right one. They are allocated before the clocks start.
    std::vector<std::vector<quint8>> buffers;
    for (const S7ReadBlock &block : plan.blocks)
        buffers.emplace_back(std::size_t(block.length));
    std::vector<double> values(std::size_t(plan.mappings.size()));
    const double cpuStart = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    qint64 delivered = 0;
    qint64 polls = 0;
    // next follows a fixed schedule, not the time of waking: a late poll does not shift the later
    // ones, and sleep_until returns at once for a moment already past. With 10 s and steps of 10
    // ms the loop makes 1000 polls however slow they are; slowness shows as a longer measured
    // time.
    while (next < start + std::chrono::seconds(RunSeconds)) {
        next += std::chrono::milliseconds(1000 / PollHz);
        std::this_thread::sleep_until(next);
        for (qsizetype i = 0; i < plan.blocks.size(); ++i) {
            const S7ReadBlock &block = plan.blocks.at(i);
            client.dbRead(block.dbNumber, block.start, block.length, buffers[std::size_t(i)].data());
        }
        for (qsizetype i = 0; i < plan.mappings.size(); ++i) {
            const S7ValueMapping &mapping = plan.mappings.at(i);
            values[std::size_t(i)] = decodeValue(buffers[std::size_t(mapping.blockIndex)].data() + mapping.offset,
                                                 unsigned(mapping.dataType), unsigned(mapping.bitNumber));
        }
        delivered += qint64(values.size());
        ++polls;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Processor time is given in microseconds per poll: 0.05 s over 1000 polls is 50.
    return {double(delivered) / seconds, (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart) / double(polls) * 1e6};
}

PollResult runPlugin(quint16 port, const QList<ComSignalConfig> &signalList)
{
    // Declared before the manager, so the directory with the copied plug-in is removed after the
    // manager is gone.
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("plugins"));
    QFile::copy(QStringLiteral(TANDEMIX_PLUGIN_DIR "/coms7.so"), root.filePath(QStringLiteral("plugins/coms7.so")));
    Com::ComManager manager(root.path());
    QElapsedTimer wait;
    wait.start();
    // The wait has to run the event loop for the plug-in to be noticed. After 10 s the run goes on
    // regardless; if no values arrive, the rate is 0 and main's check on the plug-in reports it.
    while (!manager.comInterfaceNames().contains(QStringLiteral("Simatic S7")) && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    qint64 delivered = 0;
    qint64 polls = 0;
    bool counting = false;
    QObject::connect(&manager, &Com::ComManager::batchReceived, &manager, [&](const QString &, const DataBatch &batch) {
        if (!counting)
            return;
        // A batch can hold several samples, and each counts as one poll: 3 samples of 920 values
        // add 2760 values and 3 polls.
        for (const DataSample &sample : batch.samples)
            delivered += sample.values.size();
        polls += batch.samples.size();
    });
    manager.setSignalList(QStringLiteral("bench"), signalList);
    manager.connectInterface({{"ipAddress", "127.0.0.1"}, {"port", port}, {"pollInterval", PollHz}},
                             QStringLiteral("bench"), QStringLiteral("Simatic S7"));
    wait.restart();
    while (manager.comState(QStringLiteral("bench")) != Enums::ComState::Connected && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    // Counting starts after the wait for Connected, so earlier samples and the time to connect
    // stay out of the figures.
    counting = true;
    const double cpuStart = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    QElapsedTimer run;
    run.start();
    // Wait in the event loop, not in a polling loop, so that the processor time is the plug-in's.
    QEventLoop loop;
    QTimer::singleShot(RunSeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    // Cleared before disConnect, so batches that arrive during closing are not added to a time
    // already taken.
    counting = false;
    const double seconds = double(run.nsecsElapsed()) * 1e-9;
    const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuStart;
    manager.disConnect(QStringLiteral("bench"));
    return {double(delivered) / seconds, polls > 0 ? cpu / double(polls) * 1e6 : 0};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    registerSharedMetaTypes();
    S7TestServer server;
    if (!server.start({QStringLiteral("1:460"), QStringLiteral("2:460"), QStringLiteral("3:460"),
                       QStringLiteral("4:460")})) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    const QList<ComSignalConfig> signalList = makeSignals();
    const PollResult bare = runBareLoop(server.port(), signalList);
    const PollResult plugin = runPlugin(server.port(), signalList);
    BenchVerdict::check(bare.valuesPerSecond > 0, "the bare loop read from the server");
    BenchVerdict::check(plugin.valuesPerSecond > 0, "coms7.so delivered values");
    // Stays 0 when the bare loop read nothing, which avoids dividing by zero and misses the
    // target. Against 92,000 values/s from the bare loop the plug-in needs 90,160.
    const double ratio = bare.valuesPerSecond > 0 ? plugin.valuesPerSecond / bare.valuesPerSecond : 0;
    std::printf("%d Int16 signals in %d DBs of %d bytes at %d Hz for %d s\n", int(signalList.size()), Blocks,
                BlockBytes, PollHz, RunSeconds);
    std::printf("bare loop:  %10.0f values/s, %8.1f us processor time per poll\n", bare.valuesPerSecond,
                bare.cpuPerPollUs);
    std::printf("coms7.so:   %10.0f values/s, %8.1f us processor time per poll (whole process)\n",
                plugin.valuesPerSecond, plugin.cpuPerPollUs);
    std::printf("ratio %.3f; target at least 0.98: %s\n", ratio, BenchVerdict::target(ratio >= 0.98) ? "met" : "NOT met");
    return BenchVerdict::exitStatus();
}
