#pragma once

#include "Norvelia/Voice/OfflineSpeechRecognizer.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

struct whisper_context;

namespace Norvelia {

// The offline recognizer on whisper.cpp: one ggml model loaded for the CPU. Its log is silenced (the program
// writes nothing to standard error) and a fatal error in it prints no backtrace. Transcription uses the
// language "zh", no timestamps and no special tokens; everything else stays at whisper.cpp's defaults.
// whisper.cpp's own no-speech filter does not work in this version: the dictation engine decides by level
// what is speech.
class WhisperRecognizer final : public OfflineSpeechRecognizer {
public:
    // Loads the model file; throws WhisperModelError when whisper.cpp cannot read it. The caller checks the
    // file's size and SHA-256 first: some damaged files stop the whole program inside whisper.cpp.
    static std::shared_ptr<OfflineSpeechRecognizer> load(const QString& modelPath);

    // The instruction sets whisper.cpp is built for that this processor lacks ("AVX2", "FMA", "F16C"), in
    // that order; empty when it can run the models. Without them the first inference stops the program with
    // an illegal instruction, so nothing is loaded then.
    static QStringList missingInstructionSets();

    ~WhisperRecognizer() override;
    WhisperRecognizer(const WhisperRecognizer&) = delete;
    WhisperRecognizer& operator=(const WhisperRecognizer&) = delete;

    std::optional<QStringList> transcribe(std::span<const float> samples,
        const std::function<bool()>& isCancelled) override;

private:
    explicit WhisperRecognizer(whisper_context* context);

    // whisper.cpp runs one transcription of a context at a time.
    std::mutex lock;
    whisper_context* context;
};

}
