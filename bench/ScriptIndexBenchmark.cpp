// The script index of a long series' manuscript at 1 and 10 MB, every contestant taking turns with the others
// in one session: a full build (LF and, at 1 MB, CR LF); the index worked out after one character typed into a
// middle line from the index before it (the edit given, and the edit found by comparing the texts, as the
// editor's worker does); for scale a plain split of the text into lines; and in the editor window, from a key
// to its index applied on the main thread, where the navigator, the marker bar, the footer and the restyle
// follow it. Also the body after the front matter, which a window finds before its first paint.
//
// An update right after a full build costs more than the ones after it (its memory is fresh), and that is the
// update the author meets first: the first key after a manuscript opens. Both are measured in processes of
// their own, so that each sample starts as fresh as the program: the first update after a build, and the first
// key in a window just opened and settled. The updates in the session itself are warm.
//
// The window's figures: from the end of its pause in typing (the event that starts the worker's build) to the
// end of the event that applies the index, as the time; from the key to the index applied (the pause
// included), and the main thread's time applying it, as counters.

#include "ChildRun.h"
#include "EditorDesk.h"
#include "EditorSession.h"
#include "ManuscriptGenerator.h"
#include "PaintClock.h"
#include "TurnSession.h"
#include "TypingSupport.h"

#include "Kestrine/Screenplay/FrontMatter.h"
#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Kestrine/Screenplay/ScriptText.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Editor/ScriptIndexWorker.h"
#include "Norvelia/View/ScriptTextView.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;
using namespace std::chrono_literals;

