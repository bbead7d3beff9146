// The longest step of the main thread in the editor window of a season's manuscript of 50 MB. A step is one
// event the event loop hands out (a key, a timer, an idle slice, a worker's result), timed from its start to
// its end: while one runs, the window answers nothing.
//
// After a key: the window holds the whole manuscript, laid out and styled, its index applied. One Chinese
// character is typed into a middle line; then the event loop runs for a while and on until the index of the
// new text is applied, the navigator shows its rows and the idle work is done. The time is the longest step
// from the key to then: the key itself, the pause's index, its restyle and the navigator's rows included.
//
// While loading: the window has just shown the manuscript, its index applied and the navigator's rows shown,
// while part of the text still waits to be appended. A search text whose first match lies far in the waiting
// part is typed into the find bar, or a command that needs that part is given: Ctrl+End, Shift+Ctrl+End,
// Ctrl+A, the menu's "全选", the find bar's "全部替换" (of a text found only in the last tenth) or a jump of
// the navigator to its last row; then the event loop runs until the match is selected or the command's
// result is there. The time is the longest step from the first key or the command to then. Every
// run starts from the same state: a window opened anew and waited on in the same way.
//
// Opening against taking another program's version: the manuscript's file is opened in a new window, or
// another program writes its version over the file of a window that shows it, clean and settled, with the
// caret where opening leaves it (first argument 0) or in a middle line (1). The other version (second
// argument) has a line added near the start and one near the end, so that nearly the whole text lies
// between the differences (0), one line added in the middle (1), or nearly every line changed (2). The time
// is the longest step from the event that opens the file, or from the write, until the window is settled
// with the new text; for the take, the counters also give the longest step of the Ctrl+Z that follows, until
// the author's version is back.
//
// The counters give the key's own step, the median of the keys' longest steps and, for the find and the
// commands, the time until the result was there and how much text still waited when it was asked for.

#include "EditorSession.h"
#include "ManuscriptGenerator.h"
#include "PaintClock.h"
#include "TurnSession.h"
#include "TypingSupport.h"

#include "Norvelia/App/FocusedEditing.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Editor/SceneNavigator.h"
#include "Norvelia/View/ScriptFindBar.h"
#include "Norvelia/View/ScriptTextDocument.h"
#include "Norvelia/View/ScriptTextView.h"

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSaveFile>
#include <QTimer>
#include <QKeyEvent>
#include <QTest>

#include <chrono>
#include <functional>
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

// A command given while the rest of the text waits, and whether its result is there.
struct LoadCommand {
    std::function<void(EditorWindow&)> give;
    std::function<bool(const EditorWindow&)> isDone;
};

qsizetype wholeLength(const EditorWindow& window)
{
    return window.textView()->scriptDocument()->wholeTextLength();
}

bool isCaretAtTheEnd(const EditorWindow& window)
{
    return !window.textView()->scriptDocument()->hasPendingText()
        && window.textView()->textCursor().position() == wholeLength(window);
}

bool isAllSelected(const EditorWindow& window)
{
    const QTextCursor cursor = window.textView()->textCursor();
    return isCaretAtTheEnd(window) && cursor.selectionStart() == 0;
}

// Runs the command in a window opened anew for each iteration; `doneCounter` names the time until its result.
void runCommandWhileLoading(benchmark::State& state, const LoadCommand& command, const char* doneCounter = "doneMs")
{
    LongestStep step;
    double doneMs = 0;
    double waitingShare = 0;
    QString longestName;
    double longestOfAll = 0;
    for (auto _ : state) {
        EditorWindow& window = EditorSession::openWindow(manuscript());
        while (window.navigator()->hasRowsPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const ScriptTextDocument& document = *window.textView()->scriptDocument();
        waitingShare += double(document.wholeTextLength() - document.textLength()) / double(document.wholeTextLength());
        QElapsedTimer clock;
        clock.start();
        step.restart();
        command.give(window);
        while (!command.isDone(window))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        doneMs += double(clock.nsecsElapsed()) / 1e6;
        const double longest = step.milliseconds();
        if (longest > longestOfAll) {
            longestOfAll = longest;
            longestName = step.name();
        }
        state.SetIterationTime(longest / 1e3);
        EditorSession::closeWindow(window);
    }
    state.counters[doneCounter] = doneMs / double(state.iterations());
    state.counters["waitingPercent"] = 100 * waitingShare / double(state.iterations());
    state.counters["maxMs"] = longestOfAll;
    state.SetLabel(longestName.toStdString());
}

void pressKey(EditorWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window.textView(), key, modifiers);
}

