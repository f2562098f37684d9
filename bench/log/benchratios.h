#pragma once

// Collects the results of a benchmark run so that the program can print ratios of figures measured
// in the same run, next to their targets.

#include "bench/common/benchverdict.h"

#include <cstdio>
#include <map>
#include <string>

class RatioReporter : public VerdictReporter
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
        VerdictReporter::ReportRuns(runs);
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

inline void printRatioLine(const char *label, double value, double target, bool atLeast, const char *verdict)
{
    std::printf("RATIO %-60s %9.4g   target %s %.2f   %s\n", label, value, atLeast ? ">=" : "<=", target, verdict);
}

/// Prints one ratio with its target and whether it is met; `atLeast` false means "at most". A miss
/// fails the full run (BenchVerdict::target); a value that is no number is never met.
inline void printRatio(const char *label, double value, double target, bool atLeast = true)
{
    const bool met = BenchVerdict::target(atLeast ? value >= target : value <= target);
    printRatioLine(label, value, target, atLeast, met ? "met" : benchShortRun() ? "NOT MET (short run, not judged)" : "NOT MET");
}

/// The same for a stretch goal beyond the target: printed, never judged.
inline void printStretchRatio(const char *label, double value, double target, bool atLeast = true)
{
    printRatioLine(label, value, target, atLeast, (atLeast ? value >= target : value <= target) ? "met" : "not met (stretch)");
}
