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
    // By run name, the counters each run set.
    std::map<std::string, benchmark::UserCounters> counters;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
                counters[run.benchmark_name()] = run.counters;
            }
        }
    }

    // The time of the run whose name starts with `name` (options such as a minimum time follow it).
    double timeOf(const std::string& name) const
    {
        const double* time = runOf(times, name);
        return time ? *time : 0.0;
    }

    // The counter `counter` of the run whose name starts with `name`; 0 when it has none.
    double counterOf(const std::string& name, const std::string& counter) const
    {
        const benchmark::UserCounters* runCounters = runOf(counters, name);
        if (!runCounters)
            return 0.0;
        const auto found = runCounters->find(counter);
        return found != runCounters->end() ? found->second.value : 0.0;
    }

private:
    template <typename Value>
    static const Value* runOf(const std::map<std::string, Value>& byName, const std::string& name)
    {
        const auto found = byName.lower_bound(name);
        return found != byName.end() && found->first.rfind(name, 0) == 0 ? &found->second : nullptr;
    }
};
