// Capacity of the simulated plug-in's own path, without the worker's timer (which caps a real
// instance at 100 ticks per second):
//  - BM_RealisticTick / BM_PredictableTick: values per second the worker generates on one core, each
//    tick handed to a directly connected consumer;
//  - BM_ConnectionRelay: values per second that one instance generates on its worker thread and relays
//    through its connection and the connection manager (own thread) to a consumer on the main thread,
//    reached through a report queue as the plug-in object reaches it, the worker driven in bursts of
//    ticks. "values/cpu-s" divides by the CPU time of all threads of the process: the rate one core
//    sustains. The rate at 8 signals is printed against its target.
#include "bench/log/benchratios.h"

#include "core/reportqueue.h"
#include "plugins/sim/simconnection.h"
#include "plugins/sim/simconnectionmanager.h"
#include "plugins/sim/simworker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>

namespace {

// Values per second of BM_ConnectionRelay at 8 signals.
double g_relayAt8 = 0;

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

QList<DataSignal> makeSignals(int count)
{
    QList<DataSignal> result;
    for (int i = 0; i < count; ++i) {
        DataSignalBuilder builder;
        // A mix of the realistic generators: walks, integers, booleans and sine waves.
        const DataType type = i % 4 == 1 ? DataType::Int32 : (i % 4 == 2 ? DataType::Bool : DataType::Float64);
        builder.setName(i % 4 == 3 ? QStringLiteral("sine_%1").arg(i) : QStringLiteral("signal_%1").arg(i));
        builder.setDataType(type).setDescription(QString()).setUnit(QString()).setMinValue(-100).setMaxValue(100);
        result.append(builder.build());
    }
    return result;
}

void runTicks(benchmark::State &state, const QString &mode)
{
    SimWorker worker;
    worker.setUpdateRate(100);
    worker.setMode(mode);
    worker.setSignals(makeSignals(int(state.range(0))));
    qint64 values = 0;
    qint64 rawBytes = 0;
    QObject::connect(&worker, &SimWorker::dataProcessed, &worker,
                     [&values](const DataSample &sample) { values += sample.values.size(); }, Qt::DirectConnection);
    QObject::connect(&worker, &SimWorker::rawDataProcessed, &worker,
                     [&rawBytes](const RawFrame &frame) { rawBytes += frame.bytes.size(); }, Qt::DirectConnection);
    worker.start();
    for (auto _ : state)
        QMetaObject::invokeMethod(&worker, "generateDataPoint", Qt::DirectConnection);
    worker.stop();
    state.SetItemsProcessed(values);
    state.counters["values/s"] = benchmark::Counter(double(values), benchmark::Counter::kIsRate);
    state.counters["raw bytes/tick"] = double(rawBytes) / double(state.iterations());
}

void BM_RealisticTick(benchmark::State &state)
{
    runTicks(state, QStringLiteral("Realistic"));
}

void BM_PredictableTick(benchmark::State &state)
{
    runTicks(state, QStringLiteral("Predictable"));
}

void BM_ConnectionRelay(benchmark::State &state)
{
    constexpr int TicksPerBurst = 500;
    const int signalCount = int(state.range(0));

    QThread managerThread;
    auto *manager = new SimConnectionManager;
    manager->moveToThread(&managerThread);
    QObject::connect(&managerThread, &QThread::finished, manager, &QObject::deleteLater);
    managerThread.start();

    QObject consumer;
    QEventLoop loop;
    qint64 values = 0;
    qint64 target = 0;
    ReportQueue reports(&consumer);
    reports.relay(
        manager, &SimConnectionManager::dataProcessed,
        [&](const QString &, const DataBatch &batch) {
            for (const DataSample &sample : batch.samples)
                values += sample.values.size();
            if (values >= target)
                loop.quit();
        },
        ReportQueue::Kind::Bulk);

    SimConfigData config;
    config.instanceName = QStringLiteral("Bench");
    config.dataSignals = makeSignals(signalCount);
    // The slowest timer, so that nearly every tick comes from the bursts.
    config.updateRate = 1;
    bool added = false;
    bool connected = false;
    QMetaObject::invokeMethod(manager, "addConnection", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, added),
                              Q_ARG(SimConfigData, config));
    QMetaObject::invokeMethod(manager, "connect", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, connected),
                              Q_ARG(SimConfigData, config));
    if (!added || !connected) {
        managerThread.quit();
        managerThread.wait();
        state.SkipWithError("the simulated connection did not open");
        return;
    }
    SimWorker *worker = nullptr;
    QMetaObject::invokeMethod(manager, [&] { worker = manager->findChild<SimConnection *>()->worker(); },
                              Qt::BlockingQueuedConnection);
    // Let the queued "start" reach the worker.
    QMetaObject::invokeMethod(worker, [] {}, Qt::BlockingQueuedConnection);

    qint64 relayed = 0;
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    for (auto _ : state) {
        target = values + qint64(TicksPerBurst) * signalCount;
        const qint64 before = values;
        QMetaObject::invokeMethod(worker, [worker] {
            for (int tick = 0; tick < TicksPerBurst; ++tick)
                QMetaObject::invokeMethod(worker, "generateDataPoint", Qt::DirectConnection);
        });
        loop.exec();
        relayed += values - before;
    }
    const double cpuSeconds = processCpuSeconds() - cpuBefore;
    const double wallSeconds = double(wall.nsecsElapsed()) * 1e-9;

    QMetaObject::invokeMethod(manager, "disconnectAll", Qt::BlockingQueuedConnection);
    managerThread.quit();
    managerThread.wait();
    state.SetItemsProcessed(relayed);
    state.counters["values/s"] = benchmark::Counter(double(relayed), benchmark::Counter::kIsRate);
    // All threads of the process together: what one core can generate and relay.
    state.counters["values/cpu-s"] = double(relayed) / cpuSeconds;
    if (signalCount == 8)
        g_relayAt8 = double(relayed) / wallSeconds;
}

} // namespace

BENCHMARK(BM_RealisticTick)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(BM_PredictableTick)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(BM_ConnectionRelay)->Arg(8)->Arg(64)->Arg(512)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    qRegisterMetaType<SimConfigData>("SimConfigData");
    runBenchmarks(argc, argv);
    if (g_relayAt8 > 0) {
        printRatio("sim relay, million values/s at 8 signals", g_relayAt8 / 1e6, 1.0);
        printStretchRatio("sim relay, million values/s at 8 signals (stretch)", g_relayAt8 / 1e6, 5.0);
    }
    return BenchVerdict::exitStatus();
}
