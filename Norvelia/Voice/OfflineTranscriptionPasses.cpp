#include "Norvelia/Voice/OfflineTranscriptionPasses.h"

#include "Norvelia/Voice/PCM16kAccumulator.h"
#include "Norvelia/Voice/WhisperOfflineManager.h"

namespace Norvelia {

namespace {

// A level from the threshold up is speech; this long after the last speech the buffer is transcribed as
// final; partial passes at most this often, each with at least the given samples.
constexpr float speechLevel = 0.055f;
constexpr double offlineSilence = 1.15;
constexpr double partialInterval = 1.2;
constexpr std::size_t minimumFinalSamples = 4800;
constexpr std::size_t minimumPartialSamples = 8000;

}

OfflineTranscriptionPasses::OfflineTranscriptionPasses(WhisperOfflineManager* offline)
    : offline(offline)
    , samples(std::make_shared<PCM16kAccumulator>())
{
}

OfflineTranscriptionPasses::~OfflineTranscriptionPasses()
{
    if (runningPass)
        runningPass->cancel();
}

void OfflineTranscriptionPasses::reset()
{
    hasSpeech = false;
    lastSpeechTimestamp = 0;
    lastPartialTimestamp = 0;
    samples->reset();
}

void OfflineTranscriptionPasses::cancel()
{
    if (runningPass)
        runningPass->cancel();
    runningPass.reset();
    isPassRunning = false;
    hasSpeech = false;
    samples->reset();
}

void OfflineTranscriptionPasses::hearLevel(float level, double time)
{
    if (level < speechLevel)
        return;
    hasSpeech = true;
    lastSpeechTimestamp = time;
}

void OfflineTranscriptionPasses::drive(double time, quint64 generation)
{
    if (!hasSpeech || isPassRunning)
        return;
    if (time - lastSpeechTimestamp >= offlineSilence) {
        std::vector<float> heard = samples->drainSamples();
        hasSpeech = false;
        lastPartialTimestamp = 0;
        if (heard.size() >= minimumFinalSamples)
            startPass(std::move(heard), true, generation);
        return;
    }
    if (time - lastPartialTimestamp >= partialInterval) {
        std::vector<float> heard = samples->snapshot();
        if (heard.size() < minimumPartialSamples)
            return;
        lastPartialTimestamp = time;
        startPass(std::move(heard), false, generation);
    }
}

void OfflineTranscriptionPasses::startPass(std::vector<float> passSamples, bool isFinal, quint64 generation)
{
    const quint64 pass = ++passCount;
    isPassRunning = true;
    runningPass = offline->transcribe(std::move(passSamples), isFinal, this,
        [this, pass, generation, isFinal](const std::optional<QString>& text) {
            // Only the running pass frees the way for the next one: a pass cancelled with its segment may
            // end while a newer one runs.
            if (pass == passCount) {
                isPassRunning = false;
                runningPass.reset();
            }
            if (text && !text->isEmpty())
                emit transcribed(generation, isFinal, *text);
        });
}

}
