// Typing must never wait, even in a season's manuscript. On the same generated manuscripts (1 MB and
// 150 KB of UTF-8), types one character into a middle line of a bare QTextEdit and of a fully styled
// ScriptTextView, which then restyles the changed span from the next index as the editor window does (the
// index itself is built off the main thread there, so it is not timed); and loads the 1 MB manuscript into
// each: setPlainText against the view's load, which styles the script as it inserts it, followed by the
// index the window hands over next; both up to the first paint and up to the whole text laid out. Prints the
// per-keystroke times, the load times and their ratios.

#include "EditorSession.h"
#include "ManuscriptGenerator.h"
#include "TimeReporter.h"
#include "TypingSupport.h"

#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Norvelia/View/ScriptTextView.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QTextEdit>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;
using namespace TypingSupport;

namespace {

constexpr qsizetype seasonBytes = 1 << 20;
constexpr qsizetype episodeBytes = 150 * 1024;
constexpr int viewWidth = 900;
constexpr int viewHeight = 700;

const QString& manuscript(qsizetype bytes)
{
    return ManuscriptGenerator::cached(bytes);
}

void layOutEverything(QTextEdit& edit)
{
    benchmark::DoNotOptimize(edit.document()->documentLayout()->documentSize());
}

// Shows the view with the text loaded and laid out, the caret in a middle line.
void prepareForTyping(QTextEdit& edit, const QString& text, const std::function<void()>& load)
{
    edit.resize(viewWidth, viewHeight);
    edit.show();
    load();
    layOutEverything(edit);
    putCaret(edit, middleLineCaret(text));
}

void typeIntoBareTextEdit(benchmark::State& state)
{
    const QString& text = manuscript(state.range(0));
    QTextEdit edit;
    prepareForTyping(edit, text, [&] { edit.setPlainText(text); });
    for (auto _ : state)
        typeCharacter(edit);
}

void typeIntoStyledView(benchmark::State& state)
{
    const QString& text = manuscript(state.range(0));
    EditorSession::ScriptView view;
    prepareForTyping(view, text, [&] { view.setRawText(text); });
    for (auto _ : state) {
        typeCharacter(view);
        state.PauseTiming();
        const ScriptIndex index(view.toRawText());
        state.ResumeTiming();
        view.applyStyledIndex(index, false, false, false);
    }
}

// Loads the 1 MB manuscript into a new view per run; `isUntilLaidOut` waits for the whole text's layout,
// otherwise for the first paint.
template <typename View, typename Load>
void measureLoad(benchmark::State& state, Load load)
{
    const bool isUntilLaidOut = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<View>();
        view->resize(viewWidth, viewHeight);
        view->show();
        state.ResumeTiming();
        load(*view);
        if (isUntilLaidOut)
            layOutEverything(*view);
        else
            benchmark::DoNotOptimize(view->viewport()->grab());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
}

void loadBareTextEdit(benchmark::State& state)
{
    measureLoad<QTextEdit>(state, [](QTextEdit& edit) { edit.setPlainText(manuscript(seasonBytes)); });
}

// The view styles a script as it loads it; the editor window then hands it the index of the loaded text,
// which finds nothing left to restyle.
void loadStyledView(benchmark::State& state)
{
    static const ScriptIndex index(manuscript(seasonBytes));
    measureLoad<EditorSession::ScriptView>(state, [](ScriptTextView& view) {
        view.setRawText(manuscript(seasonBytes));
        view.applyStyledIndex(index, false, false, false);
    });
}

// The runs last as long on a loaded machine as on an idle one: the minimum time is taken on the wall clock.
BENCHMARK(typeIntoBareTextEdit)
    ->ArgName("bytes")->Arg(seasonBytes)->Arg(episodeBytes)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(typeIntoStyledView)
    ->ArgName("bytes")->Arg(seasonBytes)->Arg(episodeBytes)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(loadBareTextEdit)->ArgName("laidOut")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(8);
BENCHMARK(loadStyledView)->ArgName("laidOut")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(8);

// Sets the times of a bare QTextEdit and of the script view side by side.
class ComparisonReporter : public TimeReporter {
public:
    void printComparison(const char* what, const std::string& bare, const std::string& styled) const
    {
        const double bareTime = timeOf(bare);
        const double styledTime = timeOf(styled);
        std::printf("%-34s bare QTextEdit %9.1f us   ScriptTextView %9.1f us   ratio %.2f\n", what, bareTime,
                    styledTime, bareTime > 0 ? styledTime / bareTime : 0.0);
    }
};

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    ComparisonReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nManuscripts: %.2f MB and %.2f MB of UTF-8\n", manuscript(seasonBytes).toUtf8().size() / 1e6,
                manuscript(episodeBytes).toUtf8().size() / 1e6);
    for (qsizetype bytes : {seasonBytes, episodeBytes}) {
        const std::string size = std::to_string(bytes);
        const std::string what = "keystroke, " + std::string(bytes == seasonBytes ? "1 MB" : "150 KB") + ":";
        reporter.printComparison(what.c_str(), "typeIntoBareTextEdit/bytes:" + size,
                                 "typeIntoStyledView/bytes:" + size);
    }
    reporter.printComparison("load 1 MB, to first paint:", "loadBareTextEdit/laidOut:0", "loadStyledView/laidOut:0");
    reporter.printComparison("load 1 MB, whole text laid out:", "loadBareTextEdit/laidOut:1",
                             "loadStyledView/laidOut:1");
    benchmark::Shutdown();
    return 0;
}
