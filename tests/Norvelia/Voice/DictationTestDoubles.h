#pragma once

#include "Norvelia/Platform/AudioCapture.h"
#include "Norvelia/Platform/SpeechRecognizer.h"
#include "Norvelia/Platform/VoicePermissions.h"
#include "Norvelia/Voice/OfflineSpeechRecognizer.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <numbers>

// Stand-ins for the dictation engine's services: capture that the test feeds, authorizers and a system
// recognizer that answer when the test says so, and an offline recognizer with scripted texts.
namespace DictationTestDoubles {

using namespace Qt::StringLiterals;

// Delivers what was posted to the main thread, and what that posted in turn: each hop of a chain (an answer
// from another thread, then the step it leads to) posts the next one.
inline void deliverPostedEvents()
{
    for (int round = 0; round < 8; ++round)
        QCoreApplication::sendPostedEvents();
}

// A buffer of `frames` frames of a sine of the given amplitude (0: silence), one channel.
inline Norvelia::AudioBuffer toneBuffer(int sampleRate, int frames, float amplitude, double frequency = 440,
    int channels = 1)
{
    Norvelia::AudioBuffer buffer {sampleRate, channels, std::vector<float>(std::size_t(frames * channels))};
    for (int frame = 0; frame < frames; ++frame) {
        const auto value =
            float(amplitude * std::sin(2 * std::numbers::pi * frequency * frame / double(sampleRate)));
        for (int channel = 0; channel < channels; ++channel)
            buffer.samples[std::size_t(frame * channels + channel)] = value;
    }
    return buffer;
}

// Capture whose buffers the test pushes (on the test's thread).
class FakeAudioCapture final : public Norvelia::AudioCapture {
public:
    Norvelia::AudioInputFormat format {1, 16000};
    std::optional<QString> startFailure;
    int startCount = 0;
    int stopCount = 0;

    Norvelia::AudioInputFormat inputFormat() override { return format; }

    std::optional<QString> start(int framesPerBuffer, BufferHandler newHandler) override
    {
        ++startCount;
        lastFramesPerBuffer = framesPerBuffer;
        if (startFailure)
            return startFailure;
        handler = std::move(newHandler);
        return std::nullopt;
    }

    void stop() override
    {
        ++stopCount;
        handler = {};
    }

    bool isRunning() const { return bool(handler); }

    // Hands the buffer to the engine, then delivers what the engine posted to the main thread.
    void push(const Norvelia::AudioBuffer& buffer)
    {
        hand(buffer);
        deliverPostedEvents();
    }

    // Hands the buffer over as the capture thread does; what it posts waits for the event loop.
    void hand(const Norvelia::AudioBuffer& buffer)
    {
        if (handler)
            handler(buffer);
    }

    int lastFramesPerBuffer = 0;

private:
    BufferHandler handler;
};

// Answers when the test calls answer(); until then the request is pending.
class FakeMicrophoneAuthorizer final : public Norvelia::MicrophoneAuthorizer {
public:
    Norvelia::MicrophoneAuthorization currentStatus = Norvelia::MicrophoneAuthorization::authorized;
    std::deque<std::function<void(bool)>> pendingAnswers;

    Norvelia::MicrophoneAuthorization status() override { return currentStatus; }
    void requestAccess(std::function<void(bool)> answer) override { pendingAnswers.push_back(std::move(answer)); }

    void answerOldest(bool isGranted)
    {
        if (pendingAnswers.empty())
            return;
        const auto answer = std::move(pendingAnswers.front());
        pendingAnswers.pop_front();
        answer(isGranted);
        deliverPostedEvents();
    }
};

// Answers at once with the set authorization, and counts the requests.
class FakeSpeechAuthorizer final : public Norvelia::SpeechAuthorizer {
public:
    Norvelia::SpeechAuthorization authorization = Norvelia::SpeechAuthorization::authorized;
    int requestCount = 0;

