/*
 * Runs the current executable again as a child process and makes the child's measurement the
 * result of the parent's benchmark run. An environment variable set for the child tells the two
 * roles apart, so a child measures directly and starts no further child through measuresHere. The
 * parent reads the first entry of the child's JSON results file and passes its time and counters,
 * or its error, to the benchmark state.
 */
#include "ChildRun.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace ChildRun {

namespace {

constexpr const char* childVariable = "NORVELIA_BENCHMARK_CHILD";

double secondsPerUnit(const QString& unit)
{
    if (unit == "ns"_L1)
        return 1e-9;
    if (unit == "us"_L1)
        return 1e-6;
    if (unit == "ms"_L1)
        return 1e-3;
    return 1;
}

}

Outcome run(const QStringList& arguments, std::chrono::seconds limit)
{
    QProcess child;
    // The given environment replaces the inherited one, so it starts as a copy and only gains the
    // marker.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), u"1"_s);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    const auto limitMs = std::chrono::duration_cast<std::chrono::milliseconds>(limit);
    if (!child.waitForFinished(int(limitMs.count()))) {
        child.kill();
        // kill() does not wait, so this lets the process end before its QProcess is destroyed.
        child.waitForFinished();
        return {{}, "did not finish in " + std::to_string(limit.count()) + " s"};
    }
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {{}, "the measuring process failed"};
    return {child.readAllStandardOutput(), {}};
}

bool isChild()
{
    return !qEnvironmentVariableIsEmpty(childVariable);
}

bool measuresHere(benchmark::State& state, const std::string& runName, std::chrono::seconds limit)
{
    if (isChild())
        return true;
    // The results go to a file: a program may print to its console with a reporter of its own.
    const QTemporaryDir folder;
    const QString results = folder.filePath(u"results.json"_s);
    // The anchors keep similar names apart: a run "open/MB:1" matches "open/MB:1" and
    // "open/MB:1/manual_time", but not "open/MB:10".
    const Outcome outcome = run({u"--benchmark_filter=^%1(/|$)"_s.arg(QString::fromStdString(runName)),
                                    u"--benchmark_out="_s + results, u"--benchmark_out_format=json"_s},
        limit);
    QFile file(results);
    // An unfinished child, an unreadable file and invalid JSON all lead to an empty array, handled
    // below.
    const QJsonArray runs = outcome.isFinished() && file.open(QIODevice::ReadOnly)
        ? QJsonDocument::fromJson(file.readAll())[u"benchmarks"_s].toArray()
        : QJsonArray();
    if (!outcome.isFinished() || runs.isEmpty()) {
        state.SkipWithError(outcome.isFinished() ? "the child measured nothing" : outcome.failure.c_str());
        return false;
    }
    const QJsonObject measured = runs.first().toObject();
    if (measured[u"error_occurred"_s].toBool()) {
        state.SkipWithError(measured[u"error_message"_s].toString().toStdString().c_str());
        return false;
    }
    // A real_time of 250 with the unit "ms" gives 0.25 s.
    const double seconds = measured[u"real_time"_s].toDouble() * secondsPerUnit(measured[u"time_unit"_s].toString());
    // Each iteration reports the same time, so the mean stays the child's whatever the iteration
    // count: three of 0.25 s make 0.75 / 3 = 0.25 s.
    for (auto _ : state)
        state.SetIterationTime(seconds);
    // The counters are the fields that are not Google Benchmark's own.
    static const QStringList ownFields = {u"name"_s, u"family_index"_s, u"per_family_instance_index"_s,
        u"run_name"_s, u"run_type"_s, u"repetitions"_s, u"repetition_index"_s, u"threads"_s, u"iterations"_s,
        u"real_time"_s, u"cpu_time"_s, u"time_unit"_s};
    // The type test drops text fields; the list drops Google Benchmark's own numbers.
    for (auto field = measured.begin(); field != measured.end(); ++field) {
        if (!ownFields.contains(field.key()) && field.value().isDouble())
            state.counters[field.key().toStdString()] = field.value().toDouble();
    }
    return false;
}

}
