#pragma once

#include "Norvelia/Platform/AudioCapture.h"

#include <memory>
#include <vector>

namespace Norvelia {

// Turns captured audio of one format into 16 kHz mono for the offline recognizer: channels averaged, then
// resampled with libsamplerate's fastest band-limited converter (SamplerateResampler, in the voice engine's
// module). It keeps the filter's state between buffers, so a stream converted buffer by buffer has no seams.
// One converter per input format; used by one thread at a time.
class MonoResampler {
public:
    static constexpr int targetRate = 16000;

    // A converter from the rate and channel count, or none when libsamplerate cannot convert from it or the
    // voice engine's module cannot be loaded.
    static std::unique_ptr<MonoResampler> make(int inputRate, int channelCount);

    virtual ~MonoResampler() = default;

    // The converted samples of a buffer in this converter's format; empty when the conversion fails.
    virtual std::vector<float> convert(const AudioBuffer& buffer) = 0;

    // Room for the output of `frames` input frames: frames × 16000 / rate, plus 16 for the filter's delay,
    // truncated, at least 1.
    static qsizetype outputCapacity(qsizetype frames, int inputRate)
    {
        const auto capacity = quint32(double(frames) * (double(targetRate) / inputRate) + 16);
        return qMax<qsizetype>(capacity, 1);
    }
};

}
