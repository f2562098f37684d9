// Down-sampling of one long series: 10 million points to 2,000 buckets by min/max buckets and by
// largest-triangle-three-buckets, beside a plain min/max scan of the same values in the same run.
#include "bench/common/shortrun.h"
#include "bench/common/cputimereporter.h"
#include "downsampling/seriesdownsampling.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// Measures how fast two down-sampling methods work through one long series and rates each against
// a bare scan for the lowest and highest value. The series is built once, on first use, and the
// three benchmarks share it read-only, each handing over or scanning its full length per
// iteration. main finds the processor times by benchmark name, converts them to points per second
// and prints each method's share of the scan's speed beside its target.
const qsizetype pointCount = benchSize<qsizetype>(10'000'000, 100'000);
constexpr int bucketCount = 2000;

struct Series
{
    std::vector<double> times;
    std::vector<double> values;
};

// A noisy wave sampled at 1 kHz with a short outage (NaN) every 100,000 points.
const Series &series()
{
    static const Series s = [] {
        Series s;
        s.times.resize(size_t(pointCount));
        s.values.resize(size_t(pointCount));
        unsigned int noise = 12345;
        for (qsizetype i = 0; i < pointCount; ++i) {
            noise = noise * 1103515245u + 12345u;
            s.times[size_t(i)] = double(i) * 0.001;
            // The last 10 of each 100,000 points are NaN, so the series also ends in a gap; the
            // times stay finite throughout.
            const bool gap = i % 100000 >= 99990;
            s.values[size_t(i)] = gap ? std::numeric_limits<double>::quiet_NaN()
                                      : 10 * std::sin(double(i) * 1e-4) + double(noise % 1000) / 500.0;
        }
        return s;
    }();
    return s;
}

// Items are input points, not output buckets, which makes the rates of the three benchmarks
// comparable.
void setThroughput(benchmark::State &state)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * pointCount);
}

void BM_PlainMinMaxScan(benchmark::State &state)
{
    const Series &s = series();
    for (auto _ : state) {
        // Starting from the largest and the lowest finite double lets the first real value replace
        // both; a series of nothing but NaN would leave them unchanged.
        double low = std::numeric_limits<double>::max();
        double high = -low;
        for (double v : s.values) {
            // The comparisons skip NaN as the bucketed scan does.
            low = v < low ? v : low;
            high = v > high ? v : high;
        }
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
    }
    setThroughput(state);
}
BENCHMARK(BM_PlainMinMaxScan)->Unit(benchmark::kMillisecond);

void BM_MinMaxBuckets(benchmark::State &state)
{
    const Series &s = series();
    // The time range is taken from the ends of the series outside the loop. It comes from times,
    // not values, because the last value is NaN.
    const double t0 = s.times.front();
    const double t1 = s.times.back();
    for (auto _ : state) {
        // The result list is created and freed within the iteration, so its allocation is part of
        // the measured time.
        QList<QPointF> points =
            SeriesDownsampling::minMaxDecimate(s.times.data(), s.values.data(), 0, pointCount, bucketCount, t0, t1, true);
        benchmark::DoNotOptimize(points.data());
    }
    setThroughput(state);
}
BENCHMARK(BM_MinMaxBuckets)->Unit(benchmark::kMillisecond);

void BM_Lttb(benchmark::State &state)
{
    const Series &s = series();
    for (auto _ : state) {
        QList<QPointF> points = SeriesDownsampling::lttbDownsample(s.times.data(), s.values.data(), 0, pointCount,
                                                                   bucketCount);
        benchmark::DoNotOptimize(points.data());
    }
    setThroughput(state);
}
BENCHMARK(BM_Lttb)->Unit(benchmark::kMillisecond);


} // namespace

int main(int argc, char **argv)
{
    CpuTimeReporter reporter;
    runBenchmarks(argc, argv, reporter);

    const auto &times = reporter.secondsPerIteration;
    const auto scan = times.find("BM_PlainMinMaxScan");
    const auto buckets = times.find("BM_MinMaxBuckets");
    const auto lttb = times.find("BM_Lttb");
    // Both shares need the scan as their base, so one absent result ends the report before an end
    // iterator is dereferenced.
    if (scan == times.end() || buckets == times.end() || lttb == times.end())
        return BenchVerdict::exitStatus();
    // Millions of points per second: 10,000,000 points in 0.02 s are 500 M/s.
    auto rate = [](double seconds) { return double(pointCount) / seconds / 1e6; };
    std::printf("\n%lld points to %d buckets, input points per second of processor time:\n",
                static_cast<long long>(pointCount), bucketCount);
    std::printf("  plain min/max scan: %8.1f M/s\n", rate(scan->second));
    // The point count is equal on both sides, so the share of speed is the inverse ratio of the
    // times: a scan of 6 ms against 8 ms for the buckets gives 0.75, which meets 0.5.
    const double bucketShare = scan->second / buckets->second;
    const double lttbShare = scan->second / lttb->second;
    std::printf("  min/max buckets:    %8.1f M/s = %.2f of the scan (target >= 0.5: %s)\n", rate(buckets->second),
                bucketShare, BenchVerdict::target(bucketShare >= 0.5) ? "met" : "NOT met");
    std::printf("  LTTB:               %8.1f M/s = %.2f of the scan (target >= 0.2: %s)\n", rate(lttb->second),
                lttbShare, BenchVerdict::target(lttbShare >= 0.2) ? "met" : "NOT met");
    return BenchVerdict::exitStatus();
}
