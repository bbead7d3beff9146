// The voice writing steps that go over every character name of the manuscript on the main thread, for 3,288,
// 13,151 and 52,605 distinct names (the last as many as a 50 MB manuscript holds): naming the voice bar's
// slots, the recognizer's hint words, the homophone pass over a 200-character phrase that names some of
// them, and gathering the indexed and tagged names. Each reports its growth in the number of names (Google
// Benchmark's BigO row); `hashNamesFloor` puts the names into a set once, the least any pass that drops
// repeats can cost.

#include "Kestrine/Screenplay/ScriptIndex.h"
#include "Kestrine/Voice/VoiceLexicon.h"
#include "Kestrine/Voice/VoicePreset.h"
#include "Norvelia/Editor/EditorVoiceSlots.h"

#include <benchmark/benchmark.h>

#include <QSet>

#include <map>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

// Distinct names of two ideographs, every third one of three.
QStringList distinctNames(qsizetype count)
{
    QStringList names;
    names.reserve(count);
    for (qsizetype index = 0; index < count; ++index) {
        QString name = QString(QChar(char16_t(0x4E00 + index % 20000))) + QChar(char16_t(0x5000 + index / 20000));
        if (index % 3 == 0)
            name += QChar(char16_t(0x6000 + index % 5000));
        names.append(name);
    }
    return names;
}

const QStringList& namesOf(qsizetype count)
{
    static std::map<qsizetype, QStringList> made;
    auto found = made.find(count);
    if (found == made.end())
        found = made.emplace(count, distinctNames(count)).first;
    return found->second;
}

// A cue and a line of dialogue for every name.
const ScriptIndex& indexOf(qsizetype count)
{
    static std::map<qsizetype, ScriptIndex> made;
    auto found = made.find(count);
    if (found == made.end()) {
        QString text;
        for (const QString& name : namesOf(count))
            text += u"@"_s + name + u"\n# 嗯。\n"_s;
        found = made.emplace(count, ScriptIndex(text)).first;
    }
    return found->second;
}

// A hundred character tags, half of them names the index holds.
QList<Norvelia::ScriptEntity> taggedCharacters(qsizetype count)
{
    QList<Norvelia::ScriptEntity> tagged;
    const QStringList& indexed = namesOf(count);
    for (qsizetype index = 0; index < 50; ++index) {
        tagged.append({indexed[index * (count / 50)], Norvelia::ScriptEntityKind::character});
        tagged.append({u"新角色"_s + QString::number(index), Norvelia::ScriptEntityKind::character});
    }
    return tagged;
}

// A 200-character phrase that names characters from all over the list, each followed by a word.
QString spokenPhrase(const QStringList& names)
{
    QString phrase;
    for (qsizetype index = 0; phrase.size() < 200; index += names.size() / 37 + 1)
        phrase += names[index % names.size()] + u"说"_s;
    return phrase.left(200);
}

void hashNamesFloor(benchmark::State& state)
{
    const QStringList& names = namesOf(state.range(0));
    for (auto _ : state) {
        QSet<QString> seen;
        for (const QString& name : names)
            seen.insert(name);
        benchmark::DoNotOptimize(seen);
    }
    state.SetComplexityN(state.range(0));
}

void resolvedSlots(benchmark::State& state)
{
    const QStringList& names = namesOf(state.range(0));
    const VoicePreset preset = VoicePreset::defaultPreset();
    for (auto _ : state)
        benchmark::DoNotOptimize(preset.resolvedSlots(names));
    state.SetComplexityN(state.range(0));
}

void contextualStrings(benchmark::State& state)
{
    const QStringList& names = namesOf(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(VoiceLexicon::contextualStrings(names, true));
    state.SetComplexityN(state.range(0));
}

void normalizePresetCharacters(benchmark::State& state)
{
    const QStringList& names = namesOf(state.range(0));
    const QString phrase = spokenPhrase(names);
    // A thread learns the syllable of each ideograph once; the timed calls find them all known.
    VoiceLexicon::normalizePresetCharacters(phrase, names);
    for (auto _ : state)
        benchmark::DoNotOptimize(VoiceLexicon::normalizePresetCharacters(phrase, names));
    state.SetComplexityN(state.range(0));
}

void knownCharacterNames(benchmark::State& state)
{
    const ScriptIndex& index = indexOf(state.range(0));
    const QList<Norvelia::ScriptEntity> tagged = taggedCharacters(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(Norvelia::knownCharacterNames(index, tagged));
    state.SetComplexityN(state.range(0));
}

void nameCounts(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("names")->Arg(3288)->Arg(13151)->Arg(52605)->Complexity()->Unit(benchmark::kMillisecond);
}

BENCHMARK(hashNamesFloor)->Apply(nameCounts);
BENCHMARK(resolvedSlots)->Apply(nameCounts);
BENCHMARK(contextualStrings)->Apply(nameCounts);
BENCHMARK(normalizePresetCharacters)->Apply(nameCounts);
BENCHMARK(knownCharacterNames)->Apply(nameCounts);

}

BENCHMARK_MAIN();
