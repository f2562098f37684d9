// A benchmark program whose run ends as its first argument asks, for the test of the verdict that
// every benchmark program gives through its exit status. The other arguments go to Google Benchmark.
#include "bench/common/benchverdict.h"
#include "bench/log/benchratios.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

void passes(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
}

void skipsWithError(benchmark::State &state)
{
    state.SkipWithError("the device did not answer");
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
}

struct VerdictCase
{
    const char *name;
    // The benchmarks that run: a Google Benchmark filter.
    const char *filter;
    // The reporter of the benchmarks that print ratios, rather than the plain one.
    bool ratioReporter;
    // What the program does once the benchmarks have run.
    std::function<void()> afterwards;
};

const VerdictCase Cases[] = {
    {"clean", "^passes$", false, {}},
    {"skipWithError", "^skipsWithError$", false, {}},
    {"skipWithErrorAmongRatios", "^(passes|skipsWithError)$", true, {}},
    {"noBenchmarkRan", "^nothingOfThatName$", false, {}},
    {"partCouldNotRun", "^passes$", false, [] { BenchVerdict::fail("the fixture could not be written"); }},
    {"failedCheck", "^passes$", false, [] { BenchVerdict::check(false, "every value was recorded"); }},
    {"passedCheck", "^passes$", false, [] { BenchVerdict::check(true, "every value was recorded"); }},
    {"missedTarget", "^passes$", true, [] { printRatio("speed-up", 0.5, 1.0); }},
    {"metTarget", "^passes$", true, [] { printRatio("speed-up", 2.0, 1.0); }},
    {"missedStretchGoal", "^passes$", true, [] { printStretchRatio("speed-up (stretch)", 0.5, 2.0); }},
};

} // namespace

int main(int argc, char **argv)
{
    const VerdictCase *chosen = nullptr;
    for (const VerdictCase &verdictCase : Cases) {
        if (argc > 1 && std::strcmp(argv[1], verdictCase.name) == 0)
            chosen = &verdictCase;
    }
    if (!chosen) {
        std::fprintf(stderr, "usage: %s <case> [benchmark flags]\n", argv[0]);
        return 2;
    }
    benchmark::RegisterBenchmark("passes", passes);
    benchmark::RegisterBenchmark("skipsWithError", skipsWithError);

    std::string filter = std::string("--benchmark_filter=") + chosen->filter;
    std::vector<char *> arguments{argv[0], filter.data()};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    arguments.push_back(nullptr);
    const int count = int(arguments.size()) - 1;
    if (chosen->ratioReporter) {
        RatioReporter reporter;
        runBenchmarks(count, arguments.data(), reporter);
    } else {
        runBenchmarks(count, arguments.data());
    }
    if (chosen->afterwards)
        chosen->afterwards();
    return BenchVerdict::exitStatus();
}
