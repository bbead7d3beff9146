#pragma once

#include "Norvelia/Platform/AudioCapture.h"
#include "Norvelia/Voice/MonoResampler.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace Norvelia {

// The offline recognizer's audio: 16 kHz mono float samples of the microphone, at most the newest 30 s.
// The capture thread converts each buffer (outside the lock) and appends it; the main thread copies or
// drains the samples for a transcription pass. Only the append's trimming and copying run under the lock.
class PCM16kAccumulator {
public:
    static constexpr std::size_t maxSamples = 480000;

    // Capture thread: converts the buffer and appends it, dropping the oldest samples beyond the cap. A
    // buffer of a format that cannot be converted adds nothing.
    void append(const AudioBuffer& buffer);

    // Main thread: all samples, leaving the buffer empty (its storage is kept for the next ones).
    std::vector<float> drainSamples();
    // Main thread: empties the buffer, keeping its storage.
    void reset();
    // Main thread: a copy of the samples, leaving them in place.
    std::vector<float> snapshot() const;

private:
    // Capture thread only, like the converter and its format.
    std::vector<float> convert(const AudioBuffer& buffer);

    mutable std::mutex lock;
    std::vector<float> samples;

    std::unique_ptr<MonoResampler> converter;
    std::optional<std::pair<int, int>> sourceFormat;
};

}
