#pragma once

#include "Norvelia/Platform/AudioCapture.h"

#include <QAudioFormat>
#include <QByteArrayView>
#include <QThread>

namespace Norvelia {

// Captures the default microphone through Qt Multimedia (PulseAudio, or PipeWire's Pulse layer). The audio
// source lives on a thread of its own, which reads the device, turns the samples into floats and hands
// them on in buffers of the asked size; the main thread only starts and stops it, each a short blocking
// call. The device's own rate and channels are kept (in float samples when the device offers them): the
// dictation engine converts for the recognizer.
class QtAudioCapture final : public AudioCapture {
public:
    QtAudioCapture();
    ~QtAudioCapture() override;
    QtAudioCapture(const QtAudioCapture&) = delete;
    QtAudioCapture& operator=(const QtAudioCapture&) = delete;

    AudioInputFormat inputFormat() override;
    std::optional<QString> start(int framesPerBuffer, BufferHandler handler) override;
    void stop() override;

    // Raw samples in the given format as floats from -1 to 1, interleaved as they came; a trailing partial
    // sample is ignored, and a format without samples gives none.
    static std::vector<float> floatSamples(QByteArrayView bytes, const QAudioFormat& format);

private:
    class Reader;

    QThread thread;
    Reader* reader;
};

}
