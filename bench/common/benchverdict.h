#pragma once

// What a benchmark program found, for its exit status. A run that erred (Google Benchmark's
// SkipWithError included) or a check that failed makes the program fail, in the short run of the
// test build as in "make bench"; a figure that misses its target fails only the full run, since the
// short run's figures are measured on too little to be judged. main() ends with
// `return BenchVerdict::exitStatus();`.
//
// Every benchmark is linked with benchverdict.cpp, which also makes stdout line-buffered: a crash
// loses none of the lines printed before it.

#include "bench/common/shortrun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace BenchVerdict {

/// A part of the benchmark could not run or gave no figure; prints "ERROR <what>" on stderr.
void fail(const std::string &what);

/// A check of what the benchmark did; prints "CHECK FAILED <what>" on stderr when not ok.
bool check(bool ok, const std::string &what);

/// A figure against its target; a miss counts in the full run only. Returns met.
bool target(bool met);

/// 0 when nothing failed, 1 otherwise.
int exitStatus();

} // namespace BenchVerdict

/// The console output of Google Benchmark, with every run that erred counted as a failure.
class VerdictReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                BenchVerdict::fail(run.benchmark_name() + ": " + run.error_message);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

/// Runs the registered benchmarks with the reporter; command-line flags of Google Benchmark apply,
/// and in the short run each benchmark runs as briefly as it may. Running none is a failure.
inline void runBenchmarks(int argc, char **argv, VerdictReporter &reporter)
{
    BenchArguments arguments(argc, argv);
    benchmark::Initialize(&arguments.argc(), arguments.argv());
    if (benchmark::RunSpecifiedBenchmarks(&reporter) == 0)
        BenchVerdict::fail("no benchmark ran");
    benchmark::Shutdown();
    std::printf("\n");
}

inline void runBenchmarks(int argc, char **argv)
{
    VerdictReporter reporter;
    runBenchmarks(argc, argv, reporter);
}