    void requestAuthorization(std::function<void(Norvelia::SpeechAuthorization)> answer) override
    {
        ++requestCount;
        answer(authorization);
    }
};

// A system recognizer that records its requests; the test delivers results and errors to the newest task.
class FakeSpeechRecognizer final : public Norvelia::SpeechRecognizer {
public:
    struct Request final : Norvelia::SpeechRecognitionRequest {
        QStringList contextualStrings;
        bool requiresOnDevice = false;
        int appendedBuffers = 0;
        bool isEnded = false;
        void appendAudio(const Norvelia::AudioBuffer&) override { ++appendedBuffers; }
        void endAudio() override { isEnded = true; }
    };

    struct Task final : Norvelia::SpeechRecognitionTask {
        ResultHandler handler;
        bool isCancelled = false;
        void cancel() override { isCancelled = true; }
    };

    bool isAvailableFlag = true;
    bool supportsOnDevice = false;
    std::vector<std::shared_ptr<Request>> requests;
    std::vector<std::shared_ptr<Task>> tasks;

    bool isAvailable() const override { return isAvailableFlag; }
    bool supportsOnDeviceRecognition() const override { return supportsOnDevice; }

    std::shared_ptr<Norvelia::SpeechRecognitionRequest> makeRequest(const QStringList& contextualStrings,
        bool requiresOnDevice) override
    {
        auto request = std::make_shared<Request>();
        request->contextualStrings = contextualStrings;
        request->requiresOnDevice = requiresOnDevice;
        requests.push_back(request);
        return request;
    }

    std::shared_ptr<Norvelia::SpeechRecognitionTask> startTask(std::shared_ptr<Norvelia::SpeechRecognitionRequest>,
        ResultHandler handler) override
    {
        auto task = std::make_shared<Task>();
        task->handler = std::move(handler);
        tasks.push_back(task);
        return task;
    }

    // Sends a result (or an error) through a task's handler, by default the newest task's, as the recognizer
    // would even after the task was cancelled.
    void deliverResult(const QString& text, bool isFinal, std::shared_ptr<Task> task = nullptr)
    {
        deliver(Norvelia::SpeechRecognitionResult {{}, text, isFinal}, std::nullopt, task);
    }

    void deliverError(qint64 code, const QString& description, std::shared_ptr<Task> task = nullptr)
    {
        deliver(std::nullopt, Norvelia::SpeechRecognitionError {u"kAFAssistantErrorDomain"_s, code, description},
            task);
    }

private:
    void deliver(std::optional<Norvelia::SpeechRecognitionResult> result,
        std::optional<Norvelia::SpeechRecognitionError> error, std::shared_ptr<Task> task)
    {
        const std::shared_ptr<Task> target = task ? task : tasks.back();
        target->handler(std::move(result), std::move(error));
        deliverPostedEvents();
    }
};

// A step of another thread that waits at pass() until the test releases it, so that the test sees what
// the main thread shows meanwhile. Releasing before the step comes lets it pass at once.
class HeldStep {
public:
    void pass()
    {
        entered.release();
        released.acquire();
    }

    void release(int count = 1) { released.release(count); }
    bool wasEntered() const { return entered.available() > 0; }

private:
    QSemaphore entered;
    QSemaphore released;
};

// An offline recognizer that answers from a script, one text per call (an empty script answers an empty
// list), and remembers what it was given. With `isHeld`, each call waits until the test releases it.
class ScriptedRecognizer final : public Norvelia::OfflineSpeechRecognizer {
public:
    std::optional<QStringList> transcribe(std::span<const float> samples,
        const std::function<bool()>& isCancelled) override
    {
        {
            const std::lock_guard guard(lock);
            sampleCounts.push_back(samples.size());
            threads.push_back(QThread::currentThread());
        }
        started.release();
        if (isHeld)
            released.acquire();
        const std::lock_guard guard(lock);
        if (isCancelled())
            ++cancelledCalls;
        if (script.empty())
            return QStringList();
        QStringList texts = script.front();
        script.pop_front();
        return texts;
    }

    void say(const QStringList& texts)
    {
        const std::lock_guard guard(lock);
        script.push_back(texts);
    }

    std::size_t callCount()
    {
        const std::lock_guard guard(lock);
        return sampleCounts.size();
    }

    std::atomic_bool isHeld = false;
    QSemaphore started;
    QSemaphore released;
    std::mutex lock;
    std::deque<QStringList> script;
    std::vector<std::size_t> sampleCounts;
    std::vector<QThread*> threads;
    int cancelledCalls = 0;
};

}
