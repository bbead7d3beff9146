/*
 * Checks the buffer that gathers captured audio as 16 kHz mono samples, and the size rule of the
 * resampler. Buffers already at 16 kHz carry their own position as sample values, so a lost,
 * repeated or reordered sample shows up as a wrong number. Converted audio cannot be compared
 * sample by sample, so those tests measure length, pitch and loudness instead, skipping the first
 * 1000 samples where a measurement would catch the filter starting up.
 */
#include "DictationTestDoubles.h"
#include "Norvelia/Voice/MonoResampler.h"
#include "Norvelia/Voice/PCM16kAccumulator.h"

#include <gmock/gmock.h>

#include <numeric>
#include <thread>

using namespace Norvelia;
using namespace DictationTestDoubles;

namespace {

// A 16 kHz mono buffer whose samples count up from `first`, so every sample tells where it came from.
AudioBuffer countingBuffer(std::size_t count, float first = 0)
{
    // A float holds every whole number up to 2^24 (16777216) exactly, so the counts used here stay
    // distinct and can be compared for equality.
    AudioBuffer buffer {16000, 1, std::vector<float>(count)};
    std::iota(buffer.samples.begin(), buffer.samples.end(), first);
    return buffer;
}

// Loudness from `from` to the end. `from` must be below the sample count, or the division has no
// valid divisor.
double rootMeanSquare(const std::vector<float>& samples, std::size_t from)
{
    double sum = 0;
    for (std::size_t index = from; index < samples.size(); ++index)
        sum += double(samples[index]) * samples[index];
    return std::sqrt(sum / double(samples.size() - from));
}

// Rising zero crossings per second of 16 kHz samples, from `from` on.
double frequency(const std::vector<float>& samples, std::size_t from)
{
    int crossings = 0;
    for (std::size_t index = from + 1; index < samples.size(); ++index) {
        if (samples[index - 1] < 0 && samples[index] >= 0)
            ++crossings;
    }
    // Crossings are whole, so over about 14600 samples one more or less moves the result by about
    // 1.1 Hz; tolerances must allow for that.
    return crossings * 16000.0 / double(samples.size() - from);
}

}

TEST(PCM16kAccumulator, KeepsTheNewestThirtySeconds)
{
    struct Case {
        const char* name;
        std::size_t before;
        std::size_t dropped;
    };
    const std::vector<Case> cases = {
        {"room left", 400000, 0},
        {"exactly full afterwards", PCM16kAccumulator::maxSamples - 1024, 0},
        {"500 short of the cap", PCM16kAccumulator::maxSamples - 500, 524},
        {"full", PCM16kAccumulator::maxSamples, 1024},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PCM16kAccumulator accumulator;
        accumulator.append(countingBuffer(testCase.before));

        // Continues the count where the first buffer stopped, so the two together read as one
        // unbroken sequence.
        accumulator.append(countingBuffer(1024, float(testCase.before)));

        const std::vector<float> samples = accumulator.snapshot();
        ASSERT_EQ(samples.size(), testCase.before + 1024 - testCase.dropped);
        // Each value is its original index, so the first one left equals the number dropped: 500
        // short of the cap, 1024 new samples push out the oldest 524.
        EXPECT_EQ(samples.front(), float(testCase.dropped));
        EXPECT_EQ(samples.back(), float(testCase.before + 1023));
    }
}

TEST(PCM16kAccumulator, DrainEmptiesSnapshotLeavesAndResetClears)
{
    PCM16kAccumulator accumulator;
    accumulator.append(countingBuffer(3000));

    EXPECT_EQ(accumulator.snapshot().size(), 3000u);
    EXPECT_EQ(accumulator.drainSamples().size(), 3000u);
    EXPECT_TRUE(accumulator.drainSamples().empty());

    accumulator.append(countingBuffer(10));
    accumulator.reset();
    EXPECT_TRUE(accumulator.snapshot().empty());
}

