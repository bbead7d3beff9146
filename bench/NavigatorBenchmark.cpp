// The scene navigator is rebuilt after every index the editor window applies, so in a season's manuscript
// (the generated 1 MB one, about 2,000 scenes) rebuilding it must stay well under one frame. Times building
// the three entry lists alone, and a whole update of a shown navigator (lists, filter and the list view):
// with an unchanged list (the usual case while typing, where only positions move) and with a list whose
// rows changed, reloaded and laid out up to the first paint. The index is built beforehand, as the window
// builds it off the main thread.

#include "ManuscriptGenerator.h"

#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Norvelia/Editor/NavigatorLists.h"
#include "Norvelia/Editor/SceneNavigator.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;

namespace {

struct Manuscript {
    QString text;
    ScriptIndex index;
};

// The season's manuscript and, for a changed list, the same with its first scene heading renamed.
const Manuscript& manuscript(bool isRenamed)
{
    static const auto make = [](bool renamed) {
        QString text = ManuscriptGenerator::generate(1 << 20, u"\n"_s);
        if (renamed)
            text.replace(text.indexOf(u"\n! 内 "_s) + 3, 1, u"外"_s);
        return Manuscript{text, ScriptIndex(text)};
    };
    static const Manuscript plain = make(false);
    static const Manuscript renamed = make(true);
    return isRenamed ? renamed : plain;
}

// Names an author tags in a season: props and a scene that occur throughout, and some that do not occur.
const QList<ScriptEntity>& taggedEntities()
{
    static const QList<ScriptEntity> tagged = {
        {u"信封"_s, ScriptEntityKind::prop},      {u"救护车"_s, ScriptEntityKind::prop},
        {u"外套"_s, ScriptEntityKind::prop},      {u"屏幕"_s, ScriptEntityKind::prop},
        {u"天台"_s, ScriptEntityKind::scene},     {u"林野"_s, ScriptEntityKind::character},
        {u"小雨"_s, ScriptEntityKind::character}, {u"录音笔"_s, ScriptEntityKind::prop},
    };
    return tagged;
}

void buildLists(benchmark::State& state)
{
    const Manuscript& season = manuscript(false);
    for (auto _ : state) {
        NavigatorLists lists = NavigatorLists::build(season.index, season.text, taggedEntities());
        benchmark::DoNotOptimize(lists);
    }
    const NavigatorLists lists = NavigatorLists::build(season.index, season.text, taggedEntities());
    state.counters["scenes"] = double(lists.scenes.size());
    state.counters["characters"] = double(lists.characters.size());
}

// state.range(0): 0 for an unchanged list, 1 for a list whose rows change at every update.
void updateNavigator(benchmark::State& state)
{
    const bool changes = state.range(0) != 0;
    SceneNavigator navigator;
    navigator.resize(264, 900);
    navigator.show();
    navigator.update(manuscript(false).index, manuscript(false).text, taggedEntities());
    QApplication::processEvents();
    bool isRenamed = false;
    for (auto _ : state) {
        if (changes)
            isRenamed = !isRenamed;
        const Manuscript& season = manuscript(isRenamed);
        navigator.update(season.index, season.text, taggedEntities());
        QApplication::processEvents();
    }
}

}

BENCHMARK(buildLists)->Unit(benchmark::kMillisecond);
BENCHMARK(updateNavigator)->ArgName("changes")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const Manuscript& season = manuscript(false);
    std::printf("Manuscript: %.2f MB of UTF-8, %lld lines, %lld scenes, %lld characters\n",
                double(season.text.toUtf8().size()) / 1e6, qlonglong(season.index.lines().size()),
                qlonglong(season.index.scenes().size()), qlonglong(season.index.characters().size()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
