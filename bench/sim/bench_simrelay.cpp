// Values per second that one simulated instance of the real comsim.so generates and relays through
// the communication manager to a consumer on the GUI thread: worker thread -> connection-manager
// thread -> plug-in object -> Com::ComManager::batchReceived.
//
// BM_RelayThroughComManager: the worker ticks at most 100 times per second, so the wall-clock rate is
// fixed by the settings; what the benchmark measures is the CPU time the whole process spends for it
// ("cpu share"), and from that the number of values one core could relay at that cost ("values/cpu-s").
//
// BM_ComManagerRelay: the GUI-thread part alone at full speed: batches of one sample emitted by the
// plug-in object pass its statistics, Com::ComManager's relay (batchReceived, dataReceived) and reach
// the consumer. The plug-in's own threads are measured by BM_ConnectionRelay in bench_simplugin.
#include "bench/common/benchverdict.h"
#include "com/commanager.h"
#include "core/cominterfacebase.h"
#include "core/metatypes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace {

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

QList<ComSignalConfig> makeSignals(int count)
{
    QList<ComSignalConfig> result;
    for (int i = 0; i < count; ++i) {
        DataSignalBuilder builder;
        builder.setName(QStringLiteral("signal_%1").arg(i)).setDataType(DataType::Float64);
        builder.setDescription(QString()).setUnit(QString()).setMinValue(0).setMaxValue(100);
        ComSignalConfig config;
        config.dataSignal = builder.build();
        result.append(config);
    }
    return result;
}

void runFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_RelayThroughComManager(benchmark::State &state)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("plugins"));
    if (!QFile::copy(QStringLiteral(TANDEMIX_PLUGIN_DIR "/comsim.so"), root.filePath(QStringLiteral("plugins/comsim.so")))) {
        state.SkipWithError("cannot copy comsim.so");
        return;
    }
    Com::ComManager manager(root.path());
    runFor(10);

    const QString name = QStringLiteral("Bench");
    qint64 values = 0;
    QObject::connect(&manager, &Com::ComManager::batchReceived, &manager, [&values](const QString &, const DataBatch &batch) {
        for (const DataSample &sample : batch.samples)
            values += sample.values.size();
    });
    manager.setSignalList(name, makeSignals(int(state.range(0))));
    manager.connectInterface({{QStringLiteral("mode"), QStringLiteral("Realistic")}, {QStringLiteral("updateRate"), 100}},
                             name, QStringLiteral("Simulated"));
    runFor(200);

    double cpuSeconds = 0;
    double wallSeconds = 0;
    qint64 relayed = 0;
    for (auto _ : state) {
        const qint64 valuesBefore = values;
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        runFor(2000);
        cpuSeconds += processCpuSeconds() - cpuBefore;
        wallSeconds += double(wall.nsecsElapsed()) * 1e-9;
        relayed += values - valuesBefore;
    }
    manager.disConnect(name);
    runFor(50);
    if (relayed == 0) {
        state.SkipWithError("no value was relayed");
        return;
    }

    state.counters["values/s"] = double(relayed) / wallSeconds;
    state.counters["cpu share"] = cpuSeconds / wallSeconds;
    state.counters["values/cpu-s"] = cpuSeconds > 0 ? double(relayed) / cpuSeconds : 0.0;
}

void BM_ComManagerRelay(benchmark::State &state)
{
    QTemporaryDir root;
    QDir(root.path()).mkdir(QStringLiteral("plugins"));
    if (!QFile::copy(QStringLiteral(TANDEMIX_PLUGIN_DIR "/comsim.so"), root.filePath(QStringLiteral("plugins/comsim.so")))) {
        state.SkipWithError("cannot copy comsim.so");
        return;
    }
    Com::ComManager manager(root.path());
    runFor(10);
    const QString name = QStringLiteral("Bench");
    const int signalCount = int(state.range(0));
    manager.setSignalList(name, makeSignals(signalCount));
    if (!manager.createComInterface(name, QStringLiteral("Simulated"))) {
        state.SkipWithError("cannot create the instance");
        return;
    }
    Com::ComInterfaceBase *plugin = manager.getComInterface(name);

    qint64 values = 0;
    QObject::connect(&manager, &Com::ComManager::batchReceived, &manager, [&values](const QString &, const DataBatch &batch) {
        for (const DataSample &sample : batch.samples)
            values += sample.values.size();
    });
    DataBatch batch;
    batch.instanceName = name;
    DataSample sample;
    sample.values = QList<double>(signalCount, 1.0);
    for (auto _ : state) {
        sample.timestamp += 1000;
        batch.samples = {sample};
        emit plugin->dataReceived(name, batch);
    }
    state.SetItemsProcessed(values);
    state.counters["values/s"] = benchmark::Counter(double(values), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_ComManagerRelay)->Arg(8)->Arg(64)->Arg(512);
BENCHMARK(BM_RelayThroughComManager)->Arg(8)->Arg(64)->Arg(512)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    registerSharedMetaTypes();
    QCoreApplication app(argc, argv);
    runBenchmarks(argc, argv);
    return BenchVerdict::exitStatus();
}
