// The script index of generated manuscripts of 1 and 10 MB: a full build (LF and, at 1 MB, CR LF), the index
// worked out after a one-line edit from the index before it (the edit given, and the edit found by comparing
// the texts, as the editor's worker does), and for scale a plain split of the text into lines; also the body
// after the front matter, which a window finds before its first paint rather than waiting for the index.
// scripts/bench sets the times side by side.

#include "ManuscriptGenerator.h"

#include "Kestrine/Screenplay/FrontMatter.h"
#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Kestrine/Screenplay/ScriptText.h"

#include <benchmark/benchmark.h>

#include <map>
#include <optional>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

constexpr qsizetype megabyte = 1 << 20;

const QString& manuscript(qsizetype megabytes, bool isCrLf)
{
    static std::map<std::pair<qsizetype, bool>, QString> texts;
    QString& text = texts[{megabytes, isCrLf}];
    if (text.isEmpty())
        text = ManuscriptGenerator::generate(megabytes * megabyte, isCrLf ? u"\r\n"_s : u"\n"_s);
    return text;
}

// The manuscript with one character typed into a line of speech in its middle.
struct EditedManuscript {
    QString before;
    ScriptIndex index;
    QString after;
    TextRange replaced;
    qsizetype insertedLength = 1;
};

const EditedManuscript& editedManuscript(qsizetype megabytes)
{
    static std::map<qsizetype, EditedManuscript> edits;
    auto found = edits.find(megabytes);
    if (found == edits.end()) {
        EditedManuscript edit;
        edit.before = manuscript(megabytes, false);
        edit.index = ScriptIndex(edit.before);
        const qsizetype line = edit.before.indexOf(u"\n# "_s, edit.before.size() / 2) + 3;
        edit.replaced = TextRange{line, 0};
        edit.after = QString(edit.before).insert(line, u'嗯');
        found = edits.emplace(megabytes, std::move(edit)).first;
    }
    return found->second;
}

// The index freed between runs and outside the timing: the editor lets go of it on its worker later.
template <typename Build>
void timeIndexBuilds(benchmark::State& state, Build build)
{
    std::optional<ScriptIndex> index;
    for (auto _ : state) {
        state.PauseTiming();
        index.reset();
        state.ResumeTiming();
        index = build();
        benchmark::DoNotOptimize(*index);
    }
}

void buildIndex(benchmark::State& state)
{
    const QString& text = manuscript(state.range(0), state.range(1));
    timeIndexBuilds(state, [&text] { return ScriptIndex(text); });
}

void updateIndex(benchmark::State& state)
{
    const EditedManuscript& edit = editedManuscript(state.range(0));
    timeIndexBuilds(state, [&edit] { return edit.index.afterEdit(edit.after, edit.replaced, edit.insertedLength); });
}

void updateIndexFromTexts(benchmark::State& state)
{
    const EditedManuscript& edit = editedManuscript(state.range(0));
    timeIndexBuilds(state, [&edit] { return edit.index.afterEdit(edit.after); });
}

void splitLines(benchmark::State& state)
{
    const QString& text = manuscript(state.range(0), state.range(1));
    for (auto _ : state) {
        QList<LineBounds> lines;
        Screenplay::forEachLine(text, [&lines](const LineBounds& bounds) { lines.append(bounds); });
        benchmark::DoNotOptimize(lines);
    }
}

// The manuscript's body, after its front matter or after a "---" line that never closes, so that the whole
// text is searched for the closing line.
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

// Warmed up, so that the times leave out the first touch of fresh memory, which a long-running editor pays once.
BENCHMARK(buildIndex)
    ->ArgNames({"MB", "crlf"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({10, 0})
    ->MinWarmUpTime(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(updateIndex)->ArgName("MB")->Arg(1)->Arg(10)->MinWarmUpTime(1)->Unit(benchmark::kMillisecond);
BENCHMARK(updateIndexFromTexts)->ArgName("MB")->Arg(1)->Arg(10)->MinWarmUpTime(1)->Unit(benchmark::kMillisecond);
BENCHMARK(splitLines)
    ->ArgNames({"MB", "crlf"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({10, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(findBody)
    ->ArgNames({"MB", "unclosed"})
    ->Args({1, 0})
    ->Args({10, 0})
    ->Args({10, 1})
    ->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
