// Large manuscripts must open at once and stay responsive while their looks follow. Measures, on generated
// manuscripts: opening 1 MB into a bare QTextEdit (setPlainText and the first paint, the floor) against the
// script view (setRawText and its first, styled paint) and against the editor window (loadDocumentText to
// its first paint); a 5 MB file of one line and a 50 MB manuscript opened in the editor window, to the first
// paint and then, while the rest of the text is appended, the index is built and the looks are styled in
// slices, the longest time the main thread was away from its event loop and the time until all is settled,
// against setPlainText of the same text into a bare QTextEdit to its first paint (and for the one line, the
// longest turn in the ten seconds after, while Qt lays the rest out), each of these huge openings in a process
// of its own that is ended after a time limit; and the main thread's time per keystroke at 1 and 10 MB in
// the editor window against the script view alone (the difference is what the window does per key).

#include "ChildRun.h"
#include "EditorSession.h"
#include "ManuscriptGenerator.h"
#include "TimeReporter.h"
#include "TypingSupport.h"

#include "Norvelia/Document/DocumentController.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Editor/SceneNavigator.h"
#include "Norvelia/View/ScriptDocumentLayout.h"
#include "Norvelia/View/ScriptTextView.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QTextEdit>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;
using namespace TypingSupport;

namespace {

constexpr qsizetype megabyte = 1 << 20;
constexpr int typedCharacters = 20;

enum Manuscript : int64_t { season = 0, tenMegabytes = 1, oneLongLine = 2, fiftyMegabytes = 3 };

const QString& manuscript(int64_t kind)
{
    static std::map<int64_t, QString> texts;
    auto found = texts.find(kind);
    if (found != texts.end())
        return found->second;
    QString text;
    switch (kind) {
    case season: text = ManuscriptGenerator::generate(megabyte, u"\n"_s); break;
    case tenMegabytes: text = ManuscriptGenerator::generate(10 * megabyte, u"\n"_s); break;
    case oneLongLine: {
        // 5 MB of UTF-8 in one line: a season's lines run together.
        text = ManuscriptGenerator::generate(5 * megabyte, u"\n"_s);
        text.replace(u'\n', u'　');
        break;
    }
    default: text = ManuscriptGenerator::generate(50 * megabyte, u"\n"_s); break;
    }
    return texts.emplace(kind, text).first->second;
}

// An editor window of the manuscript, shown.
EditorWindow& openWindow(int64_t kind)
{
    return EditorSession::showWindow(manuscript(kind));
}

bool isLaidOut(const EditorWindow& window)
{
    const auto* layout = qobject_cast<const ScriptDocumentLayout*>(window.textView()->document()->documentLayout());
    return !layout || !layout->hasPendingLayout();
}

// Runs the event loop until the whole text is in the document, the index is applied, no styling waits and
// the text is laid out; the longest single turn of the loop, in seconds.
double settle(const EditorWindow& window)
{
    double longest = 0;
    while (!EditorSession::isSettled(window)) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, double(turn.nsecsElapsed()) / 1e9);
        if (!EditorSession::isSettled(window) && !window.textView()->hasPendingStyling() && isLaidOut(window))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return longest;
}

double mainThreadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// A new shown edit of the kind, the text loaded by `load`, up to its first paint; then `afterPaint`, when
// given.
template <typename Edit>
void timeOpening(benchmark::State& state, void (*load)(Edit&, const QString&),
                 const std::function<void()>& afterPaint = {})
{
    const QString& text = manuscript(state.range(0));
    for (auto _ : state) {
        Edit edit;
        edit.resize(900, 700);
        edit.show();
        QElapsedTimer timer;
        timer.start();
        load(edit, text);
        benchmark::DoNotOptimize(edit.viewport()->grab());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (afterPaint)
            afterPaint();
    }
}

// Runs the event loop for `duration` seconds; the longest turn, in seconds.
double longestTurnDuring(double duration)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    double longest = 0;
    QElapsedTimer running;
    running.start();
    while (double(running.nsecsElapsed()) / 1e9 < duration) {
        QElapsedTimer turn;
        turn.start();
        if (dispatcher->processEvents(QEventLoop::AllEvents))
            longest = std::max(longest, double(turn.nsecsElapsed()) / 1e9);
        else
            QThread::msleep(1);
    }
    return longest;
}

// setPlainText to the first paint; then, for the second argument's seconds, the longest turn of the event
// loop while Qt lays the rest out on timers (it tells no one when it is done). At 50 MB its first turn after
// the paint does not end within a quarter of an hour, so that one is not watched.
// A huge manuscript opens in a process of its own that is ended after a time limit, so that an opening that
// does not settle cannot hold up the run; it reports "did not finish in N s".
bool measuresHere(benchmark::State& state, const std::string& runName)
{
    constexpr std::chrono::seconds hugeOpeningLimit {45};
    return state.range(0) < oneLongLine || ChildRun::measuresHere(state, runName, hugeOpeningLimit);
}

void openBareTextEdit(benchmark::State& state)
{
    if (!measuresHere(state, "openBareTextEdit/" + std::to_string(state.range(0)) + "/" + std::to_string(state.range(1))))
        return;
    const double watched = double(state.range(1));
    double longestTurn = 0;
    timeOpening<QTextEdit>(
        state, [](QTextEdit& edit, const QString& text) { edit.setPlainText(text); },
        [&] { longestTurn = std::max(longestTurn, watched > 0 ? longestTurnDuring(watched) : 0); });
    if (watched > 0)
        state.counters["stallMs"] = longestTurn * 1e3;
}

void openScriptView(benchmark::State& state)
{
    timeOpening<EditorSession::ScriptView>(state, [](EditorSession::ScriptView& view, const QString& text) { view.setRawText(text); });
}