void findWhileLoading(benchmark::State& state)
{
    const QString needle = lateSearchText(manuscript());
    runCommandWhileLoading(state,
                           {[&needle](EditorWindow& window) {
                                window.findBar()->showFind();
                                for (const QChar character : needle) {
                                    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
                                    QApplication::sendEvent(window.findBar()->findField(), &press);
                                }
                            },
                            [&needle](const EditorWindow& window) {
                                return window.textView()->textCursor().selectedText() == needle;
                            }},
                           "foundMs");
}

void ctrlEndWhileLoading(benchmark::State& state)
{
    runCommandWhileLoading(state, {[](EditorWindow& window) { pressKey(window, Qt::Key_End, Qt::ControlModifier); },
                                   isCaretAtTheEnd});
}

void shiftCtrlEndWhileLoading(benchmark::State& state)
{
    runCommandWhileLoading(
        state, {[](EditorWindow& window) { pressKey(window, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier); },
                [](const EditorWindow& window) {
                    return isCaretAtTheEnd(window) && window.textView()->textCursor().hasSelection();
                }});
}

void ctrlAWhileLoading(benchmark::State& state)
{
    runCommandWhileLoading(
        state, {[](EditorWindow& window) { pressKey(window, Qt::Key_A, Qt::ControlModifier); }, isAllSelected});
}

void selectAllCommandWhileLoading(benchmark::State& state)
{
    runCommandWhileLoading(
        state, {[](EditorWindow& window) { runEdit(*window.textView(), EditOperation::selectAll); }, isAllSelected});
}

void replaceAllWhileLoading(benchmark::State& state)
{
    const QString needle = lateSearchText(manuscript());
    bool isReplaced = false;
    QMetaObject::Connection edited;
    runCommandWhileLoading(state, {[&](EditorWindow& window) {
                                       isReplaced = false;
                                       edited = QObject::connect(window.textView(), &ScriptTextView::charactersEdited,
                                                                 [&isReplaced] { isReplaced = true; });
                                       window.findBar()->showReplace();
                                       window.findBar()->findField()->setText(needle);
                                       window.findBar()->replaceField()->setText(u"替换"_s);
                                       window.findBar()->replaceAll();
                                   },
                                   [&](const EditorWindow&) { return isReplaced; }});
    QObject::disconnect(edited);
}

void navigatorJumpWhileLoading(benchmark::State& state)
{
    runCommandWhileLoading(state, {[](EditorWindow& window) {
                                       auto* list = window.navigator()->findChild<QAbstractItemView*>();
                                       const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
                                       list->selectionModel()->setCurrentIndex(last, QItemSelectionModel::ClearAndSelect);
                                   },
                                   [](const EditorWindow& window) {
                                       return !window.textView()->isCommandWaiting()
                                           && window.textView()->textCursor().position() > wholeLength(window) * 9 / 10;
                                   }});
}

// How another program's version differs from the text.
enum class OtherVersion { twoLinesFarApart, oneLineInTheMiddle, everyFullStop };

// Another program's version of the text: a line added near its start and one near its end, one in the
// middle, or every full stop written in its full-width Latin form (nearly every line changed).
QString otherVersion(const QString& text, OtherVersion kind)
{
    const QString line = u"另一个程序写进来的一行。\n"_s;
    QString changed = text;
    switch (kind) {
    case OtherVersion::oneLineInTheMiddle:
        return changed.insert(changed.indexOf(u'\n', changed.size() / 2) + 1, line);
    case OtherVersion::everyFullStop:
        return changed.replace(u'。', u'．');
    case OtherVersion::twoLinesFarApart:
        break;
    }
    changed.insert(changed.indexOf(u'\n', changed.size() * 99 / 100) + 1, line);
    changed.insert(changed.indexOf(u'\n', changed.size() / 100) + 1, line);
    return changed;
}

