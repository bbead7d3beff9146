#pragma once

#include "Norvelia/Platform/SpeechRecognizer.h"

#include <QStringList>

#include <memory>
#include <mutex>

namespace Norvelia {

// The system path's recognition of the current phrase: its request, which the capture thread feeds, and its
// running task. The request is shared with the capture thread under its own lock; the capture thread only
// takes a reference under the lock and appends outside it. Everything else runs on the main thread.
class SystemRecognitionTask {
public:
    explicit SystemRecognitionTask(std::shared_ptr<SpeechRecognizer> recognizer);

    // Ends the current request and starts a new one with the hint words, on the device while that is
    // preferred and supported. `handler` hears its results on any thread.
    void start(const QStringList& contextualStrings, SpeechRecognizer::ResultHandler handler);
    // Detaches the request from capture, ends its audio and cancels its task.
    void end();
    // Cancels the task, whose handler is not called again once this returns.
    void cancel() const;
    // Detaches the request from capture only.
    void detachAudio() { setCurrentRequest(nullptr); }
    // Capture thread: hands the buffer to the current request, if any.
    void feed(const AudioBuffer& buffer) const;

    // After a failure on the device: recognition leaves the device, when it was there. Says whether it did.
    bool leaveDevice();

private:
    void setCurrentRequest(std::shared_ptr<SpeechRecognitionRequest> request);
    bool isOnDevicePossible() const { return prefersOnDevice && recognizer->supportsOnDeviceRecognition(); }

    const std::shared_ptr<SpeechRecognizer> recognizer;
    bool prefersOnDevice = true;
    std::shared_ptr<SpeechRecognitionRequest> request;
    std::shared_ptr<SpeechRecognitionTask> task;

    mutable std::mutex lock;
    std::shared_ptr<SpeechRecognitionRequest> currentRequest;
};

}
