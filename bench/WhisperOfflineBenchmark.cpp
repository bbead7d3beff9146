// Thirty seconds of continuous speech through the offline path of dictation with a tiny generated Whisper
// model (the real whisper.cpp, weights made for the test): the engine ticks every 0.25 s and starts a
// partial pass over all audio so far every 1.2 s, as while the author speaks. Prints the main thread's time
// per tick, which must stay well under a millisecond since inference runs on the manager's worker; the
// worker's time per partial pass is printed beside it.

#include "OfflineDictation.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace Norvelia;
using namespace DictationTestDoubles;

namespace {

// The offline dictation, counting its partial results.
struct CountedDictation : OfflineDictation {
    CountedDictation()
    {
        QObject::connect(engine.get(), &VoiceDictationEngine::onPartialResult, [this](const QString&) { ++partials; });
    }

    int partials = 0;
};

void offlinePartialPasses(benchmark::State& state)
{
    CountedDictation dictation;
    const AudioBuffer speech = toneBuffer(16000, VoiceDictationEngine::framesPerBuffer, 0.3f);
    double tickSeconds = 0;
    double longestTick = 0;
    double passSeconds = 0;
    int ticks = 0;
    int passes = 0;

    for (auto _ : state) {
        dictation.engine->start();
        deliverPostedEvents();
        double runSeconds = 0;
        int runTicks = 0;
        double lastPass = -10;
        // 30 s in ticks of 0.25 s (4000 samples), the buffers of each quarter second pushed before its tick.
        std::size_t pushedSamples = 0;
        for (int tick = 1; tick <= 120; ++tick) {
            while (pushedSamples < std::size_t(tick) * 4000) {
                dictation.capture->push(speech);
                pushedSamples += speech.samples.size();
            }
            dictation.clock->skip(std::chrono::milliseconds(250));
            // The engine's rule: a partial pass every 1.2 s once there is half a second of audio.
            const double now = tick * 0.25;
            const bool startsPass = pushedSamples >= 8000 && now - lastPass >= 1.2;
            const int partialsBefore = dictation.partials;

            QElapsedTimer pass;
            pass.start();
            const auto start = std::chrono::steady_clock::now();
            dictation.clock->fireRepeating();
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            runSeconds += elapsed;
            longestTick = std::max(longestTick, elapsed);
            ++runTicks;

            // A pass is waited for, so passes keep their rhythm however fast the machine is.
            if (startsPass) {
                lastPass = now;
                if (QTest::qWaitFor([&] { return dictation.partials > partialsBefore; }, 60000)) {
                    passSeconds += double(pass.nsecsElapsed()) / 1e9;
                    ++passes;
                }
            }
        }
        dictation.engine->finishSegment(false);
        dictation.engine->stopAudio();
        dictation.engine->setState(VoiceDictationEngine::State::idle());
        state.SetIterationTime(runSeconds / runTicks);
        tickSeconds += runSeconds;
        ticks += runTicks;
    }

    state.counters["longestTickMicroseconds"] = longestTick * 1e6;
    state.counters["partialPasses"] = passes;
    std::printf("main thread per tick: %.1f µs on average, %.1f µs at most, over %d ticks; "
                "worker per partial pass: %.1f ms over %d passes\n",
        tickSeconds / ticks * 1e6, longestTick * 1e6, ticks, passes > 0 ? passSeconds / passes * 1e3 : 0.0, passes);
}

// Thirty seconds of speech give over a hundred ticks: one run is enough, and on a loaded machine takes minutes.
BENCHMARK(offlinePartialPasses)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1);

}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
