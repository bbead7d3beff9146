#pragma once

#include "Norvelia/Platform/AudioCapture.h"
#include "Norvelia/Voice/MonoResampler.h"
#include "Norvelia/Voice/OfflineSpeechRecognizer.h"

#include <QStringList>

#include <memory>

namespace Norvelia::VoiceEngineModule {

// What the voice engine's module hands to the program: capture through Qt Multimedia (QtAudioCapture),
// resampling with libsamplerate (SamplerateResampler) and the offline recognizer on whisper.cpp
// (WhisperRecognizer). Those libraries are loaded with it, when voice writing first needs them.
struct Table {
    std::shared_ptr<AudioCapture> (*makeCapture)();
    std::unique_ptr<MonoResampler> (*makeResampler)(int inputRate, int channelCount);
    // Throws WhisperModelError as WhisperRecognizer::load does.
    std::shared_ptr<OfflineSpeechRecognizer> (*loadRecognizer)(const QString& modelPath);
    QStringList (*missingInstructionSets)();
};

inline const QString name = QStringLiteral("norvelia-voice");
inline constexpr const char* entry = "norveliaVoiceEngineModule";

// The module's table, the module loaded on first use; none when it cannot be loaded.
const Table* table();
// Why the module cannot be loaded (OnDemandModule::loadFailure); empty when it loads.
QString loadFailure();

// WhisperRecognizer::load through the module; throws WhisperModelError (unreadable) when the module cannot be
// loaded.
std::shared_ptr<OfflineSpeechRecognizer> loadRecognizer(const QString& modelPath);
// WhisperRecognizer::missingInstructionSets through the module; none when the module cannot be loaded (its
// loading of a model fails then).
QStringList missingInstructionSets();

// Capture through the module's QtAudioCapture, made when capture is first asked for, so that an editor
// window's dictation engine is ready without loading the module.
class DeferredAudioCapture final : public AudioCapture {
public:
    AudioInputFormat inputFormat() override;
    std::optional<QString> start(int framesPerBuffer, BufferHandler handler) override;
    void stop() override;

private:
    AudioCapture* capture();

    std::shared_ptr<AudioCapture> madeCapture;
};

}
