// Vertex generation of the live graphs: 3 panes x 6 line series x 4,000 points with gaps, rebuilt on
// every refresh (24 per second), measured beside a plain copy of the same number of vertices.
#include "bench/common/shortrun.h"
#include "bench/common/cputimereporter.h"
#include "qml/imports/graphs/graphgeometry.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QPointF>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Times the vertex generation for the series of one refresh and sets it against copying the
// vertices that such a generation produced. A workload built once, on first use, supplies the
// points, the mapping and the finished vertices, so the benchmarks read identical input. After the
// runs, main finds the processor times in the reporter by benchmark function name and turns line
// generation and copy into a ratio with a verdict. The point-quad benchmark runs as well but has
// no part in that verdict.
constexpr int paneCount = 3;
constexpr int seriesPerPane = 6;
constexpr int pointsPerSeries = 4000;
constexpr int seriesCount = paneCount * seriesPerPane;
// 3 x 6 x 4,000 = 72,000 input points. Gap points count too, so the time per point printed by main
// is per input point, not per drawn one.
constexpr int totalPoints = seriesCount * pointsPerSeries;
constexpr double refreshesPerSecond = 24;

struct Workload
{
    std::vector<QList<QPointF>> series;
    GraphGeometry::PlotMapping mapping;
    std::vector<GraphGeometry::VertexList> generated; // one refresh's output, the copy's source
    size_t vertexCount = 0;
};

// Sixty seconds of history per series: a noisy wave with a gap every 500 points and one longer outage.
const Workload &workload()
{
    // The lambda runs on the first call only. The benchmarks call workload() ahead of their timed
    // loops, so building it is never measured.
    static const Workload w = [] {
        Workload w;
        w.mapping = GraphGeometry::PlotMapping(0, 60, -15, 20, QRectF(60, 10, 900, 180));
        // The fixed start value and the wrapping unsigned arithmetic give the same noise in each
        // run; the sequence carries on from one series to the next.
        unsigned int noise = 12345;
        for (int s = 0; s < seriesCount; ++s) {
            QList<QPointF> points;
            points.reserve(pointsPerSeries);
            for (int i = 0; i < pointsPerSeries; ++i) {
                noise = noise * 1103515245u + 12345u;
                const double x = i * 60.0 / pointsPerSeries;
                // Single gaps fall on 499, 999, ... 3999, which makes 8; the outage covers 2000 to
                // 2039 and meets none of them, so 48 of the 4,000 points are NaN.
                const bool gap = i % 500 == 499 || (i >= 2000 && i < 2040);
                const double y = 10 * std::sin(x * (0.5 + s * 0.1)) + double(noise % 1000) / 500.0;
                points.append(QPointF(x, gap ? qQNaN() : y));
            }
            w.series.push_back(points);
        }
        // Uses the same arguments as the line benchmark, so the copy moves the same vertices that
        // benchmark generates.
        for (const QList<QPointF> &points : w.series) {
            GraphGeometry::VertexList vertices;
            GraphGeometry::appendLineStrip(vertices, points.constData(), points.size(), w.mapping, 2);
            // The size has to be read before the move below, which gives the contents away.
            w.vertexCount += vertices.size();
            w.generated.push_back(std::move(vertices));
        }
        return w;
    }();
    return w;
}

void BM_LineGeometryFullRefresh(benchmark::State &state)
{
    const Workload &w = workload();
    GraphGeometry::VertexList scratch;
    for (auto _ : state) {
        for (const QList<QPointF> &points : w.series) {
            // One list serves all series; emptying it here keeps the output from piling up over
            // series and iterations.
            scratch.clear();
            GraphGeometry::appendLineStrip(scratch, points.constData(), points.size(), w.mapping, 2);
            benchmark::DoNotOptimize(scratch.data());
        }
        // Together with DoNotOptimize this makes the writes into scratch count as observed;
        // nothing reads them, so the compiler could otherwise drop the work.
        benchmark::ClobberMemory();
    }
    state.counters["points"] = totalPoints;
    state.counters["vertices"] = double(w.vertexCount);
}
BENCHMARK(BM_LineGeometryFullRefresh)->Unit(benchmark::kMicrosecond);

void BM_PlainVertexCopy(benchmark::State &state)
{
    const Workload &w = workload();
    GraphGeometry::VertexList scratch;
    for (auto _ : state) {
        for (const auto &vertices : w.generated) {
            // assign replaces the old contents, so no clear() is needed and one iteration copies
            // vertexCount vertices in total.
            scratch.assign(vertices.begin(), vertices.end());
            benchmark::DoNotOptimize(scratch.data());
        }
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = double(w.vertexCount);
}
BENCHMARK(BM_PlainVertexCopy)->Unit(benchmark::kMicrosecond);

void BM_PointGeometryFullRefresh(benchmark::State &state)
{
    const Workload &w = workload();
    GraphGeometry::VertexList scratch;
    for (auto _ : state) {
        for (const QList<QPointF> &points : w.series) {
            scratch.clear();
            GraphGeometry::appendPointQuads(scratch, points.constData(), points.size(), w.mapping, 6);
            benchmark::DoNotOptimize(scratch.data());
        }
        benchmark::ClobberMemory();
    }
    state.counters["points"] = totalPoints;
}
BENCHMARK(BM_PointGeometryFullRefresh)->Unit(benchmark::kMicrosecond);


} // namespace

int main(int argc, char **argv)
{
    CpuTimeReporter reporter;
    runBenchmarks(argc, argv, reporter);

    const auto &times = reporter.secondsPerIteration;
    const auto lines = times.find("BM_LineGeometryFullRefresh");
    const auto copy = times.find("BM_PlainVertexCopy");
    if (lines == times.end() || copy == times.end())
        return BenchVerdict::exitStatus();
    const double refresh = lines->second;
    // 1 / 24 s is about 41.7 ms; a refresh of 2 ms would be reported as 4.8 % of the frame.
    const double frameBudget = 1.0 / refreshesPerSecond;
    std::printf("\nLine geometry, %d panes x %d series x %d points, %zu vertices per refresh:\n", paneCount,
                seriesPerPane, pointsPerSeries, workload().vertexCount);
    std::printf("  %.2f ns per point, %.3f ms of processor time per full refresh (%.1f %% of a %.1f ms frame at %.0f Hz)\n",
                refresh * 1e9 / totalPoints, refresh * 1e3, 100.0 * refresh / frameBudget, frameBudget * 1e3,
                refreshesPerSecond);
    // Both times cover one whole refresh, so they divide directly: 3 ms against 0.5 ms gives 6.0x,
    // within the target of 10x.
    const double overCopy = refresh / copy->second;
    std::printf("  plain copy of the same vertices: %.3f ms; generation / copy = %.1fx (target <= 10x: %s)\n",
                copy->second * 1e3, overCopy, BenchVerdict::target(overCopy <= 10) ? "met" : "NOT met");
    return BenchVerdict::exitStatus();
}