// From loadDocumentText to the first paint; then the longest turn of the event loop until the index is
// applied and the looks are all styled, and the time that took.
void openEditorWindow(benchmark::State& state)
{
    if (!measuresHere(state, "openEditorWindow/" + std::to_string(state.range(0))))
        return;
    EditorWindow& window = openWindow(state.range(0));
    settle(window);
    double longestTurn = 0;
    double settling = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        window.loadDocumentText();
        benchmark::DoNotOptimize(window.textView()->viewport()->grab());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        longestTurn = std::max(longestTurn, settle(window));
        settling = std::max(settling, double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["stallMs"] = longestTurn * 1e3;
    state.counters["settledMs"] = settling * 1e3;
    EditorSession::closeWindow(window);
}

void typeIntoScriptView(benchmark::State& state)
{
    const QString& text = manuscript(state.range(0));
    EditorSession::ScriptView view;
    view.resize(900, 700);
    view.show();
    view.setRawText(text);
    view.applyStyledIndex(Kestrine::ScriptIndex(text), false, false, false);
    while (view.hasPendingStyling())
        view.styleNextSlice();
    putCaret(view, middleLineCaret(text));
    for (auto _ : state) {
        const double start = mainThreadSeconds();
        typeCharacter(view);
        state.SetIterationTime(mainThreadSeconds() - start);
    }
}

// The key alone, as the window handles it before the pause that brings the next index.
void typeIntoEditorWindow(benchmark::State& state)
{
    EditorWindow& window = openWindow(state.range(0));
    settle(window);
    putCaret(*window.textView(), middleLineCaret(manuscript(state.range(0))));
    for (auto _ : state) {
        const double start = mainThreadSeconds();
        typeCharacter(*window.textView());
        state.SetIterationTime(mainThreadSeconds() - start);
    }
    EditorSession::closeWindow(window);
}

void showRows(const SceneNavigator& navigator)
{
    while (navigator.hasRowsPending())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The index of the whole text, as the worker builds it off the main thread after a load.
void buildIndex(benchmark::State& state)
{
    const QString& text = manuscript(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(ScriptIndex(text));
}

// The navigator's lists from a new index, up to the list showing them (a long manuscript's are worked out off
// the main thread): after a load, and after a pause in typing.
void updateNavigator(benchmark::State& state)
{
    const QString& text = manuscript(state.range(0));
    const ScriptIndex loaded(text);
    QString typed = text;
    typed.insert(typed.size() / 2, u'甲');
    const ScriptIndex edited = loaded.afterEdit(typed);
    for (auto _ : state) {
        SceneNavigator navigator;
        QElapsedTimer timer;
        timer.start();
        navigator.update(loaded, text, {});
        showRows(navigator);
        const double load = double(timer.nsecsElapsed()) / 1e9;
        timer.restart();
        navigator.update(edited, typed, {});
        showRows(navigator);
        state.SetIterationTime(load + double(timer.nsecsElapsed()) / 1e9);
        state.counters["afterTypingMs"] = double(timer.nsecsElapsed()) / 1e6;
    }
}

BENCHMARK(buildIndex)->Arg(season)->Arg(oneLongLine)->Arg(fiftyMegabytes)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(updateNavigator)->Arg(season)->Arg(oneLongLine)->Arg(fiftyMegabytes)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(openBareTextEdit)->Args({season, 0})->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(openScriptView)->Arg(season)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(openEditorWindow)->Arg(season)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(openBareTextEdit)->Args({oneLongLine, 10})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(openEditorWindow)->Arg(oneLongLine)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(openBareTextEdit)->Args({fiftyMegabytes, 0})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(openEditorWindow)->Arg(fiftyMegabytes)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(typeIntoScriptView)->Arg(season)->Arg(tenMegabytes)->Iterations(typedCharacters)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(typeIntoEditorWindow)->Arg(season)->Arg(tenMegabytes)->Iterations(typedCharacters)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EditorSession::useTemporaryHome();
    QApplication application(argc, argv);
    const std::unique_ptr<DocumentController> documents = EditorSession::startDocuments();
    benchmark::Initialize(&argc, argv);
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double floor = reporter.timeOf("openBareTextEdit/0");
    if (floor > 0) {
        std::printf("\nopen 1 MB to the first paint: setPlainText %.1f ms, script view %.1f ms (%.2fx), editor window "
                    "%.1f ms (%.2fx)\n",
                    floor, reporter.timeOf("openScriptView/0"), reporter.timeOf("openScriptView/0") / floor,
                    reporter.timeOf("openEditorWindow/0"), reporter.timeOf("openEditorWindow/0") / floor);
    }
    struct Opening {
        const char* name;
        const char* bare;
        const char* window;
    };
    for (const Opening& opening : {Opening{"5 MB in one line", "openBareTextEdit/2", "openEditorWindow/2"},
                                   Opening{"50 MB", "openBareTextEdit/3", "openEditorWindow/3"}}) {
        const double bare = reporter.timeOf(opening.bare);
        const double window = reporter.timeOf(opening.window);
        if (bare > 0 && window > 0)
            std::printf("open %s to the first paint: setPlainText %.0f ms, editor window %.0f ms; then the longest "
                        "turn of the event loop: setPlainText %.1f ms (in 10 s; 0: not watched), editor window "
                        "%.1f ms (until all settled, after %.0f ms)\n",
                        opening.name, bare, window, reporter.counterOf(opening.bare, "stallMs"),
                        reporter.counterOf(opening.window, "stallMs"), reporter.counterOf(opening.window, "settledMs"));
    }
    benchmark::Shutdown();
    return 0;
}
