#pragma once

#include "Kestrine/Voice/VoiceLexicon.h"
#include "Norvelia/Platform/AudioCapture.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Norvelia {

// A live request to the system recognizer: the audio of one phrase, fed while the author speaks. Partial
// results are reported, the recognizer adds punctuation and is told that this is dictation.
class SpeechRecognitionRequest {
public:
    virtual ~SpeechRecognitionRequest() = default;
    // Called on the capture thread, never under a lock of the engine's.
    virtual void appendAudio(const AudioBuffer& buffer) = 0;
    // No more audio comes for this request.
    virtual void endAudio() = 0;
};

// A running recognition of one request.
class SpeechRecognitionTask {
public:
    virtual ~SpeechRecognitionTask() = default;
    // Once it returns, the task's handler is not called again.
    virtual void cancel() = 0;
};

struct SpeechRecognitionResult {
    // The best transcription's pieces with their times, and its whole text as the recognizer wrote it.
    QList<Kestrine::VoiceLexicon::RecognizedSegment> segments;
    QString formattedString;
    bool isFinal = false;
};

struct SpeechRecognitionError {
    QString domain;
    qint64 code = 0;
    QString description;
};

// The operating system's speech recognizer. Linux has none: the program's recognizer is never available,
// and dictation with it ends in an error that leads the author to the offline Whisper engine. Tests put a
// recognizer of their own in its place to run the engine's system path.
class SpeechRecognizer {
public:
    // Called with a result or an error, on any thread.
    using ResultHandler = std::function<void(std::optional<SpeechRecognitionResult>,
        std::optional<SpeechRecognitionError>)>;

    virtual ~SpeechRecognizer() = default;

    virtual bool isAvailable() const = 0;
    virtual bool supportsOnDeviceRecognition() const = 0;

    // A new request with the recognizer's hint words; on-device recognition required when asked.
    virtual std::shared_ptr<SpeechRecognitionRequest> makeRequest(const QStringList& contextualStrings,
        bool requiresOnDeviceRecognition)
        = 0;
    virtual std::shared_ptr<SpeechRecognitionTask> startTask(std::shared_ptr<SpeechRecognitionRequest> request,
        ResultHandler handler)
        = 0;
};

// The system recognizer for the locale (or the default one): on Linux one that is never available.
std::shared_ptr<SpeechRecognizer> systemSpeechRecognizer(const QLocale& locale);

// What the author is told of an unavailable system recognizer: that Linux has none.
QString systemRecognizerUnavailableText();

}