namespace {

constexpr qsizetype megabyte = 1 << 20;
constexpr int rounds = 5;
// The processes of their own take the first rounds only: a window of 10 MB takes half a minute to settle.
constexpr int freshProcessRounds = 3;
constexpr std::chrono::seconds childLimit = 120s;
// Longer than the window's pause before it indexes.
constexpr std::chrono::milliseconds idleTime = 250ms;

const QString& manuscript(qsizetype megabytes, bool isCrLf)
{
    static std::map<std::pair<qsizetype, bool>, QString> texts;
    QString& text = texts[{megabytes, isCrLf}];
    if (text.isEmpty())
        text = ManuscriptGenerator::generate(megabytes * megabyte, isCrLf ? u"\r\n"_s : u"\n"_s);
    return text;
}

double millisecondsSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// The manuscript with one character typed into a line of speech in its middle, and its index before.
struct EditedManuscript {
    QString before;
    ScriptIndex index;
    QString after;
    TextRange replaced;
    qsizetype insertedLength = 1;
};

EditedManuscript editManuscript(const QString& text)
{
    EditedManuscript edit;
    edit.before = text;
    edit.index = ScriptIndex(edit.before);
    const qsizetype caret = TypingSupport::middleLineCaret(edit.before);
    edit.replaced = TextRange{caret, 0};
    edit.after = QString(edit.before).insert(caret, u'嗯');
    return edit;
}

// Times a build; the index is let go outside the time, as the editor lets go of it on its worker later.
template <typename Build>
TurnSample timeBuild(Build build)
{
    std::optional<ScriptIndex> index;
    QElapsedTimer clock;
    clock.start();
    index = build();
    return {millisecondsSince(clock), {}};
}

TurnSample splitLines(const QString& text)
{
    QElapsedTimer clock;
    clock.start();
    QList<LineBounds> lines;
    Screenplay::forEachLine(text, [&lines](const LineBounds& bounds) { lines.append(bounds); });
    benchmark::DoNotOptimize(lines);
    return {millisecondsSince(clock), {}};
}

// One key into the window's middle line, timed to its index applied.
TurnSample keyToIndex(EditorWindow& window)
{
    PaintClockApplication& application = PaintClockApplication::shared();
    ScriptTextView& view = *window.textView();
    EditorDesk::makeActive(view, [&window] { return EditorSession::isSettled(window); });
    const ScriptIndexWorker& worker = window.indexWorker();
    const int buildsBefore = worker.backgroundBuilds();
    std::optional<qint64> buildStart;
    std::optional<std::pair<qint64, qint64>> applying;
    application.watchEvents([&](qint64 start, qint64 end, const char*, QEvent::Type) {
        if (!buildStart && worker.backgroundBuilds() != buildsBefore)
            buildStart = start;
        if (buildStart && !applying && window.isIndexCurrent())
            applying = std::pair(start, end);
    });
    const qint64 keyStart = application.now();
    TypingSupport::typeCharacter(view);
    while (!applying)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    application.watchEvents({});
    idle(idleTime, [&window] { return EditorSession::isSettled(window); });
    const auto [applyStart, applied] = *applying;
    return {double(applied - *buildStart) / 1e6,
        {{"keyToAppliedMs", double(applied - keyStart) / 1e6}, {"applyMs", double(applied - applyStart) / 1e6}}};
}

// The child measuring the first update after a full build, as the worker works it out.
int printFirstUpdate(qsizetype megabytes)
{
    const EditedManuscript edit = editManuscript(manuscript(megabytes, false));
    const TurnSample sample = timeBuild([&edit] { return edit.index.afterEdit(edit.after); });
    std::printf("%.3f\n", sample.milliseconds);
    return 0;
}

// The child measuring the first key in a window just opened and settled.
int printFirstKey(qsizetype megabytes)
{
    EditorDesk desk;
    const TurnSample sample = keyToIndex(desk.window(manuscript(megabytes, false)));
    std::printf("%.3f %.3f %.3f\n", sample.milliseconds, sample.figures.at("keyToAppliedMs"),
        sample.figures.at("applyMs"));
    return 0;
}

// A sample measured by a child run with the argument: its first printed figure as the time, the others as
// the named figures.
TurnSample childSample(const QString& argument, const std::vector<std::string>& figureNames)
{
    const ChildRun::Outcome outcome = ChildRun::run({argument}, childLimit);
    const QList<QByteArray> printed = outcome.output.trimmed().split(' ');
    if (!outcome.isFinished() || printed.size() != qsizetype(figureNames.size() + 1))
        return TurnSample::failed(outcome.isFinished() ? "the measuring process printed no figures" : outcome.failure);
    TurnSample sample {printed[0].toDouble(), {}};
    for (std::size_t figure = 0; figure < figureNames.size(); ++figure)
        sample.figures[figureNames[figure]] = printed[qsizetype(figure) + 1].toDouble();
    return sample;
}

std::string runName(const char* family, qsizetype megabytes, const char* more = "")
{
    return std::string(family) + "/MB:" + std::to_string(megabytes) + more;
}

TurnResults indexInTurns(const std::vector<std::string>& selected)
{
    const auto isSelected = [&selected](const std::string& name) {
        return std::find(selected.begin(), selected.end(), name) != selected.end();
    };
    std::map<qsizetype, EditedManuscript> edits;
    EditorDesk desk;
    TurnSession::Contestants warm;
    TurnSession::Contestants all;
    const auto add = [&](const std::string& name, TurnSession::Measure measure, bool isInProcess) {
        if (!isSelected(name))
            return;
        if (isInProcess)
            warm.emplace_back(name, measure);
        all.emplace_back(name, std::move(measure));
    };
    for (const qsizetype megabytes : {1, 10}) {
        const QString& text = manuscript(megabytes, false);
        const EditedManuscript& edit = edits.emplace(megabytes, editManuscript(text)).first->second;
        add(runName("buildIndex", megabytes, "/crlf:0"), [&text] { return timeBuild([&text] { return ScriptIndex(text); }); },
            true);
        add(runName("updateIndex", megabytes),
            [&edit] {
                return timeBuild([&edit] { return edit.index.afterEdit(edit.after, edit.replaced, edit.insertedLength); });
            },
            true);
        add(runName("updateIndexFromTexts", megabytes),
            [&edit] { return timeBuild([&edit] { return edit.index.afterEdit(edit.after); }); }, true);
        add(runName("splitLines", megabytes, "/crlf:0"), [&text] { return splitLines(text); }, true);
        if (isSelected(runName("indexInEditorWindow", megabytes))) {
            EditorWindow& window = desk.window(text);
            add(runName("indexInEditorWindow", megabytes), [&window] { return keyToIndex(window); }, true);
        }
        add(runName("firstUpdateAfterBuild", megabytes),
            [megabytes] { return childSample(u"--first-update=%1"_s.arg(megabytes), {}); }, false);
        add(runName("firstKeyInEditorWindow", megabytes),
            [megabytes] {
                return childSample(u"--first-key=%1"_s.arg(megabytes), {"keyToAppliedMs", "applyMs"});
            },
            false);
    }
    const QString& crlf = manuscript(1, true);
    add("buildIndex/MB:1/crlf:1", [&crlf] { return timeBuild([&crlf] { return ScriptIndex(crlf); }); }, true);
    add("splitLines/MB:1/crlf:1", [&crlf] { return splitLines(crlf); }, true);

    // The first turn of each in this process would be a first time too.
    TurnSession::alternate(1, warm);
    TurnResults results = TurnSession::alternate(freshProcessRounds, all);
    results.merge(TurnSession::alternate(rounds - freshProcessRounds, warm));
    return results;
}

const std::vector<std::string>& indexRuns()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> runs;
        for (const qsizetype megabytes : {1, 10}) {
            for (const char* family : {"buildIndex", "splitLines"})
                runs.push_back(runName(family, megabytes, "/crlf:0"));
            for (const char* family : {"updateIndex", "updateIndexFromTexts", "firstUpdateAfterBuild",
                     "indexInEditorWindow", "firstKeyInEditorWindow"})
                runs.push_back(runName(family, megabytes));
        }
        runs.push_back("buildIndex/MB:1/crlf:1");
        runs.push_back("splitLines/MB:1/crlf:1");
        return runs;
    }();
    return names;
}


// The manuscript's body, after its front matter or after a "---" line that never closes, so that the whole
// text is searched for the closing line: what a window finds before its first paint.
void findBody(benchmark::State& state)
{
    const QString& text = manuscript(state.range(0), false);
    static std::map<qsizetype, QString> unclosedTexts;
    QString& unclosed = unclosedTexts[state.range(0)];
    if (unclosed.isEmpty())
        unclosed = u"---\n"_s + text.sliced(Screenplay::frontMatterRange(text)->end());
    const QString& searched = state.range(1) ? unclosed : text;
    for (auto _ : state)
        benchmark::DoNotOptimize(Screenplay::bodyAfterFrontMatter(searched));
}

BENCHMARK(findBody)->ArgNames({"MB", "unclosed"})->Args({1, 0})->Args({10, 0})->Args({10, 1})->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    EditorSession::useTemporaryHome();
    PaintClockApplication application(argc, argv);
    const QByteArray childArgument = argc == 2 ? QByteArray(argv[1]) : QByteArray();
    if (childArgument.startsWith("--first-update="))
        return printFirstUpdate(childArgument.mid(15).toLongLong());
    const std::unique_ptr<DocumentController> documents = EditorSession::startDocuments();
    if (childArgument.startsWith("--first-key="))
        return printFirstKey(childArgument.mid(12).toLongLong());
    benchmark::Initialize(&argc, argv);
    TurnSession::registerRuns(indexRuns(), indexInTurns);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
