/*
 * Passes captured buffers through a converter made on demand, then joins them to one sample vector
 * that both threads reach through the lock. reset and drainSamples leave the converter alone, so
 * its filter state runs on into the next samples.
 */
#include "Norvelia/Voice/PCM16kAccumulator.h"

#include <algorithm>

namespace Norvelia {

std::vector<float> PCM16kAccumulator::convert(const AudioBuffer& buffer)
{
    if (buffer.sampleRate == MonoResampler::targetRate && buffer.channelCount == 1)
        return buffer.samples;
    const std::pair<int, int> format {buffer.sampleRate, buffer.channelCount};
    // A format whose converter could not be made is tried again with the next buffer, because the
    // converter is still null.
    if (!converter || sourceFormat != format) {
        sourceFormat = format;
        converter = MonoResampler::make(buffer.sampleRate, buffer.channelCount);
    }
    if (!converter)
        return {};
    return converter->convert(buffer);
}

void PCM16kAccumulator::append(const AudioBuffer& buffer)
{
    const std::vector<float> converted = convert(buffer);
    if (converted.empty())
        return;
    const std::lock_guard guard(lock);
    const std::size_t total = samples.size() + converted.size();
    if (total > maxSamples) {
        // With 479000 samples held and 1600 new ones the total is 480600, so the oldest 600 go;
        // the min keeps the erase within what is held.
        const std::size_t dropped = std::min(samples.size(), total - maxSamples);
        samples.erase(samples.begin(), samples.begin() + qsizetype(dropped));
    }
    samples.insert(samples.end(), converted.begin(), converted.end());
}

std::vector<float> PCM16kAccumulator::drainSamples()
{
    const std::lock_guard guard(lock);
    std::vector<float> drained(samples.begin(), samples.end());
    samples.clear();
    return drained;
}

void PCM16kAccumulator::reset()
{
    const std::lock_guard guard(lock);
    samples.clear();
}

std::vector<float> PCM16kAccumulator::snapshot() const
{
    const std::lock_guard guard(lock);
    return samples;
}

}
