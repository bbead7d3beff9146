#pragma once

// Contestants that take turns in one session, so that the two sides of a comparison meet the same load on
// a shared machine. A session measures every contestant once per round, each round starting with the next
// contestant; afterwards each contestant is reported as a benchmark run of its own, its median as the time
// and its further figures as counters (medians too). The session is played when the first of its runs is
// reached, with the contestants the benchmark filter selects, so a filter leaves the others unmeasured.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One measurement of a contestant.
struct TurnSample {
    TurnSample(double milliseconds = 0, std::map<std::string, double> figures = {})
        : milliseconds(milliseconds)
        , figures(std::move(figures))
    {
    }
    static TurnSample failed(std::string why)
    {
        TurnSample sample;
        sample.failure = std::move(why);
        return sample;
    }

    double milliseconds = 0;
    // Further figures by counter name.
    std::map<std::string, double> figures;
    // Why the contestant could not be measured, when it could not.
    std::string failure;
};

// What a session measured, by run name; a contestant that could not be measured has a failure instead.
struct TurnResults {
    std::map<std::string, std::vector<TurnSample>> samples;
    std::map<std::string, std::string> failures;

    void add(const std::string& name, TurnSample sample)
    {
        if (sample.failure.empty())
            samples[name].push_back(std::move(sample));
        else
            failures[name] = sample.failure;
    }

    void merge(TurnResults&& later)
    {
        for (auto& [name, measured] : later.samples)
            samples[name].insert(samples[name].end(), measured.begin(), measured.end());
        failures.merge(later.failures);
    }
};

namespace TurnSession {

using Measure = std::function<TurnSample()>;
using Contestants = std::vector<std::pair<std::string, Measure>>;
// Plays a session with the names of the selected runs.
using Play = std::function<TurnResults(const std::vector<std::string>& selected)>;

// Registers a run for each name, all reported from one session.
void registerRuns(const std::vector<std::string>& names, Play play);

// `rounds` rounds, in each of which every contestant is measured once, starting with the next one each round.
TurnResults alternate(int rounds, const Contestants& contestants);

// Whether the benchmark filter selects the run.
bool isSelected(const std::string& name);

double median(std::vector<double> values);

}
