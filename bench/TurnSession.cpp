/*
 * Reports measurements taken in turn as separate benchmarks. All registered names share one
 * session: the first benchmark to run plays every selected name together, and each then reports
 * only the medians of its own stored samples. The benchmark filter is applied here too, so that
 * names it leaves out are not passed to the play.
 */
#include "TurnSession.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <regex>

namespace TurnSession {

namespace {

struct Session {
    std::vector<std::string> names;
    Play play;
    std::optional<TurnResults> results;

    const TurnResults& played()
    {
        if (!results) {
            std::vector<std::string> selected;
            // The filter sees a run's name with the options it is registered with.
            std::copy_if(names.begin(), names.end(), std::back_inserter(selected),
                [](const std::string& name) { return isSelected(name + "/iterations:1/manual_time"); });
            results = play(selected);
        }
        return *results;
    }
};

void report(benchmark::State& state, const TurnResults& results, const std::string& name)
{
    // A recorded failure takes precedence over any samples stored under the same name.
    if (const auto failure = results.failures.find(name); failure != results.failures.end()) {
        state.SkipWithError(failure->second.c_str());
        return;
    }
    const auto found = results.samples.find(name);
    if (found == results.samples.end() || found->second.empty()) {
        state.SkipWithError("not measured");
        return;
    }
    std::vector<double> times;
    std::map<std::string, std::vector<double>> figures;
    for (const TurnSample& sample : found->second) {
        times.push_back(sample.milliseconds);
        // A figure missing from some samples gets its median from those that have it.
        for (const auto& [figure, value] : sample.figures)
            figures[figure].push_back(value);
    }
    const double middle = median(times);
    // Nothing is measured here: the finished median is handed over as manual time, in seconds, so
    // 250 ms becomes 0.25.
    for (auto _ : state)
        state.SetIterationTime(middle / 1e3);
    state.counters["medianMs"] = middle;
    state.counters["minMs"] = *std::min_element(times.begin(), times.end());
    state.counters["samples"] = double(times.size());
    for (const auto& [figure, values] : figures)
        state.counters[figure] = median(values);
}

}

void registerRuns(const std::vector<std::string>& names, Play play)
{
    // The registered lambdas outlive this call and own the session jointly, which keeps its
    // results common to them.
    auto session = std::make_shared<Session>(Session{names, std::move(play), std::nullopt});
    for (const std::string& name : names) {
        benchmark::RegisterBenchmark(name.c_str(),
            [session, name](benchmark::State& state) { report(state, session->played(), name); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
}

TurnResults alternate(int rounds, const Contestants& contestants)
{
    TurnResults results;
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t turn = 0; turn < contestants.size(); ++turn) {
            // The starting contestant moves on by one each round: three play as 0, 1, 2, then 1,
            // 2, 0.
            const auto& [name, measure] = contestants[(std::size_t(round) + turn) % contestants.size()];
            results.add(name, measure());
        }
    }
    return results;
}

bool isSelected(const std::string& name)
{
    // The filter's own reading: an extended regular expression searched in the name, "-" before it negating.
    std::string filter = benchmark::GetBenchmarkFilter();
    if (filter.empty() || filter == "all")
        return true;
    const bool isNegative = filter.front() == '-';
    if (isNegative)
        filter.erase(0, 1);
    // With "-open", a name containing "open" matches, and true != true leaves it out.
    return std::regex_search(name, std::regex(filter, std::regex::extended)) != isNegative;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // An even count yields the upper middle value: 1, 2, 3, 4 gives 3.
    return values[values.size() / 2];
}

}
