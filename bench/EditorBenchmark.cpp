// The editor window must keep up with typing in a season's manuscript. On the same generated 1 MB
// manuscript, types 50 characters one by one into a middle line of an editor window, whose pipeline hands
// each edit to the document, indexes the text again on its worker after the pause and restyles the changed
// lines, and into a bare QTextEdit. Each keystroke is timed on the main thread's own clock (its CPU time),
// from the key to the applied index, so the background indexing and the waiting are left out and the
// restyle is in. Prints both times per keystroke and their ratio, and the time from loadDocumentText of the
// manuscript to the first styled, indexed and painted view.

#include "ManuscriptGenerator.h"
#include "TimeReporter.h"
#include "TypingSupport.h"

#include "Document/DocumentController.h"
#include "Document/DocumentPrompter.h"
#include "Document/ManuscriptDocument.h"
#include "Editor/EditorPrompter.h"
#include "Editor/EditorWindow.h"
#include "View/ScriptTextView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cstdio>
#include <ctime>
#include <memory>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;
using namespace TypingSupport;

namespace {

constexpr qsizetype seasonBytes = 1 << 20;
constexpr int typedCharacters = 50;

const QString& manuscript()
{
    static const QString text = ManuscriptGenerator::generate(seasonBytes, u"\n"_s);
    return text;
}

// The folder of the benchmark's manuscript and of everything the program would keep in the home folder.
QTemporaryDir& workFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// Nobody answers: the benchmark neither saves nor closes with changes.
class SilentDocumentPrompter final : public DocumentPrompter {
public:
    std::optional<QString> chooseSaveLocation(ManuscriptDocument&) override { return std::nullopt; }
    ReviewChoice reviewUnsavedChanges(ManuscriptDocument&) override { return ReviewChoice::dontSave; }
    void presentSaveError(ManuscriptDocument&, const Error&) override { }
    OutsideChangeChoice resolveOutsideChange(ManuscriptDocument&) override { return OutsideChangeChoice::decideLater; }
    void presentReloadError(ManuscriptDocument&, const Error&) override { }
};

class SilentEditorPrompter final : public EditorPrompter {
public:
    std::optional<QString> chooseExportPath(QWidget&, const SaveRequest&) override { return std::nullopt; }
    void presentError(QWidget&, const Error&) override { }
};

// An editor window of the 1 MB manuscript, shown, its text indexed.
EditorWindow& openWindow()
{
    const QString path = workFolder().filePath(u"季.md"_s);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(manuscript().toUtf8()) < 0)
        qFatal("The benchmark's manuscript cannot be written");
    file.close();
    ManuscriptDocument& document = DocumentController::shared().openDocument(path, false);
    auto* window = new EditorWindow(document, nullptr, std::make_shared<SilentEditorPrompter>());
    document.addWindow(*window);
    window->resize(1160, 720);
    window->show();
    return *window;
}

void waitForIndex(const EditorWindow& window)
{
    while (!window.isIndexCurrent())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

double mainThreadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void typeIntoBareTextEdit(benchmark::State& state)
{
    QTextEdit edit;
    edit.resize(700, 640);
    edit.show();
    edit.setPlainText(manuscript());
    putCaret(edit, middleLineCaret(manuscript()));
    for (auto _ : state) {
        const double start = mainThreadSeconds();
        typeCharacter(edit);
        // Paints what the key changed, as the window does while it waits for the index.
        QCoreApplication::processEvents();
        state.SetIterationTime(mainThreadSeconds() - start);
    }
}

// Every keystroke waits for its index, as after a pause in typing, so each one pays for a restyle.
void typeIntoEditorWindow(benchmark::State& state)
{
    EditorWindow& window = openWindow();
    waitForIndex(window);
    putCaret(*window.textView(), middleLineCaret(manuscript()));
    double keySeconds = 0;
    for (auto _ : state) {
        const double start = mainThreadSeconds();
        typeCharacter(*window.textView());
        const double typed = mainThreadSeconds();
        waitForIndex(window);
        keySeconds += typed - start;
        state.SetIterationTime(mainThreadSeconds() - start);
    }
    // The share of the key itself (view, document, scheduling); the rest is applying the index.
    state.counters["keyUs"] = benchmark::Counter(keySeconds * 1e6 / double(state.iterations()));
    window.manuscript()->close();
}

// From loadDocumentText to the first paint of the styled text with its index applied, in wall time: the
// pause before the index of a long text and the indexing on the worker count here.
void loadIntoEditorWindow(benchmark::State& state)
{
    EditorWindow& window = openWindow();
    waitForIndex(window);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        window.loadDocumentText();
        waitForIndex(window);
        benchmark::DoNotOptimize(window.textView()->viewport()->grab());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    window.manuscript()->close();
}

BENCHMARK(typeIntoBareTextEdit)->Iterations(typedCharacters)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(typeIntoEditorWindow)->Iterations(typedCharacters)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(loadIntoEditorWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Recovery copies and settings go to the benchmark's own folder, never the user's.
    for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(variable, QFile::encodeName(workFolder().path()));
    QApplication application(argc, argv);
    const DocumentController documents(std::make_shared<SilentDocumentPrompter>());
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double bare = reporter.timeOf("typeIntoBareTextEdit");
    const double window = reporter.timeOf("typeIntoEditorWindow");
    std::printf("\nManuscript: %.2f MB of UTF-8, %d characters typed into a middle line\n",
        manuscript().toUtf8().size() / 1e6, typedCharacters);
    std::printf("main thread per keystroke: bare QTextEdit %8.1f us   editor window %8.1f us   ratio %.2f\n", bare,
        window, bare > 0 ? window / bare : 0.0);
    std::printf("loadDocumentText to the first styled, indexed view: %.1f ms\n",
        reporter.timeOf("loadIntoEditorWindow"));
    benchmark::Shutdown();
    return 0;
}
