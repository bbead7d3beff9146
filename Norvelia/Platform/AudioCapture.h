#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace Norvelia {

// The shape of the microphone's audio: no channels or no sample rate means there is no input device.
struct AudioInputFormat {
    int channelCount = 0;
    int sampleRate = 0;

    bool hasInput() const { return channelCount > 0 && sampleRate > 0; }
};

// One buffer of captured audio: interleaved 32-bit float samples (frames × channels) in -1 to 1.
struct AudioBuffer {
    int sampleRate = 0;
    int channelCount = 0;
    std::vector<float> samples;

    qsizetype frameCount() const { return channelCount > 0 ? qsizetype(samples.size()) / channelCount : 0; }
};

// Microphone capture for dictation. The program captures through Qt Multimedia (QtAudioCapture); tests put
// a fake in its place and feed samples themselves. Called on the main thread; buffers arrive on the
// capture's own thread.
class AudioCapture {
public:
    using BufferHandler = std::function<void(const AudioBuffer&)>;

    virtual ~AudioCapture() = default;

    // The default input device's format, as capture would deliver it.
    virtual AudioInputFormat inputFormat() = 0;

    // Starts capturing from the default input device and hands every buffer of `framesPerBuffer` frames to
    // the handler. Answers the reason in the author's words when capture cannot start; then nothing runs.
    virtual std::optional<QString> start(int framesPerBuffer, BufferHandler handler) = 0;

    // Stops capturing. Once it returns, the handler is not called again. Stopping a stopped capture does
    // nothing.
    virtual void stop() = 0;
};

}
