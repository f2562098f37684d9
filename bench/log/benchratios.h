#pragma once

// Collects the results of a benchmark run so that the program can print ratios of figures measured
// in the same run, next to their targets.

#include "bench/common/shortrun.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.error_occurred)
                continue;
            // Keyed by the registered name, without the "/iterations:N/real_time" suffixes.
            const std::string &key = run.run_name.function_name;
            m_seconds[key] = run.real_accumulated_time / double(run.iterations);
            for (const auto &[name, counter] : run.counters)
                m_counters[key + "/" + name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// Wall time of one iteration, in seconds; 0 when the benchmark did not run.
    double seconds(const std::string &benchmark) const
    {
        const auto it = m_seconds.find(benchmark);
        return it == m_seconds.end() ? 0.0 : it->second;
    }

    double counter(const std::string &benchmark, const std::string &name) const
    {
        const auto it = m_counters.find(benchmark + "/" + name);
        return it == m_counters.end() ? 0.0 : it->second;
    }

private:
    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_counters;
};

/// Prints one ratio with its target and whether it is met; `atLeast` false means "at most".
inline void printRatio(const char *label, double value, double target, bool atLeast = true)
{
    const bool met = atLeast ? value >= target : value <= target;
    std::printf("RATIO %-60s %9.4g   target %s %.2f   %s\n", label, value, atLeast ? ">=" : "<=", target,
                met ? "met" : "NOT MET");
}

/// Runs the registered benchmarks with the reporter (command-line flags of Google Benchmark apply;
/// in the short mode, each benchmark as briefly as it may).
inline void runBenchmarks(int argc, char **argv, RatioReporter &reporter)
{
    BenchArguments arguments(argc, argv);
    benchmark::Initialize(&arguments.argc(), arguments.argv());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
}
