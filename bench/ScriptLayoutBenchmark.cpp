// The script view's own layout against Qt's. Three contestants on the same generated manuscripts: a bare
// QTextEdit (setPlainText, Qt's layout: the floor), the script view with Qt's QTextDocumentLayout (as it was)
// and the script view with ScriptDocumentLayout. Measured:
// - open: load, put the caret at the top (the window selects there) and paint, for 1 MB; then the longest
//   single turn of the event loop while the rest is laid out (counter stallMs);
// - keystroke: one typed character up to its paint (posted events sent, no timers run), at 1 MB and 10 MB;
//   between keys, untimed and the same for everyone, the view restyles from a fresh index and every
//   contestant's pending idle work runs;
// - huge: the same for a 5 MB manuscript that is one line, and for a 50 MB one, each contestant in a process of
//   its own that is ended after a time limit (a bare QTextEdit does not lay 50 MB out within a quarter of an
//   hour): such a run reports "did not finish in N s";
// - memory: the growth of the resident set from before the view is made to the text open, laid out and
//   painted (counter rssMB), each contestant in a process of its own, free of the other runs' heap.

#include "ChildRun.h"
#include "EditorSession.h"
#include "ManuscriptGenerator.h"
#include "TypingSupport.h"

#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Norvelia/View/ScriptDocumentLayout.h"
#include "Norvelia/View/ScriptTextView.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextEdit>

#include <chrono>
#include <map>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;
using namespace TypingSupport;

namespace {

constexpr qsizetype megabyte = 1 << 20;
constexpr int viewWidth = 900;
constexpr int viewHeight = 700;
constexpr std::chrono::seconds hugeOpeningLimit {30};

enum Contestant { bareTextEdit, viewWithQtLayout, viewWithScriptLayout };

const QString& manuscript(qsizetype bytes)
{
    return ManuscriptGenerator::cached(bytes);
}

// A manuscript of `bytes` with every line break taken out: one line of action.
const QString& oneLine(qsizetype bytes)
{
    static std::map<qsizetype, QString> texts;
    auto found = texts.find(bytes);
    if (found == texts.end()) {
        QString text = manuscript(bytes);
        text.replace(u'\n', u' ');
        found = texts.emplace(bytes, u"+ "_s + text).first;
    }
    return found->second;
}

// A contestant's view, and the document it was given.
struct Page {
    std::unique_ptr<ScriptTextDocument> document;
    std::unique_ptr<QTextEdit> edit;
};

Page makePage(Contestant contestant)
{
    Page page;
    if (contestant == bareTextEdit) {
        page.edit = std::make_unique<QTextEdit>();
    } else if (contestant == viewWithQtLayout) {
        page.document = std::make_unique<ScriptTextDocument>(EditorSession::idleTurns());
        // Without a layout of its own, the document makes Qt's default one when first asked.
        page.document->setDocumentLayout(nullptr);
        page.edit = std::make_unique<ScriptTextView>(page.document.get());
    } else {
        page.edit = std::make_unique<EditorSession::ScriptView>();
    }
    page.edit->resize(viewWidth, viewHeight);
    page.edit->show();
    return page;
}

void load(QTextEdit& edit, const QString& text)
{
    if (auto* view = qobject_cast<ScriptTextView*>(&edit))
        view->setRawText(text);
    else
        edit.setPlainText(text);
}

// Loads, puts the caret at the top as the window does, and paints.
void open(QTextEdit& edit, const QString& text)
{
    load(edit, text);
    putCaret(edit, 0);
    benchmark::DoNotOptimize(edit.viewport()->grab());
}

// Runs what waits for an idle main thread until nothing does; the longest turn of the event loop, in ms.
double runIdleWork(QTextEdit& edit)
{
    double longest = 0;
    auto* scriptLayout = qobject_cast<ScriptDocumentLayout*>(edit.document()->documentLayout());
    for (int turn = 0; turn < 3 || (scriptLayout && scriptLayout->hasPendingLayout()); ++turn) {
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::processEvents();
        longest = std::max(longest, clock.nsecsElapsed() / 1e6);
    }
    // Qt's layout finishes what it left for its timers when asked for the size.
    benchmark::DoNotOptimize(edit.document()->documentLayout()->documentSize());
    return longest;
}

double residentMegabytes()
{
    QFile status(u"/proc/self/statm"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = status.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096 / 1e6 : 0;
}

void keystroke(benchmark::State& state)
{
    const QString& text = manuscript(state.range(1) * megabyte);
    Page page = makePage(Contestant(state.range(0)));
    open(*page.edit, text);
    runIdleWork(*page.edit);
    putCaret(*page.edit, middleLineCaret(text));
    auto* view = qobject_cast<ScriptTextView*>(page.edit.get());
    for (auto _ : state) {
        typeCharacter(*page.edit);
        QCoreApplication::sendPostedEvents();
        state.PauseTiming();
        if (view)
            view->applyStyledIndex(ScriptIndex(view->toRawText()), false, false, false);
        runIdleWork(*page.edit);
        state.ResumeTiming();
    }
}

void measureOpen(benchmark::State& state, const QString& text)
{
    double stall = 0;
    for (auto _ : state) {
        Page page = makePage(Contestant(state.range(0)));
        QElapsedTimer clock;
        clock.start();
        open(*page.edit, text);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        stall = runIdleWork(*page.edit);
    }
    state.counters["stallMs"] = stall;
}

void openManuscript(benchmark::State& state)
{
    measureOpen(state, manuscript(megabyte));
}

std::string contestantRun(const char* family, const benchmark::State& state)
{
    return std::string(family) + "/contestant:" + std::to_string(state.range(0)) + "/MB:" + std::to_string(state.range(1));
}

void openOneLine(benchmark::State& state)
{
    if (ChildRun::measuresHere(state, contestantRun("openOneLine", state), hugeOpeningLimit))
        measureOpen(state, oneLine(5 * megabyte));
}

void openFiftyMegabytes(benchmark::State& state)
{
    if (ChildRun::measuresHere(state, contestantRun("openFiftyMegabytes", state), hugeOpeningLimit))
        measureOpen(state, manuscript(50 * megabyte));
}

void memory(benchmark::State& state)
{
    if (!ChildRun::measuresHere(state, contestantRun("memory", state), hugeOpeningLimit))
        return;
    const QString& text = manuscript(megabyte);
    for (auto _ : state) {
        const double before = residentMegabytes();
        QElapsedTimer clock;
        clock.start();
        Page page = makePage(Contestant(state.range(0)));
        open(*page.edit, text);
        runIdleWork(*page.edit);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        state.counters["rssMB"] = residentMegabytes() - before;
    }
}

void contestants(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"contestant", "MB"});
    for (int contestant : {bareTextEdit, viewWithQtLayout, viewWithScriptLayout})
        benchmark->Args({contestant, 1});
}

BENCHMARK(openManuscript)->Apply(contestants)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(keystroke)
    ->ArgNames({"contestant", "MB"})
    ->ArgsProduct({{bareTextEdit, viewWithQtLayout, viewWithScriptLayout}, {1, 10}})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(10);
BENCHMARK(openOneLine)->Apply(contestants)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(openFiftyMegabytes)->Apply(contestants)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
BENCHMARK(memory)->Apply(contestants)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EditorSession::useTemporaryHome();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
