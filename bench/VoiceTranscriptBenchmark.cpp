// Formats a 200-character spoken sentence for a character slot with eight preset names, as the editor does
// for every partial and final result while the author speaks; also the homophone pass alone, and a first
// call on a fresh thread (which builds that thread's transliterator and learns its syllables). Prints the
// time per call.

#include "Kestrine/Voice/VoiceLexicon.h"
#include "Kestrine/Voice/VoiceText.h"
#include "Kestrine/Voice/VoiceTranscriptFormatter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace {

const QStringList presetNames = {u"林默"_s, u"苏晴"_s, u"陈一鸣"_s, u"周小雨"_s, u"许知远"_s, u"顾念"_s, u"沈默然"_s,
    u"江川"_s};

// Spoken text with homophones of several names ("林墨", "苏青", "陈一明", "顾年"), cut to 200 characters.
const QString& spokenSentence()
{
    static const QString sentence = [] {
        const QString phrase = u"林墨对苏青说我们今天晚上先去码头看看然后再决定要不要把这件事情告诉陈一明"
                               u"因为顾年昨天已经答应过江川不会再提起那个旧案子了"_s;
        QString text;
        while (text.size() < 200)
            text += phrase;
        return text.left(200);
    }();
    return sentence;
}

const VoiceSlot& characterSlot()
{
    static const VoiceSlot slot(QUuid::createUuid(), u"A", VoiceSlotKind::character, u"周小雨");
    return slot;
}

QString formatted(bool isFinal)
{
    return VoiceTranscriptFormatter::format(spokenSentence(), characterSlot(), false, u"\n", presetNames, isFinal);
}

void formatSpokenSentence(benchmark::State& state)
{
    const bool isFinal = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(formatted(isFinal));
}

void normalizePresetCharacters(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(VoiceLexicon::normalizePresetCharacters(spokenSentence(), presetNames));
}

void formatOnFreshThread(benchmark::State& state)
{
    for (auto _ : state) {
        std::thread worker([] { benchmark::DoNotOptimize(formatted(true)); });
        worker.join();
    }
}

BENCHMARK(formatSpokenSentence)->ArgName("final")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(normalizePresetCharacters)->Unit(benchmark::kMicrosecond);
BENCHMARK(formatOnFreshThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::printf("Sentence: %lld characters, %lld preset names\nFinal result: %s\n\n",
        static_cast<long long>(VoiceText::characterCount(spokenSentence())), static_cast<long long>(presetNames.size()),
        formatted(true).toStdString().c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
