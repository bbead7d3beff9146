#pragma once

// A console reporter that also keeps the time per iteration of every run, so a benchmark's summary can set
// the times side by side.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class TimeReporter : public benchmark::ConsoleReporter {
public:
    // By run name, in the unit each benchmark reports in.
    std::map<std::string, double> times;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }

    // The time of the run whose name starts with `name` (options such as a minimum time follow it).
    double timeOf(const std::string& name) const
    {
        const auto found = times.lower_bound(name);
        return found != times.end() && found->first.rfind(name, 0) == 0 ? found->second : 0.0;
    }
};
