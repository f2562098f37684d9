// One refresh tick of a multi-graph widget, 3 panes x 6 live line series on plots 900 px wide:
// every series takes its window from the graph manager (decimation and one bulk replace), beside the
// bare geometry rebuild of the very point lists that tick drew. Histories are full: 60 s (1,200
// samples per slot at 20 per second, drawn whole) and 300 s (6,000, reduced to at most 1,800 points).
#include "bench/common/cputimereporter.h"
#include "models/graphsignalmanager.h"
#include "qml/imports/graphs/graphgeometry.h"
#include "qml/imports/graphs/lineseries.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int paneCount = 3;
constexpr int seriesPerPane = 6;
constexpr int slotCount = paneCount * seriesPerPane;
constexpr int plotWidth = 900;
constexpr double samplesPerSecond = 20;
constexpr double tickMs = 41;

struct Tick
{
    std::unique_ptr<GraphSignalManager> manager;
    std::vector<std::unique_ptr<LineSeries>> series;
    std::vector<QList<QPointF>> drawn; // what one tick hands the series, for the baseline
    GraphGeometry::PlotMapping mapping;
};

// A manager whose 18 slots hold full histories of the window, ending now.
std::unique_ptr<Tick> makeTick(double windowSeconds)
{
    auto tick = std::make_unique<Tick>();
    tick->manager = std::make_unique<GraphSignalManager>();
    const int samples = int(windowSeconds * samplesPerSecond);
    const double end = tick->manager->now();
    for (int slot = 0; slot < slotCount; ++slot) {
        tick->manager->addSignal(QStringLiteral("Bench"), QStringLiteral("s%1").arg(slot), slot / seriesPerPane);
        QList<double> times;
        QList<double> values;
        times.reserve(samples);
        values.reserve(samples);
        for (int i = 0; i < samples; ++i) {
            const double t = end - windowSeconds + (i + 0.5) / samplesPerSecond;
            times.append(t);
            values.append(10 * std::sin(t * (0.5 + slot * 0.1)) + (i % 7) * 0.1);
        }
        tick->manager->loadHistory(slot, times, values);
        tick->series.push_back(std::make_unique<LineSeries>());
        tick->drawn.push_back(tick->manager->getPointsForSlot(slot, windowSeconds, plotWidth));
    }
    tick->mapping = GraphGeometry::PlotMapping(end - windowSeconds, end, -15, 20, QRectF(60, 10, plotWidth, 160));
    return tick;
}

void BM_TickDataPath(benchmark::State &state)
{
    const double window = double(state.range(0));
    auto tick = makeTick(window);
    for (auto _ : state) {
        for (int slot = 0; slot < slotCount; ++slot)
            tick->manager->updateSeries(tick->series[slot].get(), slot, window, plotWidth, 2);
        for (int pane = 0; pane < paneCount; ++pane)
            benchmark::DoNotOptimize(tick->manager->autoScaleRangeForPane(pane, window));
    }
    qsizetype points = 0;
    for (const QList<QPointF> &list : tick->drawn)
        points += list.size();
    state.counters["points"] = double(points);
}
BENCHMARK(BM_TickDataPath)->Arg(60)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_GeometryBaseline(benchmark::State &state)
{
    auto tick = makeTick(double(state.range(0)));
    GraphGeometry::VertexList scratch;
    for (auto _ : state) {
        for (const QList<QPointF> &points : tick->drawn) {
            scratch.clear();
            GraphGeometry::appendLineStrip(scratch, points.constData(), points.size(), tick->mapping, 2);
            benchmark::DoNotOptimize(scratch.data());
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GeometryBaseline)->Arg(60)->Arg(300)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    CpuTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char *window : { "60", "300" }) {
        const double tickSeconds = reporter.secondsPerIteration[std::string("BM_TickDataPath/") + window];
        const double baseSeconds = reporter.secondsPerIteration[std::string("BM_GeometryBaseline/") + window];
        if (baseSeconds > 0)
            std::printf("%s s window: data path %.3f ms per tick (%.1f %% of %.0f ms), %.2f x the geometry rebuild\n",
                        window, tickSeconds * 1000, tickSeconds * 1000 / tickMs * 100, tickMs, tickSeconds / baseSeconds);
    }
    return 0;
}
