#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

namespace Norvelia {

class OfflineTranscription;
class PCM16kAccumulator;
class WhisperOfflineManager;

// The offline path's passes over what the microphone heard. The capture thread fills the 16 kHz buffer; the
// levels tell speech (0.055 and up) from silence. 1.15 s after the last speech the buffer is drained and
// transcribed as final; while the author speaks, a partial pass over the whole buffer runs at most every
// 1.2 s. One pass runs at a time. Main thread, except the buffer's filling.
class OfflineTranscriptionPasses : public QObject {
    Q_OBJECT

public:
    explicit OfflineTranscriptionPasses(WhisperOfflineManager* offline);
    // Cancels the running pass.
    ~OfflineTranscriptionPasses() override;

    // What the capture thread fills.
    const std::shared_ptr<PCM16kAccumulator>& accumulator() const { return samples; }

    // Forgets what was heard: no speech, no pass times, an empty buffer.
    void reset();
    // Cancels the running pass and empties the buffer; the speech heard so far no longer counts.
    void cancel();
    // The level of a captured buffer, heard at `time`.
    void hearLevel(float level, double time);
    // Starts the pass that is due at `time`, if any, for the segment `generation`.
    void drive(double time, quint64 generation);

signals:
    // A pass heard something; `generation` is the segment it was started for.
    void transcribed(quint64 generation, bool isFinal, const QString& text);

private:
    void startPass(std::vector<float> passSamples, bool isFinal, quint64 generation);

    WhisperOfflineManager* const offline;
    const std::shared_ptr<PCM16kAccumulator> samples;
    bool hasSpeech = false;
    double lastSpeechTimestamp = 0;
    double lastPartialTimestamp = 0;
    bool isPassRunning = false;
    std::shared_ptr<OfflineTranscription> runningPass;
    quint64 passCount = 0;
};

}
