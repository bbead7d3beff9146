// How long the author waits for the editor: from the start of main's work to the first paint of the editor
// window, offscreen and in-process, with a 150 KB manuscript named on the command line and with no file (an
// empty untitled manuscript). The cold figures come from a fresh process each (this program runs itself
// with "--cold=manuscript" or "--cold=untitled"), so fonts, plugins and the library start from nothing, and
// the median of five is printed; the benchmarks then repeat the launch inside one process, where only the
// application and its window are new. Everything is written into a temporary home folder.

#include "ManuscriptGenerator.h"

#include "App/ApplicationDialogs.h"
#include "App/NorveliaProgram.h"
#include "App/VelvaneApplication.h"
#include "Diagnostics/RunDiagnostics.h"
#include "Document/DocumentDialogs.h"
#include "Document/DocumentServices.h"
#include "Editor/EditorWindow.h"
#include "Library/LocalFolderLibrary.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

constexpr qsizetype manuscriptBytes = 150 * 1024;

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

VelvaneApplication::Parts benchmarkParts()
{
    VelvaneApplication::Parts parts;
    parts.prompter = std::make_shared<ApplicationDialogs>();
    parts.documentPrompter = std::make_shared<DocumentDialogs>();
    parts.services = std::make_shared<DocumentServices>();
    parts.diagnostics = &Kestrine::RunDiagnostics::shared();
    parts.library = &LocalFolderLibrary::shared();
    parts.checksForUpdates = false;
    parts.showsOnboarding = false;
    parts.quitHandler = [] {};
    return parts;
}

// Launches the application with the files and waits for the editor window's first paint; the application
// is handed back so that its closing is not timed.
std::unique_ptr<VelvaneApplication> launchUntilPainted(const QStringList& files)
{
    FirstPaint firstPaint;
    qApp->installEventFilter(&firstPaint);
    auto application = std::make_unique<VelvaneApplication>(benchmarkParts());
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
}

void writeManuscript(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(ManuscriptGenerator::generate(manuscriptBytes, u"\n"_s).toUtf8());
}

// One cold launch in this process: everything from the application object on.
int runCold(int argc, char** argv, const QElapsedTimer& clock, const QString& kind)
{
    QApplication application(argc, argv);
    NorveliaProgram::prepare(application);
    const std::unique_ptr<VelvaneApplication> launched = launchUntilPainted(filesFor(kind == "manuscript"_L1));
    std::printf("%.1f\n", clock.nsecsElapsed() / 1e6);
    return 0;
}

std::optional<double> coldStartOnce(const QString& program, const QString& kind)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {u"--cold="_s + kind, manuscriptPath()});
    if (!child.waitForFinished(120000) || child.exitCode() != 0)
        return std::nullopt;
    bool isNumber = false;
    const double milliseconds = child.readAllStandardOutput().trimmed().toDouble(&isNumber);
    return isNumber ? std::optional(milliseconds) : std::nullopt;
}

// The median of a few cold starts, each in a new process.
std::optional<double> coldStartMilliseconds(const QString& program, const QString& kind)
{
    std::vector<double> runs;
    for (int run = 0; run < 5; ++run) {
        const std::optional<double> milliseconds = coldStartOnce(program, kind);
        if (!milliseconds)
            return std::nullopt;
        runs.push_back(*milliseconds);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

}

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    if (argc == 3 && QByteArray(argv[1]).startsWith("--cold=")) {
        manuscriptPath() = QFile::decodeName(argv[2]);
        int childArgc = 1;
        return runCold(childArgc, argv, clock, QString::fromLatin1(argv[1] + 7));
    }

    QTemporaryDir home;
    useHome(home.path());
    manuscriptPath() = home.filePath(u"剧本.md"_s);
    writeManuscript(manuscriptPath());

    const QString program = QFile::decodeName(argv[0]);
    const std::optional<double> coldManuscript = coldStartMilliseconds(program, u"manuscript"_s);
    const std::optional<double> coldUntitled = coldStartMilliseconds(program, u"untitled"_s);

    QApplication application(argc, argv);
    NorveliaProgram::prepare(application);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const auto print = [](const char* what, const std::optional<double>& milliseconds) {
        if (milliseconds)
            std::printf("%s %.1f ms\n", what, *milliseconds);
        else
            std::printf("%s failed\n", what);
    };
    std::printf("\nCold start to the first painted editor window (new process, offscreen, median of 5):\n");
    print("  150 KB manuscript:          ", coldManuscript);
    print("  empty untitled manuscript:  ", coldUntitled);
    return 0;
}
