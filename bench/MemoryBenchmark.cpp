// The resident memory with the 1 MB manuscript open, as the author's machine holds it: the editor program
// itself, opening the file as the author does, against the floor, a program that links Qt Widgets alone and
// shows the same file in a bare QTextEdit or QPlainTextEdit of the editor window's size. Each is a process of
// its own, started the same way: offscreen, in the same temporary home, where the welcome window counts as
// seen and the update check asks only the loopback address. Once a process has gone quiet (for a second it
// used almost no processor time and was never found running), VmRSS and VmHWM (the peak) are read from its
// /proc status and it is ended. The three take turns for a few rounds; the medians are reported, in MB, and
// the time each took to go quiet as the run's time.

#include "EditorSession.h"
#include "ManuscriptGenerator.h"
#include "TurnSession.h"

#include "Norvelia/Platform/Settings.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <tuple>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace std::chrono_literals;

namespace {

constexpr qsizetype manuscriptBytes = 1 << 20;
constexpr int rounds = 3;
constexpr std::chrono::milliseconds pollInterval = 100ms;
// How long a process must stay quiet, and the processor time it may use meanwhile.
constexpr int quietPolls = 10;
constexpr double quietCpuSeconds = 0.03;
constexpr std::chrono::seconds quietLimit = 120s;

struct ProcessState {
    double cpuSeconds = 0;
    bool isRunning = false;
};

// The processor time and run state of a process, from /proc/<pid>/stat.
std::optional<ProcessState> processState(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces: the fields are counted after it, state first.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return std::nullopt;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return ProcessState{(fields[11].toDouble() + fields[12].toDouble()) / ticks, fields[0] == "R"};
}

// A field of /proc/<pid>/status in MB ("VmRSS", "VmHWM").
double statusMegabytes(qint64 pid, const QByteArray& field)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Polls the process until it has gone quiet; false when it ended or did not within the limit.
bool waitUntilQuiet(QProcess& child)
{
    std::deque<double> cpuTimes;
    QElapsedTimer clock;
    clock.start();
    while (!clock.hasExpired(std::chrono::milliseconds(quietLimit).count())) {
        if (child.waitForFinished(int(pollInterval.count())))
            return false;
        const std::optional<ProcessState> state = processState(child.processId());
        if (!state)
            return false;
        if (state->isRunning) {
            cpuTimes.clear();
            continue;
        }
        cpuTimes.push_back(state->cpuSeconds);
        if (cpuTimes.size() > quietPolls) {
            cpuTimes.pop_front();
            if (cpuTimes.back() - cpuTimes.front() <= quietCpuSeconds)
                return true;
        }
    }
    return false;
}

// Starts the program, waits until it is quiet and reads its memory.
TurnSample residentSample(const QString& program, const QStringList& arguments)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    child.start(program, arguments);
    if (!child.waitForStarted())
        return TurnSample::failed("the program did not start");
    const bool isQuiet = waitUntilQuiet(child);
    TurnSample sample {double(clock.nsecsElapsed()) / 1e6,
        {{"rssMB", statusMegabytes(child.processId(), "VmRSS")}, {"peakMB", statusMegabytes(child.processId(), "VmHWM")}}};
    if (!isQuiet)
        sample.failure = "did not go quiet in " + std::to_string(quietLimit.count()) + " s";
    child.kill();
    child.waitForFinished();
    return sample;
}

// The manuscript file every contestant opens, and the program's settings beside it in the temporary home.
QString prepareManuscript(const QTemporaryDir& folder)
{
    const QString path = folder.filePath(u"季.md"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ManuscriptGenerator::generate(manuscriptBytes, u"\n"_s).toUtf8()) < 0)
        qFatal("The benchmark's manuscript cannot be written");
    const Settings settings;
    settings.setFlag(Settings::onboardingSeenKey, true);
    settings.setText(Settings::updateFeedUrlKey, u"http://127.0.0.1:1/latest.json"_s);
    return path;
}

TurnResults residentInTurns(const std::vector<std::string>& selected)
{
    QTemporaryDir folder;
    const QString manuscript = prepareManuscript(folder);
    const QString program = QString::fromUtf8(NORVELIA_PROGRAM);
    const QString floor = QString::fromUtf8(FLOOR_PROGRAM);
    const std::vector<std::tuple<std::string, QString, QStringList>> contestants = {
        {"residentMemory/editorProgram", program, {manuscript}},
        {"residentMemory/bareTextEdit", floor, {manuscript}},
        {"residentMemory/barePlainTextEdit", floor, {u"--plain"_s, manuscript}},
    };
    TurnSession::Contestants turns;
    for (const auto& [name, path, arguments] : contestants) {
        if (std::find(selected.begin(), selected.end(), name) != selected.end())
            turns.emplace_back(name, [path, arguments] { return residentSample(path, arguments); });
    }
    return TurnSession::alternate(rounds, turns);
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EditorSession::useTemporaryHome();
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    TurnSession::registerRuns(
        {"residentMemory/editorProgram", "residentMemory/bareTextEdit", "residentMemory/barePlainTextEdit"},
        residentInTurns);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
