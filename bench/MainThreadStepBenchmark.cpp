// The longest step of the main thread in the editor window of a season's manuscript of 50 MB. A step is one
// event the event loop hands out (a key, a timer, an idle slice, a worker's result), timed from its start to
// its end: while one runs, the window answers nothing.
//
// After a key: the window holds the whole manuscript, laid out and styled, its index applied. One Chinese
// character is typed into a middle line; then the event loop runs for a while and on until the index of the
// new text is applied, the navigator shows its rows and the idle work is done. The time is the longest step
// from the key to then: the key itself, the pause's index, its restyle and the navigator's rows included.
//
// Find while loading: the window has just shown the manuscript, most of which still waits to be appended. A
// search text whose first match lies far in the waiting part is typed into the find bar; then the event loop
// runs until that match is selected. The time is the longest step from the first key of the search to then.
//
// The counters give the key's own step, the median of the keys' longest steps and, for the find, the time
// until the match was selected and how much text still waited when the search began.

#include "EditorSession.h"
#include "ManuscriptGenerator.h"
#include "PaintClock.h"
#include "TurnSession.h"
#include "TypingSupport.h"

#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Editor/SceneNavigator.h"
#include "Norvelia/View/ScriptFindBar.h"
#include "Norvelia/View/ScriptTextDocument.h"
#include "Norvelia/View/ScriptTextView.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QKeyEvent>

#include <chrono>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace TypingSupport;
using namespace std::chrono_literals;

namespace {

constexpr qsizetype megabyte = 1 << 20;
constexpr qsizetype manuscriptMegabytes = 50;
constexpr int typedCharacters = 10;
// Longer than the window's pause before it indexes.
constexpr std::chrono::milliseconds idleTime = 400ms;

// The longest step of the main thread while it lives, with the receiver's class and the event's type.
class LongestStep {
public:
    LongestStep()
    {
        PaintClockApplication::shared().watchEvents(
            [this](qint64 start, qint64 end, const char* receiverClass, QEvent::Type type) {
                if (end - start <= longest)
                    return;
                longest = end - start;
                longestName = QString::fromLatin1(receiverClass) + u'/' + QString::number(int(type));
            });
    }
    ~LongestStep() { PaintClockApplication::shared().watchEvents({}); }
    LongestStep(const LongestStep&) = delete;
    LongestStep& operator=(const LongestStep&) = delete;

    // Forgets the steps so far.
    void restart()
    {
        longest = 0;
        longestName.clear();
    }
    double milliseconds() const { return double(longest) / 1e6; }
    const QString& name() const { return longestName; }

private:
    qint64 longest = 0;
    QString longestName;
};

const QString& manuscript()
{
    return ManuscriptGenerator::cached(manuscriptMegabytes * megabyte);
}

// Settled as the other benchmarks see it, and the navigator shows its rows.
bool isSettled(const EditorWindow& window)
{
    return EditorSession::isSettled(window) && !window.navigator()->hasRowsPending();
}

void typeAfterLoading(benchmark::State& state)
{
    LongestStep step;
    EditorWindow& window = EditorSession::openWindow(manuscript());
    ScriptTextView& view = *window.textView();
    const auto settled = [&window] { return isSettled(window); };
    idle(idleTime, settled);
    putCaret(view, middleLineCaret(view.toRawText()));
    idle(idleTime, settled);

    std::vector<double> longestSteps;
    double keySteps = 0;
    QString longestName;
    double longestOfAll = 0;
    for (auto _ : state) {
        step.restart();
        typeCharacter(view);
        keySteps += step.milliseconds();
        idle(idleTime, settled);
        const double longest = step.milliseconds();
        if (longest > longestOfAll) {
            longestOfAll = longest;
            longestName = step.name();
        }
        longestSteps.push_back(longest);
        state.SetIterationTime(longest / 1e3);
    }
    state.counters["keyStepMs"] = keySteps / double(state.iterations());
    state.counters["medianMs"] = TurnSession::median(longestSteps);
    state.counters["maxMs"] = longestOfAll;
    state.SetLabel(longestName.toStdString());
    EditorSession::closeWindow(window);
}

// A search text whose first match lies in the last tenth of the text.
QString lateSearchText(const QString& text)
{
    for (qsizetype at = text.size() * 95 / 100; at < text.size() - 8; at += 97) {
        const QString candidate = text.mid(at, 6);
        if (!candidate.contains(u'\n') && text.indexOf(candidate, 0, Qt::CaseInsensitive) > text.size() * 9 / 10)
            return candidate;
    }
    qFatal("No late search text in the manuscript");
}

void findWhileLoading(benchmark::State& state)
{
    LongestStep step;
    const QString needle = lateSearchText(manuscript());
    double foundMs = 0;
    double waitingShare = 0;
    QString longestName;
    double longestOfAll = 0;
    for (auto _ : state) {
        EditorWindow& window = EditorSession::openWindow(manuscript());
        ScriptTextView& view = *window.textView();
        const ScriptTextDocument& document = *view.scriptDocument();
        waitingShare += double(document.wholeTextLength() - document.textLength()) / double(document.wholeTextLength());
        QElapsedTimer clock;
        clock.start();
        step.restart();
        window.findBar()->showFind();
        for (const QChar character : needle) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QApplication::sendEvent(window.findBar()->findField(), &press);
        }
        while (view.textCursor().selectedText() != needle)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        foundMs += double(clock.nsecsElapsed()) / 1e6;
        const double longest = step.milliseconds();
        if (longest > longestOfAll) {
            longestOfAll = longest;
            longestName = step.name();
        }
        state.SetIterationTime(longest / 1e3);
        EditorSession::closeWindow(window);
    }
    state.counters["foundMs"] = foundMs / double(state.iterations());
    state.counters["waitingPercent"] = 100 * waitingShare / double(state.iterations());
    state.counters["maxMs"] = longestOfAll;
    state.SetLabel(longestName.toStdString());
}

BENCHMARK(typeAfterLoading)->Iterations(typedCharacters)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(findWhileLoading)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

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
