// Typing and opening in a season's manuscript, measured the same way for the editor window and for bare Qt
// text editors holding the same text.
//
// Key to paint: one Chinese character is typed into a middle line and timed from the key event to the end of
// the paint that shows it (the update and flush of the contestant's window). Then every contestant gets the
// same idle time, the event loop running for a fixed time and on until the window's index is applied, so
// Qt's deferred layout, the window's pause before indexing, the indexing and the restyle all fall between
// keys, for everyone alike. The editor window (its document open, the index applied, the caret in its text),
// a bare QTextEdit and a bare QPlainTextEdit of the window's text view's size, at 1 and 10 MB.
//
// The window's key to paint again with the manuscript's lines broken by "\r\n", at 1 and 10 MB.
//
// Key to paint in a 5 MB file of one line, the caret near its start and in its middle.
//
// Open: from the window's loadDocumentText of the 1 MB manuscript, which styles the script as it loads it,
// to the end of its first paint, against QTextEdit::setPlainText of the same text and its first paint. Both
// are shown and hold the text already.
//
// Each run's time is the mean; the counters give the median key to paint (the machine's hiccups move the
// mean), the main thread's CPU time from the key to the paint and in the idle time after it, and for the
// window's open the time until its index is applied too.

#include "EditorSession.h"
#include "ManuscriptGenerator.h"
#include "PaintClock.h"
#include "TypingSupport.h"

#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/View/ScriptDocumentLayout.h"
#include "Norvelia/View/ScriptTextDocument.h"
#include "Norvelia/View/ScriptTextView.h"

#include <benchmark/benchmark.h>

#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <chrono>
#include <functional>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace TypingSupport;
using namespace std::chrono_literals;

