// Values per second that one simulated instance of the real comsim.so generates and relays to a
// consumer on the GUI thread: worker thread -> connection-manager thread -> plug-in object.
//
// The worker ticks at most 100 times per second, so the wall-clock rate is fixed by the settings; what
// the benchmark measures is the CPU time the whole process spends for it. "values/cpu-s" is the
// number of values one core could relay at that cost, which must stay far above what a recording needs.
#include "core/complugininterface.h"
#include "core/metatypes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPluginLoader>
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

void BM_RelayThroughPlugin(benchmark::State &state)
{
    static QPluginLoader loader(QStringLiteral(TANDEMIX_PLUGIN_DIR "/comsim.so"));
    std::unique_ptr<Com::ComInterfaceBase> plugin(qobject_cast<ComPluginInterface *>(loader.instance()));
    if (!plugin) {
        state.SkipWithError(qPrintable(loader.errorString()));
        return;
    }
    const QString name = QStringLiteral("Bench");
    plugin->createInstance(name);
    plugin->setSignalList(name, makeSignals(int(state.range(0))));

    QObject consumer;
    qint64 values = 0;
    qint64 batches = 0;
    QObject::connect(plugin.get(), &Com::ComInterfaceBase::dataReceived, &consumer,
                     [&](const QString &, const DataBatch &batch) {
                         ++batches;
                         for (const DataSample &sample : batch.samples)
                             values += sample.values.size();
                     });
    plugin->connect(name, {{QStringLiteral("mode"), QStringLiteral("Realistic")}, {QStringLiteral("updateRate"), 100}});

    double cpuSeconds = 0;
    double wallSeconds = 0;
    qint64 measuredValues = 0;
    for (auto _ : state) {
        const qint64 valuesBefore = values;
        const double cpuBefore = processCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QTimer::singleShot(2000, &loop, &QEventLoop::quit);
        loop.exec();
        cpuSeconds += processCpuSeconds() - cpuBefore;
        wallSeconds += double(wall.nsecsElapsed()) * 1e-9;
        measuredValues += values - valuesBefore;
    }
    plugin->disconnect(name);

    state.counters["values/s"] = double(measuredValues) / wallSeconds;
    state.counters["cpu share"] = cpuSeconds / wallSeconds;
    state.counters["values/cpu-s"] = cpuSeconds > 0 ? double(measuredValues) / cpuSeconds : 0.0;
    state.counters["batches"] = double(batches);
}

} // namespace

BENCHMARK(BM_RelayThroughPlugin)->Arg(8)->Arg(64)->Arg(512)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    registerSharedMetaTypes();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
