#pragma once

#include "Norvelia/Voice/DictationPermissions.h"
#include "Norvelia/Voice/OfflineTranscriptionPasses.h"
#include "Norvelia/Voice/VoiceDictationServices.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Norvelia {

class SystemRecognitionTask;

// Live dictation for one editor window: captures the microphone and turns speech into text with the system
// recognizer or, offline, with the Whisper model of WhisperOfflineManager. It reports its state (with where
// the chosen offline model stands while it is not ready), the audio level for the meter (at most 20 times a
// second), partial results while a phrase is spoken and one final, punctuated result per phrase (a
// segment). A phrase ends after a pause: on the system path 1.35 s without
// a new transcript while the level stays low, on the offline path 1.15 s after the last loud level. The
// owner turns results into markup and decides when to pause, resume or stop.
//
// Everything runs on the main thread except the handling of captured buffers, which runs on the capture's
// thread and shares only the recognition request (under its own lock) and the 16 kHz buffer (under its
// lock). Results of a finished segment, a pause or a stop are dropped by the segment's generation.
class VoiceDictationEngine : public QObject {
    Q_OBJECT

public:
    struct State {
        enum class Kind {
            idle,
            requestingPermission,
            listening,
            paused,
            error,
            // The chosen offline model is downloading, being checked or loading; listening begins when it
            // is ready.
            waitingForModel,
            // The chosen offline model is not downloaded, or its download or load failed: it has to be
            // downloaded before anything is heard.
            modelMissing,
        };

        Kind kind = Kind::idle;
        // For error and the model states: what the author reads, in the author's words.
        QString message;

        static State idle() { return {}; }
        static State requestingPermission() { return {Kind::requestingPermission, {}}; }
        static State listening() { return {Kind::listening, {}}; }
        static State paused() { return {Kind::paused, {}}; }
        static State error(const QString& message) { return {Kind::error, message}; }
        static State waitingForModel(const QString& message) { return {Kind::waitingForModel, message}; }
        static State modelMissing(const QString& message) { return {Kind::modelMissing, message}; }

        // The engine listens or will by itself: asking for permissions or waiting for its model.
        bool isListeningOrAboutTo() const
        {
            return kind == Kind::listening || kind == Kind::requestingPermission || kind == Kind::waitingForModel;
        }

        friend bool operator==(const State&, const State&) = default;
    };

    // Frames of each captured buffer.
    static constexpr int framesPerBuffer = 1024;

    explicit VoiceDictationEngine(VoiceDictationServices services, QObject* parent = nullptr);
    // Stops capture, so no buffer arrives after the engine is gone.
    ~VoiceDictationEngine() override;

    // The hint words for the next system recognition request; the owner sets them.
    QStringList contextualStrings;

    const State& state() const { return currentState; }
    // Emits onStateChange when the state differs from the current one.
    void setState(const State& state);

    // Begins dictation: the permissions, then listening. With the offline engine chosen and its model not
    // ready, it never falls back to the system recognizer: it waits for a model that is on its way and
    // says so, or says that the model is missing. Ignored while requesting permission, listening or waiting
    // for the model.
    void start();
    // Downloads the chosen offline model (or loads it when it is at hand); a start waiting for it goes on
    // when it is ready.
    void downloadModel();
    // While listening: drops the current segment without a final result and begins a new one.
    void restartSegment();
    // Ends the current segment; with `emitFinal`, a pending transcript becomes a final result.
    void finishSegment(bool emitFinal);
    // Stops capture and the tick, and reports level 0.
    void stopAudio();

    // The meter level of a buffer's first channel: its RMS above a floor of 0.004, scaled by 1 / 0.11 and
    // limited to 0 to 1.
    static float audioLevel(const AudioBuffer& buffer);

signals:
    // All on the main thread.
    void onStateChange(const VoiceDictationEngine::State& state);
    void onPartialResult(const QString& text);
    void onFinalResult(const QString& text);
    void onAudioLevel(float level);

private:
    double now() const { return services.clock->seconds(); }
    bool isListening() const { return currentState.kind == State::Kind::listening; }
    // The state that stands for the chosen offline model while it is not ready; none when it is ready or
    // the system recognizer is chosen.
    std::optional<State> offlineModelState() const;
    void offlineModelChanged();
    void requestPermissions();
    void finishPermission(quint64 request, bool isGranted, const QString& message);
    void beginListening();
    void startRecognitionTask();
    void updateAudioLevel(quint64 run, float level);
    void silenceTick();
    void applyOfflineResult(quint64 generation, bool isFinal, const QString& text);
    void handleRecognitionResult(quint64 generation, const std::optional<SpeechRecognitionResult>& result,
        const std::optional<SpeechRecognitionError>& error);
    void finishPhrase(const QString& text);

    VoiceDictationServices services;
    // The tick that ends a phrase after a quiet pause, while listening.
    const std::unique_ptr<Timer> silenceTimer;
    State currentState;
    DictationPermissions permissions;
    const std::shared_ptr<SystemRecognitionTask> systemRecognition;
    // The offline path: chosen at start for the whole run.
    OfflineTranscriptionPasses offlinePasses;
    bool isUsingWhisper = false;

    bool isTapInstalled = false;
    quint64 segmentGeneration = 0;
    int consecutiveErrors = 0;
    double lastLevelTimestamp = 0;
    QString latestTranscript;
    double lastTranscriptTimestamp = 0;
    float latestAudioLevel = 0;

    // The start whose permission answer may still begin listening, and the capture run whose levels count.
    quint64 permissionRequest = 0;
    quint64 captureRun = 0;
};

}