// Writes the text over the file as another program does: a new file renamed over it.
void writeAsAnotherProgram(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        qFatal("The other program's version cannot be written");
}

// Runs the event loop until `isDone` holds; the longest step meanwhile, and the time it took.
struct StepsUntilDone {
    double longestMs = 0;
    double doneMs = 0;
    QString longestName;
};

StepsUntilDone runUntil(LongestStep& step, const std::function<void()>& start, const std::function<bool()>& isDone)
{
    QElapsedTimer clock;
    clock.start();
    step.restart();
    start();
    while (!isDone())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return {step.milliseconds(), double(clock.nsecsElapsed()) / 1e6, step.name()};
}

void openFile(benchmark::State& state)
{
    LongestStep step;
    double doneMs = 0;
    QString longestName;
    for (auto _ : state) {
        const QString path = EditorSession::writeManuscript(manuscript());
        EditorWindow* window = nullptr;
        const StepsUntilDone opened = runUntil(
            step,
            [&] {
                QTimer::singleShot(0, [&] {
                    window = &EditorSession::showFileWindow(path);
                    window->activateWindow();
                    window->textView()->setFocus();
                });
            },
            [&] { return window && isSettled(*window); });
        doneMs += opened.doneMs;
        longestName = opened.longestName;
        state.SetIterationTime(opened.longestMs / 1e3);
        EditorSession::closeWindow(*window);
    }
    state.counters["settledMs"] = doneMs / double(state.iterations());
    state.SetLabel(longestName.toStdString());
}

void takeChangedFile(benchmark::State& state)
{
    LongestStep step;
    const QString changed = otherVersion(manuscript(), OtherVersion(state.range(1)));
    double doneMs = 0;
    double undoStepMs = 0;
    double undoDoneMs = 0;
    QString longestName;
    for (auto _ : state) {
        EditorWindow& window = EditorSession::openWindow(manuscript());
        ScriptTextView& view = *window.textView();
        const auto settled = [&window] { return isSettled(window); };
        idle(idleTime, settled);
        if (state.range(0) == 1) {
            putCaret(view, middleLineCaret(manuscript()));
            idle(idleTime, settled);
        }
        ManuscriptDocument& document = *window.manuscript();
        bool isTaken = false;
        const QMetaObject::Connection taken
            = QObject::connect(&document, &ManuscriptDocument::fileTextTaken, [&isTaken] { isTaken = true; });
        const StepsUntilDone take = runUntil(
            step, [&] { writeAsAnotherProgram(document.filePath(), changed); },
            [&] { return isTaken && isSettled(window); });
        QObject::disconnect(taken);
        if (view.toRawText() != changed)
            qFatal("The window did not take the other program's version");
        doneMs += take.doneMs;
        longestName = take.longestName;
        state.SetIterationTime(take.longestMs / 1e3);

        const StepsUntilDone undo = runUntil(
            step, [&] { QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier); },
            [&] { return isSettled(window) && document.buffer().snapshot().file.text() == manuscript(); });
        undoStepMs += undo.longestMs;
        undoDoneMs += undo.doneMs;
        EditorSession::closeWindow(window);
    }
    const double iterations = double(state.iterations());
    state.counters["settledMs"] = doneMs / iterations;
    state.counters["undoStepMs"] = undoStepMs / iterations;
    state.counters["undoSettledMs"] = undoDoneMs / iterations;
    state.SetLabel(longestName.toStdString());
}

BENCHMARK(typeAfterLoading)->Iterations(typedCharacters)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(findWhileLoading)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ctrlEndWhileLoading)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(shiftCtrlEndWhileLoading)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ctrlAWhileLoading)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(selectAllCommandWhileLoading)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(replaceAllWhileLoading)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(navigatorJumpWhileLoading)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(openFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(takeChangedFile)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
