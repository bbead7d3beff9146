/*
 * Runs one recognition request at a time and lets captured audio reach it. start ends the previous
 * request and publishes the new one as currentRequest, where feed picks it up; request is a second
 * handle that end still needs after detachAudio. leaveDevice clears a preference that the next
 * start reads, so a running task goes on unchanged.
 */
#include "Norvelia/Voice/SystemRecognitionTask.h"

namespace Norvelia {

SystemRecognitionTask::SystemRecognitionTask(std::shared_ptr<SpeechRecognizer> recognizer)
    : recognizer(std::move(recognizer))
{
}

void SystemRecognitionTask::start(const QStringList& contextualStrings, SpeechRecognizer::ResultHandler handler)
{
    end();
    request = recognizer->makeRequest(contextualStrings, isOnDevicePossible());
    // Published before the task starts, so audio captured meanwhile already goes to the new
    // request.
    setCurrentRequest(request);
    task = recognizer->startTask(request, std::move(handler));
}

void SystemRecognitionTask::end()
{
    setCurrentRequest(nullptr);
    if (request)
        request->endAudio();
    if (task)
        task->cancel();
    request.reset();
    task.reset();
}

void SystemRecognitionTask::cancel() const
{
    if (task)
        task->cancel();
}

void SystemRecognitionTask::feed(const AudioBuffer& buffer) const
{
    std::shared_ptr<SpeechRecognitionRequest> current;
    {
        const std::lock_guard guard(lock);
        current = currentRequest;
    }
    if (current)
        current->appendAudio(buffer);
}

bool SystemRecognitionTask::leaveDevice()
{
    if (!isOnDevicePossible())
        return false;
    prefersOnDevice = false;
    return true;
}

void SystemRecognitionTask::setCurrentRequest(std::shared_ptr<SpeechRecognitionRequest> newRequest)
{
    const std::lock_guard guard(lock);
    currentRequest = std::move(newRequest);
}

}
