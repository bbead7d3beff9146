#pragma once

#include "Norvelia/Platform/VoicePermissions.h"

#include <QObject>
#include <QString>

#include <memory>

namespace Norvelia {

// Asks for what dictation needs before it listens: the microphone and, for the system recognizer, speech
// recognition. The authorizers may answer on any thread; the answer comes through `answered` on the main
// thread, or at once when the microphone is refused outright. A refusal carries what the author reads.
class DictationPermissions : public QObject {
    Q_OBJECT

public:
    DictationPermissions(std::shared_ptr<MicrophoneAuthorizer> microphone, std::shared_ptr<SpeechAuthorizer> speech);

    // `request` comes back with the answer, so that the asker can tell a late answer from the current one.
    void request(quint64 request, bool needsSpeechRecognition);

signals:
    // A refusal with an empty message gave no reason.
    void answered(quint64 request, bool isGranted, const QString& message);

private:
    void requestSpeechRecognition(quint64 request, bool needsSpeechRecognition);

    const std::shared_ptr<MicrophoneAuthorizer> microphone;
    const std::shared_ptr<SpeechAuthorizer> speech;
};

}
