// Typing and opening in a long series' manuscript, measured the same way for the editor window and for bare
// Qt text editors holding the same text, the contestants of each comparison taking turns in one session so
// that both meet the same load.
//
// Key to paint: one Chinese character is typed into a middle line and timed from the key event to the end of
// the paint that shows it (the update and flush of the contestant's window). Then every contestant gets the
// same idle time, the event loop running for a fixed time and on until the window has settled, so Qt's
// deferred layout, the window's pause before indexing, the indexing and the restyle all fall between keys,
// for everyone alike. The editor window (its document open, the index applied, the caret in its text),
// a bare QTextEdit and a bare QPlainTextEdit of the window's text view's size, at 1 and 10 MB: all six are
// open at once, their whole text loaded and laid out, and take turns key by key; before its key, a
// contestant's window is made the active one and settles, untimed.
//
// The window's key to paint again with the manuscript's lines broken by "\r\n", at 1 and 10 MB in turns, and
// in one window of a 5 MB file of one line, the caret by turns near its start and in its middle.
//
// Open: from the window's loadDocumentText of the 1 MB manuscript, which styles the script as it loads it,
// to the end of its first paint, against QTextEdit::setPlainText of the same text and its first paint, in
// turns. Both are shown and hold the text already.
//
// Each run's time is the median; the counters give the main thread's CPU time from the key to the paint and
// in the idle time after it, and for the window's open the time until its index is applied too.

#include "EditorDesk.h"
#include "EditorSession.h"
#include "ManuscriptGenerator.h"
#include "PaintClock.h"
#include "TurnSession.h"
#include "TypingSupport.h"

#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/View/ScriptTextView.h"

#include <benchmark/benchmark.h>

#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace TypingSupport;
using namespace std::chrono_literals;

