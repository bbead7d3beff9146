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
#include "TypingSupport.h"

#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Editor/SceneNavigator.h"
#include "Norvelia/View/ScriptDocumentLayout.h"
#include "Norvelia/View/ScriptFindBar.h"
#include "Norvelia/View/ScriptTextDocument.h"
#include "Norvelia/View/ScriptTextView.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QKeyEvent>

#include <algorithm>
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

// Times every outermost event: the events sent while one is handled belong to its step.
class StepClockApplication final : public QApplication {
public:
    StepClockApplication(int& argc, char** argv)
        : QApplication(argc, argv)
    {
        clock.start();
    }

    static StepClockApplication& shared() { return *static_cast<StepClockApplication*>(instance()); }

    // Forgets the steps so far.
    void startWatching()
    {
        longest = 0;
        longestStep.clear();
    }
    double longestStepMs() const { return double(longest) / 1e6; }
    // The receiver's class and the event's type of the longest step.
    const QString& longestStepName() const { return longestStep; }

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (depth > 0)
            return QApplication::notify(receiver, event);
        // Read first: the receiver may be gone after its event.
        const char* className = receiver->metaObject()->className();
        const int type = int(event->type());
        const qint64 start = clock.nsecsElapsed();
        ++depth;
        const bool result = QApplication::notify(receiver, event);
        --depth;
        const qint64 length = clock.nsecsElapsed() - start;
        if (length > longest) {
            longest = length;
            longestStep = QString::fromLatin1(className) + u'/' + QString::number(type);
        }
        return result;
    }

private:
    QElapsedTimer clock;
    int depth = 0;
    qint64 longest = 0;
    QString longestStep;
};

const QString& manuscript()
{
    return ManuscriptGenerator::cached(manuscriptMegabytes * megabyte);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

bool isSettled(const EditorWindow& window)
{
    const ScriptTextView& view = *window.textView();
    return window.isIndexCurrent() && !window.navigator()->hasRowsPending()
        && !view.scriptDocument()->hasPendingText() && !view.hasPendingStyling()
        && !static_cast<ScriptDocumentLayout*>(view.document()->documentLayout())->hasPendingLayout();
}

void typeAfterLoading(benchmark::State& state)
{
    StepClockApplication& application = StepClockApplication::shared();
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
        application.startWatching();
        typeCharacter(view);
        keySteps += application.longestStepMs();
        idle(idleTime, settled);
        const double longest = application.longestStepMs();
        if (longest > longestOfAll) {
            longestOfAll = longest;
            longestName = application.longestStepName();
        }
        longestSteps.push_back(longest);
        state.SetIterationTime(longest / 1e3);
    }
    state.counters["keyStepMs"] = keySteps / double(state.iterations());
    state.counters["medianMs"] = median(longestSteps);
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
    StepClockApplication& application = StepClockApplication::shared();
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
        application.startWatching();
        window.findBar()->showFind();
        for (const QChar character : needle) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QApplication::sendEvent(window.findBar()->findField(), &press);
        }
        while (view.textCursor().selectedText() != needle)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        foundMs += double(clock.nsecsElapsed()) / 1e6;
        const double longest = application.longestStepMs();
        if (longest > longestOfAll) {
            longestOfAll = longest;
            longestName = application.longestStepName();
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
    StepClockApplication application(argc, argv);
    const std::unique_ptr<DocumentController> documents = EditorSession::startDocuments();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
