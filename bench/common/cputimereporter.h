#pragma once

#include "bench/common/benchverdict.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

/// Keeps the processor time per iteration of every run, so a summary can compare runs of the same
/// process; processor time, unlike wall time, does not count the waits of a busy shared machine.
/// Repeated runs (--benchmark_repetitions) keep their least time: other processes on the machine
/// only ever add to it.
class CpuTimeReporter : public VerdictReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations <= 0)
                continue;
            const double seconds = run.cpu_accumulated_time / double(run.iterations);
            const auto [entry, added] = secondsPerIteration.emplace(run.benchmark_name(), seconds);
            if (!added)
                entry->second = std::min(entry->second, seconds);
        }
        VerdictReporter::ReportRuns(runs);
    }

    std::map<std::string, double> secondsPerIteration;
};