namespace {

constexpr qsizetype megabyte = 1 << 20;
constexpr int typedCharacters = 20;
// A key in a line of megabytes takes seconds.
constexpr int longLineCharacters = 3;
constexpr int warmUpCharacters = 2;
constexpr int openings = 5;
// Longer than the window's pause before it indexes; the idle time runs on until the key's index is applied.
constexpr std::chrono::milliseconds idleTime = 150ms;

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

double milliseconds(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

// A contestant as the session sees it: the editor that takes the keys, the viewport whose paint shows them
// and what the idle time after a key waits for.
struct Typist {
    QWidget* edit = nullptr;
    const QWidget* viewport = nullptr;
    std::function<bool()> isAtRest;
};

// One key timed to its paint, followed by the idle time.
TurnSample typeOnce(const Typist& typist)
{
    PaintClockApplication& application = PaintClockApplication::shared();
    EditorDesk::makeActive(*typist.edit, typist.isAtRest);
    application.watchPaint(*typist.viewport);
    const double cpuStart = threadCpuSeconds();
    const qint64 start = application.now();
    typeCharacter(*typist.edit);
    const qint64 painted = application.waitForPaint();
    const double cpuPainted = threadCpuSeconds();
    idle(idleTime, typist.isAtRest);
    return {milliseconds(painted - start),
        {{"keyCpuMs", (cpuPainted - cpuStart) * 1e3}, {"idleCpuMs", (threadCpuSeconds() - cpuPainted) * 1e3}}};
}

// Times the load to the end of the first paint of the viewport; the time until `isIndexed` holds too, when
// given; the idle time follows untimed.
TurnSample openOnce(const Typist& typist, const std::function<void()>& load, const std::function<bool()>& isIndexed)
{
    PaintClockApplication& application = PaintClockApplication::shared();
    EditorDesk::makeActive(*typist.edit, typist.isAtRest);
    application.watchPaint(*typist.viewport);
    const qint64 start = application.now();
    load();
    TurnSample sample {milliseconds(application.waitForPaint() - start), {}};
    if (isIndexed) {
        while (!isIndexed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        sample.figures["indexedMs"] = milliseconds(application.now() - start);
    }
    idle(idleTime, typist.isAtRest);
    return sample;
}

// The window is at rest when nothing waits, so that no restyle of one turn falls into the next.
Typist windowTypist(EditorWindow& window)
{
    return {window.textView(), window.textView()->viewport(), [&window] { return EditorSession::isSettled(window); }};
}

template <typename Edit>
Typist bareTypist(Edit& edit)
{
    return {&edit, edit.viewport(), {}};
}

enum class Editor { window, textEdit, plainTextEdit };

struct Contestant {
    std::string run;
    Editor editor;
    qsizetype megabytes;
};

const std::vector<Contestant>& typingContestants()
{
    static const std::vector<Contestant> contestants = {
        {"typeIntoEditorWindow/MB:1", Editor::window, 1},
        {"typeIntoBareTextEdit/MB:1", Editor::textEdit, 1},
        {"typeIntoBarePlainTextEdit/MB:1", Editor::plainTextEdit, 1},
        {"typeIntoEditorWindow/MB:10", Editor::window, 10},
        {"typeIntoBareTextEdit/MB:10", Editor::textEdit, 10},
        {"typeIntoBarePlainTextEdit/MB:10", Editor::plainTextEdit, 10},
    };
    return contestants;
}

Typist showContestant(EditorDesk& desk, const Contestant& contestant)
{
    const QString& text = manuscript(contestant.megabytes);
    switch (contestant.editor) {
    case Editor::window: return windowTypist(desk.window(text));
    case Editor::textEdit: return bareTypist(desk.bareEdit<QTextEdit>(text));
    case Editor::plainTextEdit: return bareTypist(desk.bareEdit<QPlainTextEdit>(text));
    }
    return {};
}

// The typists' keys in turns, after a few keys each that are not counted.
TurnResults typeInTurns(const TurnSession::Contestants& turns, int keys)
{
    TurnSession::alternate(warmUpCharacters, turns);
    return TurnSession::alternate(keys, turns);
}

bool isAmong(const std::vector<std::string>& selected, const std::string& name)
{
    return std::find(selected.begin(), selected.end(), name) != selected.end();
}

TurnResults typeIntoEditors(const std::vector<std::string>& selected)
{
    EditorDesk desk;
    TurnSession::Contestants turns;
    for (const Contestant& contestant : typingContestants()) {
        if (isAmong(selected, contestant.run)) {
            const Typist typist = showContestant(desk, contestant);
            turns.emplace_back(contestant.run, [typist] { return typeOnce(typist); });
        }
    }
    return typeInTurns(turns, typedCharacters);
}

// The same manuscript with Windows line breaks, which the window keeps in the document's text.
TurnResults typeIntoCrLfWindows(const std::vector<std::string>& selected)
{
    EditorDesk desk;
    TurnSession::Contestants turns;
    for (const qsizetype megabytes : {1, 10}) {
        const std::string run = "typeIntoEditorWindowCrLf/MB:" + std::to_string(megabytes);
        if (isAmong(selected, run)) {
            const Typist typist = windowTypist(desk.window(QString(manuscript(megabytes)).replace(u'\n', u"\r\n"_s)));
            turns.emplace_back(run, [typist] { return typeOnce(typist); });
        }
    }
    return typeInTurns(turns, typedCharacters);
}

// One window of a line of megabytes, the caret by turns near its start and in its middle: the key lays the
// line out again through the caret's line, the rest of it follows in the idle time.
TurnResults typeIntoLongLine(const std::vector<std::string>& selected)
{
    const QString& text = oneLongLine();
    EditorDesk desk;
    EditorWindow& window = desk.window(text);
    const Typist typist = windowTypist(window);
    TurnSession::Contestants turns;
    for (const int percent : {1, 50}) {
        const std::string run = "typeIntoLongLine/percent:" + std::to_string(percent);
        if (isAmong(selected, run)) {
            const int caret = int(text.size() * percent / 100);
            turns.emplace_back(run, [&window, typist, caret] {
                putCaret(*window.textView(), caret);
                return typeOnce(typist);
            });
        }
    }
    return typeInTurns(turns, longLineCharacters);
}

TurnResults openInTurns(const std::vector<std::string>& selected)
{
    const QString& text = manuscript(1);
    EditorDesk desk;
    TurnSession::Contestants turns;
    if (isAmong(selected, "openInEditorWindow/MB:1")) {
        EditorWindow& window = desk.window(text);
        turns.emplace_back("openInEditorWindow/MB:1",
            [&window] {
                return openOnce(windowTypist(window), [&window] { window.loadDocumentText(); },
                    [&window] { return window.isIndexCurrent(); });
            });
    }
    if (isAmong(selected, "openInBareTextEdit/MB:1")) {
        QTextEdit& edit = desk.bareEdit<QTextEdit>(text);
        turns.emplace_back("openInBareTextEdit/MB:1",
            [&edit, &text] { return openOnce(bareTypist(edit), [&edit, &text] { edit.setPlainText(text); }, {}); });
    }
    return TurnSession::alternate(openings, turns);
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EditorSession::useTemporaryHome();
    PaintClockApplication application(argc, argv);
    const std::unique_ptr<DocumentController> documents = EditorSession::startDocuments();
    benchmark::Initialize(&argc, argv);
    std::vector<std::string> typingRuns;
    for (const Contestant& contestant : typingContestants())
        typingRuns.push_back(contestant.run);
    TurnSession::registerRuns(typingRuns, typeIntoEditors);
    TurnSession::registerRuns({"typeIntoEditorWindowCrLf/MB:1", "typeIntoEditorWindowCrLf/MB:10"}, typeIntoCrLfWindows);
    TurnSession::registerRuns({"typeIntoLongLine/percent:1", "typeIntoLongLine/percent:50"}, typeIntoLongLine);
    TurnSession::registerRuns({"openInEditorWindow/MB:1", "openInBareTextEdit/MB:1"}, openInTurns);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