TEST(PCM16kAccumulator, AppendOnOneThreadAndDrainOnAnotherLoseNothing)
{
    PCM16kAccumulator accumulator;
    constexpr std::size_t buffers = 300;
    std::vector<float> drained;

    std::thread capture([&] {
        for (std::size_t index = 0; index < buffers; ++index)
            accumulator.append(countingBuffer(1024, float(index * 1024)));
    });
    for (int round = 0; round < 2000; ++round) {
        const std::vector<float> part = accumulator.drainSamples();
        drained.insert(drained.end(), part.begin(), part.end());
    }
    // Joining comes before the last drain, which then catches what arrived after the loop's rounds
    // ran out, and before any ASSERT, which could return with the thread still joinable and end
    // the program.
    capture.join();
    const std::vector<float> rest = accumulator.drainSamples();
    drained.insert(drained.end(), rest.begin(), rest.end());

    // All 307200 samples would fit even if no drain ran before the join: the cap test above holds
    // 401024 without dropping any.
    ASSERT_EQ(drained.size(), buffers * 1024);
    for (std::size_t index = 0; index < drained.size(); ++index)
        ASSERT_EQ(drained[index], float(index)) << index;
}

TEST(PCM16kAccumulator, ConvertsA48kHzSineTo16kHz)
{
    PCM16kAccumulator accumulator;
    // One second of a 440 Hz sine at half scale, in buffers of 1024 frames, the phase running on.
    for (int frame = 0; frame + 1024 <= 48000; frame += 1024) {
        AudioBuffer buffer {48000, 1, std::vector<float>(1024)};
        for (int offset = 0; offset < 1024; ++offset)
            buffer.samples[std::size_t(offset)] = float(0.5 * std::sin(2 * std::numbers::pi * 440 * (frame + offset) / 48000.0));
        accumulator.append(buffer);
    }

    const std::vector<float> samples = accumulator.drainSamples();
    // 46 buffers are 47104 frames, a third of it at 16 kHz, less the filter's delay.
    EXPECT_GT(samples.size(), 15500u);
    // 47104 / 3 is 15701.3, rounded up.
    EXPECT_LE(samples.size(), 15702u);
    // Past the filter's start-up the tone is unchanged in pitch and loudness.
    EXPECT_NEAR(frequency(samples, 1000), 440, 3);
    EXPECT_NEAR(rootMeanSquare(samples, 1000), 0.5 / std::sqrt(2.0), 0.01);
}

TEST(PCM16kAccumulator, MixesChannelsAndSkipsWhatCannotBeConverted)
{
    PCM16kAccumulator accumulator;
    // 44.1 kHz stereo with the tone in both channels, then an 8 kHz mono buffer (the converter is remade for
    // it), then a format libsamplerate refuses.
    for (int index = 0; index < 20; ++index)
        accumulator.append(toneBuffer(44100, 1024, 0.5f, 440, 2));
    const std::size_t fromStereo = accumulator.snapshot().size();
    // About 7430 samples; the tolerance leaves room for the filter's delay.
    EXPECT_NEAR(double(fromStereo), 20 * 1024 * 16000 / 44100.0, 300);
    // Averaging two equal channels keeps the level at 0.354, while adding them would double it.
    // Pitch is not checked, as toneBuffer restarts its phase in each buffer.
    EXPECT_NEAR(rootMeanSquare(accumulator.snapshot(), 1000), 0.5 / std::sqrt(2.0), 0.01);

    accumulator.append(toneBuffer(8000, 1024, 0.5f));
    // 1024 frames at 8 kHz become about 2048, less the new converter's delay.
    EXPECT_GT(accumulator.snapshot().size(), fromStereo + 1500);

    const std::size_t before = accumulator.snapshot().size();
    // 16 Hz to 16 kHz is a ratio of 1000, above libsamplerate's limit of 256.
    accumulator.append(toneBuffer(16, 1024, 0.5f));
    accumulator.append(AudioBuffer {48000, 0, {}});
    EXPECT_EQ(accumulator.snapshot().size(), before);
}

TEST(MonoResampler, OutputCapacityIsTheScaledFrameCountPlusSixteen)
{
    struct Case {
        const char* name;
        qsizetype frames;
        int rate;
        qsizetype capacity;
    };
    // The fraction is cut off: 1024 * 16000 / 44100 is 371.5, plus 16 gives 387.
    const std::vector<Case> cases = {
        {"48 kHz", 1024, 48000, 357},
        {"44.1 kHz", 1024, 44100, 387},
        {"8 kHz", 480, 8000, 976},
        {"no frames", 0, 48000, 16},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(MonoResampler::outputCapacity(testCase.frames, testCase.rate), testCase.capacity);
    }
}