namespace {

constexpr qsizetype megabyte = 1 << 20;
constexpr int typedCharacters = 30;
constexpr int warmUpCharacters = 2;
// Longer than the window's pause before it indexes, so that every key's index is applied before the next key.
constexpr std::chrono::milliseconds idleTime = 250ms;

const QString& manuscript(qsizetype megabytes)
{
    return ManuscriptGenerator::cached(megabytes * megabyte);
}

// 5 MB of one line, as a file without line breaks: a season's lines run together.
const QString& oneLongLine()
{
    static const QString text = [] {
        QString line = manuscript(5);
        line.replace(u'\n', u'　');
        return line;
    }();
    return text;
}

// The size of the window's text view, which the bare editors take so that they show as much.
QSize textViewSize()
{
    static const QSize size = [] {
        EditorWindow& window = EditorSession::openWindow(manuscript(1).left(4000));
        const QSize viewSize = window.textView()->size();
        EditorSession::closeWindow(window);
        return viewSize;
    }();
    return size;
}

double milliseconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Types into the edit, one key per iteration, each timed to its paint and followed by the idle time.
template <typename Edit>
void measureTyping(benchmark::State& state, Edit& edit, const std::function<bool()>& isAtRest)
{
    PaintClockApplication& application = PaintClockApplication::shared();
    const auto typeOnce = [&] {
        application.watchPaint(*edit.viewport());
        const double cpuStart = threadCpuSeconds();
        const qint64 start = application.now();
        typeCharacter(edit);
        const qint64 painted = application.waitForPaint();
        const double cpuPainted = threadCpuSeconds();
        idle(idleTime, isAtRest);
        return std::tuple(painted - start, cpuPainted - cpuStart, threadCpuSeconds() - cpuPainted);
    };
    for (int key = 0; key < warmUpCharacters; ++key)
        typeOnce();

    std::vector<double> keyToPaint;
    double keyCpuSeconds = 0;
    double idleCpuSeconds = 0;
    for (auto _ : state) {
        const auto [nanoseconds, keyCpu, idleCpu] = typeOnce();
        keyToPaint.push_back(milliseconds(nanoseconds));
        keyCpuSeconds += keyCpu;
        idleCpuSeconds += idleCpu;
        state.SetIterationTime(double(nanoseconds) / 1e9);
    }
    const double keys = double(state.iterations());
    state.counters["medianMs"] = median(keyToPaint);
    state.counters["keyCpuMs"] = keyCpuSeconds * 1e3 / keys;
    state.counters["idleCpuMs"] = idleCpuSeconds * 1e3 / keys;
}

template <typename Edit>
void showBareEdit(Edit& edit, const QString& text)
{
    edit.resize(textViewSize());
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    edit.setPlainText(text);
    idle(idleTime);
}

template <typename Edit>
void typeIntoBareEdit(benchmark::State& state)
{
    const QString& text = manuscript(state.range(0));
    Edit edit;
    showBareEdit(edit, text);
    putCaret(edit, middleLineCaret(text));
    idle(idleTime);
    measureTyping(state, edit, {});
}

void typeIntoBareTextEdit(benchmark::State& state)
{
    typeIntoBareEdit<QTextEdit>(state);
}

void typeIntoBarePlainTextEdit(benchmark::State& state)
{
    typeIntoBareEdit<QPlainTextEdit>(state);
}

void typeIntoWindowText(benchmark::State& state, const QString& text)
{
    EditorWindow& window = EditorSession::openWindow(text);
    // A long text is shown a head at a time: typing starts, as in the bare editors, with all of it in place.
    ScriptTextView& view = *window.textView();
    const auto isSettled = [&window, &view] {
        return window.isIndexCurrent() && !view.scriptDocument()->hasPendingText() && !view.hasPendingStyling()
            && !static_cast<ScriptDocumentLayout*>(view.document()->documentLayout())->hasPendingLayout();
    };
    idle(idleTime, isSettled);
    putCaret(view, middleLineCaret(view.toRawText()));
    idle(idleTime, isSettled);
    measureTyping(state, view, [&window] { return window.isIndexCurrent(); });
    EditorSession::closeWindow(window);
}

void typeIntoEditorWindow(benchmark::State& state)
{
    typeIntoWindowText(state, manuscript(state.range(0)));
}

// The same manuscript with Windows line breaks, which the window keeps in the document's text.
void typeIntoEditorWindowCrLf(benchmark::State& state)
{
    QString text = manuscript(state.range(0));
    typeIntoWindowText(state, text.replace(u'\n', u"\r\n"_s));
}

// The caret at `percent` of a line of megabytes: the key lays the line out again through the caret's line,
// the rest of it follows in the idle time.
void typeIntoLongLine(benchmark::State& state)
{
    const QString& text = oneLongLine();
    EditorWindow& window = EditorSession::openWindow(text);
    putCaret(*window.textView(), int(text.size() * state.range(0) / 100));
    idle(idleTime, [&window] { return window.isIndexCurrent(); });
    measureTyping(state, *window.textView(), [&window] { return window.isIndexCurrent(); });
    EditorSession::closeWindow(window);
}

// Times the load to the end of the first paint of the view's viewport; the idle time follows untimed.
void measureOpen(benchmark::State& state, const QWidget& viewport, const std::function<void()>& load,
    const std::function<bool()>& isAtRest)
{
    PaintClockApplication& application = PaintClockApplication::shared();
    double atRestMilliseconds = 0;
    for (auto _ : state) {
        application.watchPaint(viewport);
        const qint64 start = application.now();
        load();
        const qint64 painted = application.waitForPaint();
        state.SetIterationTime(double(painted - start) / 1e9);
        if (isAtRest) {
            while (!isAtRest())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            atRestMilliseconds += milliseconds(application.now() - start);
        }
        idle(idleTime, isAtRest);
    }
    if (isAtRest)
        state.counters["indexedMs"] = atRestMilliseconds / double(state.iterations());
}

void openInBareTextEdit(benchmark::State& state)
{
    const QString& text = manuscript(state.range(0));
    QTextEdit edit;
    showBareEdit(edit, text);
    measureOpen(state, *edit.viewport(), [&] { edit.setPlainText(text); }, {});
}

void openInEditorWindow(benchmark::State& state)
{
    EditorWindow& window = EditorSession::openWindow(manuscript(state.range(0)));
    idle(idleTime);
    measureOpen(state, *window.textView()->viewport(), [&window] { window.loadDocumentText(); },
        [&window] { return window.isIndexCurrent(); });
    EditorSession::closeWindow(window);
}

void typing(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("MB")->Iterations(typedCharacters)->UseManualTime()->Unit(benchmark::kMillisecond);
}

void opening(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("MB")->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// The 10 MB window comes last: while its opening is slow, everything else is reported first.
BENCHMARK(typeIntoEditorWindow)->Apply(typing)->Arg(1);
BENCHMARK(typeIntoBareTextEdit)->Apply(typing)->Arg(1);
BENCHMARK(typeIntoBarePlainTextEdit)->Apply(typing)->Arg(1);
BENCHMARK(openInEditorWindow)->Apply(opening)->Arg(1);
BENCHMARK(openInBareTextEdit)->Apply(opening)->Arg(1);
BENCHMARK(typeIntoBareTextEdit)->Apply(typing)->Arg(10);
BENCHMARK(typeIntoBarePlainTextEdit)->Apply(typing)->Arg(10);
BENCHMARK(typeIntoEditorWindow)->Apply(typing)->Arg(10);
BENCHMARK(typeIntoEditorWindowCrLf)->Apply(typing)->Arg(1)->Arg(10);
BENCHMARK(typeIntoLongLine)->ArgName("percent")->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Arg(1)->Arg(50);

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EditorSession::useTemporaryHome();
    PaintClockApplication application(argc, argv);
    const std::unique_ptr<DocumentController> documents = EditorSession::startDocuments();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
