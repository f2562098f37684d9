// Ingestion of the live-value hub: values per second that it absorbs from interface batches while
// it publishes on its 50 ms tick, for 500 signals (10 interfaces of 50 signals).
#include "bench/common/benchverdict.h"
#include "core/comsignalconfig.h"
#include "models/realtimedatamodel.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {

// Feeds a hub with batches in a tight loop and processes pending events after each round, all in
// the benchmark's own thread. The interfaces take turns in receiving the batches, and a counter
// connected to the hub's signal records how often it publishes. The benchmark leaves its rate and
// that count in two globals, which main reads afterwards to print the report and judge the target.
// The application object is created before the run because event processing depends on it.
constexpr int interfaceCount = 10;
constexpr int signalsPerInterface = 50;
constexpr int batchesPerRound = 2000;

// The interface names built here must match those that the benchmark passes to onNewData. Signal
// names repeat from interface to interface, so only the pair of both is unique.
QMap<QString, QList<ComSignalConfig>> signalLists()
{
    QMap<QString, QList<ComSignalConfig>> map;
    for (int i = 0; i < interfaceCount; ++i) {
        QList<ComSignalConfig> list;
        for (int s = 0; s < signalsPerInterface; ++s) {
            ComSignalConfig config;
            config.dataSignal = DataSignalBuilder()
                                    .setName(QStringLiteral("signal%1").arg(s))
                                    .setDataType(DataType::Float64)
                                    .setDescription(QString())
                                    .build();
            list.append(config);
        }
        map.insert(QStringLiteral("interface%1").arg(i), list);
    }
    return map;
}

// The library may call the benchmark function several times while it settles on an iteration
// count; each call overwrites both globals, so the last one stands. If it never runs, the zero
// rate misses the target.
double g_valuesPerSecond = 0.0;
int g_publications = 0;

void BM_HubIngestion(benchmark::State &state)
{
    RealtimeDataModel hub(nullptr, nullptr);
    hub.updateInterfaces(signalLists());
    int publications = 0;
    QObject::connect(&hub, &RealtimeDataModel::signalsUpdated, [&publications] { ++publications; });

    QStringList names;
    for (int i = 0; i < interfaceCount; ++i)
        names.append(QStringLiteral("interface%1").arg(i));
    // Each batch arrives as a fresh list, as the communication manager delivers it.
    std::vector<double> seed(signalsPerInterface);
    int64_t values = 0;
    QElapsedTimer wall;
    wall.start();
    unsigned int counter = 0;
    for (auto _ : state) {
        // One iteration is 2,000 batches x 50 values = 100,000 values, 200 batches for each
        // interface.
        for (int b = 0; b < batchesPerRound; ++b) {
            SignalValuesList batch(signalsPerInterface);
            for (int s = 0; s < signalsPerInterface; ++s)
                batch[s] = double((counter + unsigned(s)) % 97);
            // Moves the values on by one per batch. An interface has its turn every 10 batches, so
            // its signal 0 receives 0, 10, 20, ... modulo 97 and changes each time.
            ++counter;
            hub.onNewData(names.at(b % interfaceCount), batch);
            values += signalsPerInterface;
        }
        // The tick runs here whenever 50 ms have passed.
        QCoreApplication::processEvents();
    }
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    // This rate is taken over processor time by the library's default, so it can differ from the
    // wall-clock rate kept below for the target.
    state.counters["values/s"] = benchmark::Counter(double(values), benchmark::Counter::kIsRate);
    state.counters["publications"] = publications;
    g_valuesPerSecond = double(values) / seconds;
    g_publications = publications;
}
BENCHMARK(BM_HubIngestion)->MinTime(benchSize(2.0, 1e-6))->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    runBenchmarks(argc, argv);
    std::printf("\nHub ingestion, %d signals (%d interfaces x %d), publishing every %d ms:\n",
                interfaceCount * signalsPerInterface, interfaceCount, signalsPerInterface,
                RealtimeDataModel::UpdateIntervalMs);
    const bool met = BenchVerdict::target(g_valuesPerSecond >= 5e6);
    std::printf("  %.1f million values per second of wall time, %d publications in the last run "
                "(target >= 5 million/s: %s)\n",
                g_valuesPerSecond / 1e6, g_publications, met ? "met" : "NOT met");
    return BenchVerdict::exitStatus();
}
