#pragma once

#include <QStringList>

#include <functional>
#include <optional>
#include <span>

namespace Norvelia {

// A loaded offline speech model. The offline model manager runs its transcriptions one at a time on its
// worker thread; the program's recognizer is whisper.cpp (WhisperRecognizer), tests may give their own.
class OfflineSpeechRecognizer {
public:
    virtual ~OfflineSpeechRecognizer() = default;

    // The texts of the recognized segments of 16 kHz mono samples, in Chinese, without special tokens or
    // timestamps; none when the transcription fails or `isCancelled` turned true while it ran.
    virtual std::optional<QStringList> transcribe(std::span<const float> samples,
        const std::function<bool()>& isCancelled)
        = 0;
};

}
