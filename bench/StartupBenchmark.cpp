// How long the author waits for the editor, with a 150 KB manuscript named on the command line and with no
// file (an empty untitled manuscript). First the whole process, from its start to its first mapped window on
// a private X server, against the floor: a minimal Qt Widgets program with an empty window, or with a
// QTextEdit holding the same manuscript. The two take turns, and the ratio says how far the editor is above
// what any Qt Widgets program pays. Then the launch repeated inside one process (offscreen, to the first
// paint), where only the application and its window are new. Everything is written into a temporary home
// folder.

#include "ManuscriptGenerator.h"
#include "PrivateDisplay.h"

#include "Kestrine/Diagnostics/RunDiagnostics.h"
#include "Norvelia/App/NorveliaProgram.h"
#include "Norvelia/App/VelvaneApplication.h"
#include "Norvelia/Editor/EditorWindow.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

constexpr qsizetype manuscriptBytes = 150 * 1024;
constexpr std::size_t rounds = 7;

// Ends the wait at the first paint of any part of an editor window.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !isPainted) {
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget && qobject_cast<EditorWindow*>(widget->window())) {
                isPainted = true;
                loop.quit();
            }
        }
        return false;
    }

    bool isPainted = false;
    QEventLoop loop;
};

// The program's own parts, with no welcome window and no update check.
ApplicationServices benchmarkServices()
{
    ApplicationServices services = ApplicationServices::program(Kestrine::RunDiagnostics::shared());
    services.checksForUpdates = false;
    services.showsOnboarding = false;
    return services;
}

// Launches the application with the files and waits for the editor window's first paint; the application
// is handed back so that its closing is not timed.
std::unique_ptr<VelvaneApplication> launchUntilPainted(const QStringList& files)
{
    FirstPaint firstPaint;
    qApp->installEventFilter(&firstPaint);
    auto application = std::make_unique<VelvaneApplication>(benchmarkServices());
    application->launch({.files = files, .urls = {}});
    if (!firstPaint.isPainted)
        firstPaint.loop.exec();
    qApp->removeEventFilter(&firstPaint);
    return application;
}

QString& manuscriptPath()
{
    static QString path;
    return path;
}

QStringList filesFor(bool withManuscript)
{
    return withManuscript ? QStringList {manuscriptPath()} : QStringList {};
}

void launch(benchmark::State& state)
{
    const QStringList files = filesFor(state.range(0) == 1);
    for (auto _ : state) {
        std::unique_ptr<VelvaneApplication> application = launchUntilPainted(files);
        state.PauseTiming();
        application.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(launch)->ArgName("manuscript")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10);

// Points the home and data folders at a temporary folder, so the benchmark leaves nothing behind.
void useHome(const QString& home)
{
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + u"/data"_s));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + u"/config"_s));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(home + u"/cache"_s));
    const QString runtime = home + u"/runtime"_s;
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
}

void writeManuscript(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(ManuscriptGenerator::generate(manuscriptBytes, u"\n"_s).toUtf8());
}

// The program against its floor, one launch each in turn so that both meet the same load, the median of
// each.
struct Comparison {
    std::optional<double> program;
    std::optional<double> floor;
};

std::optional<double> median(std::vector<double> runs)
{
    if (runs.size() < rounds)
        return std::nullopt;
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

Comparison compareStarts(PrivateDisplay& display, const QStringList& arguments)
{
    const QString program = QString::fromUtf8(NORVELIA_PROGRAM);
    const QString floor = QString::fromUtf8(FLOOR_PROGRAM);
    // The first launch of each fills the file and font caches and is not counted.
    display.millisecondsToFirstMap(program, arguments);
    display.millisecondsToFirstMap(floor, arguments);
    std::vector<double> programRuns;
    std::vector<double> floorRuns;
    for (std::size_t round = 0; round < rounds; ++round) {
        if (const std::optional<double> milliseconds = display.millisecondsToFirstMap(program, arguments))
            programRuns.push_back(*milliseconds);
        if (const std::optional<double> milliseconds = display.millisecondsToFirstMap(floor, arguments))
            floorRuns.push_back(*milliseconds);
    }
    return {median(programRuns), median(floorRuns)};
}

void printComparison(const char* what, const Comparison& comparison)
{
    if (!comparison.program || !comparison.floor) {
        std::printf("  %-20s failed\n", what);
        return;
    }
    std::printf("  %-20s %8.1f ms %8.1f ms %7.2fx\n", what, *comparison.program, *comparison.floor,
        *comparison.program / *comparison.floor);
}

}

int main(int argc, char** argv)
{
    QTemporaryDir home;
    useHome(home.path());
    manuscriptPath() = home.filePath(u"剧本.md"_s);
    writeManuscript(manuscriptPath());

    Comparison empty;
    Comparison withManuscript;
    {
        PrivateDisplay display;
        empty = compareStarts(display, {});
        withManuscript = compareStarts(display, {manuscriptPath()});
    }

    qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication application(argc, argv);
    NorveliaProgram::prepare(application, Kestrine::RunDiagnostics::shared());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nWhole process to its first mapped window (Xvfb, median of %zu, turn about):\n", rounds);
    std::printf("  %-20s %11s %11s %8s\n", "", "program", "floor", "ratio");
    printComparison("empty", empty);
    printComparison("150 KB manuscript", withManuscript);
    return 0;
}
