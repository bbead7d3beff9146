#pragma once

// A measurement in a process of its own: this program run again with other arguments. A child starts as
// fresh as the program the author starts, so what only a first time costs shows; and a child that runs past
// its time limit is ended, so that a floor that never finishes cannot hold up the run.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QStringList>

#include <chrono>
#include <string>

namespace ChildRun {

struct Outcome {
    QByteArray output;
    // Empty when the child finished well; else what went wrong ("did not finish in 60 s").
    std::string failure;

    bool isFinished() const { return failure.empty(); }
};

// Runs this program with the arguments and waits at most `limit` for it to end.
Outcome run(const QStringList& arguments, std::chrono::seconds limit);

// Whether this process is such a child.
bool isChild();

// For a benchmark run that measures in a child within the limit: in the parent, runs the same run in a child
// and reports the child's time and counters as its own (the run uses manual time), or its failure; true in
// the child, which is to measure itself.
bool measuresHere(benchmark::State& state, const std::string& runName, std::chrono::seconds limit);

}
