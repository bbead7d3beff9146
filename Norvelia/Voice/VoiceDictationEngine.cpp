#include "Norvelia/Voice/VoiceDictationEngine.h"

#include "Kestrine/Voice/VoiceLexicon.h"
#include "Norvelia/Voice/PCM16kAccumulator.h"
#include "Norvelia/Voice/VoiceEngineModule.h"
#include "Norvelia/Voice/WhisperOfflineManager.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <mutex>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

using namespace std::chrono_literals;

constexpr auto tickInterval = 250ms;
// The meter gets at most one level per this many seconds.
constexpr double meterInterval = 0.05;
// System path: a transcript unchanged this long, while the level stays below the threshold, is final.
constexpr double systemSilence = 1.35;
constexpr float systemSilenceLevel = 0.06f;
// Offline path: a level from the threshold up is speech; this long after the last speech the buffer is
// transcribed as final; partial passes at most this often, each with at least the given samples.
constexpr float speechLevel = 0.055f;
constexpr double offlineSilence = 1.15;
constexpr double partialInterval = 1.2;
constexpr std::size_t minimumFinalSamples = 4800;
constexpr std::size_t minimumPartialSamples = 8000;
// The recognizer's code for "no speech heard".
constexpr qint64 noSpeechErrorCode = 1110;

const QString microphoneDeniedMessage = u"请在「系统设置 → 隐私与安全性 → 麦克风」中允许诺维澜笺"_s;

}

// The recognition request that the capture thread feeds, shared with the main thread under its lock. The
// capture thread only takes a reference under the lock and appends outside it.
class VoiceDictationEngine::RequestBox {
public:
    std::shared_ptr<SpeechRecognitionRequest> current() const
    {
        const std::lock_guard guard(lock);
        return currentRequest;
    }

    void setCurrent(std::shared_ptr<SpeechRecognitionRequest> request)
    {
        const std::lock_guard guard(lock);
        currentRequest = std::move(request);
    }

private:
    mutable std::mutex lock;
    std::shared_ptr<SpeechRecognitionRequest> currentRequest;
};

VoiceDictationServices VoiceDictationServices::standard(const QLocale& locale)
{
    return {
        std::make_shared<VoiceEngineModule::DeferredAudioCapture>(),
        std::make_shared<SystemMicrophoneAuthorizer>(),
        std::make_shared<SystemSpeechAuthorizer>(),
        systemSpeechRecognizer(locale),
        &WhisperOfflineManager::shared(),
        &steadySeconds,
        std::make_shared<TimerDictationTicker>(),
    };
}

VoiceDictationEngine::VoiceDictationEngine(const QLocale& locale, QObject* parent)
    : VoiceDictationEngine(VoiceDictationServices::standard(locale), parent)
{
}

VoiceDictationEngine::VoiceDictationEngine(VoiceDictationServices services, QObject* parent)
    : QObject(parent)
    , contextualStrings(VoiceLexicon::screenplayTerms())
    , services(std::move(services))
    , requestBox(std::make_shared<RequestBox>())
    , pcmAccumulator(std::make_shared<PCM16kAccumulator>())
{
    if (this->services.offline) {
        connect(this->services.offline, &WhisperOfflineManager::stateChanged, this,
            &VoiceDictationEngine::offlineModelChanged);
    }
}

VoiceDictationEngine::~VoiceDictationEngine()
{
    services.ticker->stop();
    if (whisperTask)
        whisperTask->cancel();
    if (task)
        task->cancel();
    if (isTapInstalled)
        services.capture->stop();
}

void VoiceDictationEngine::setState(const State& state)
{
    if (state == currentState)
        return;
    currentState = state;
    if (onStateChange)
        onStateChange(currentState);
}

void VoiceDictationEngine::onMainThread(std::function<void()> step)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [engine = QPointer<VoiceDictationEngine>(this), step = std::move(step)] {
            if (engine)
                step();
        },
        Qt::QueuedConnection);
}

// Permissions

void VoiceDictationEngine::start()
{
    if (currentState.kind == State::Kind::requestingPermission || isListening()
        || currentState.kind == State::Kind::waitingForModel)
        return;
    consecutiveErrors = 0;
    // Linux has no system recognizer to fall back to: the author is told where the chosen model stands.
    if (const std::optional<State> modelState = offlineModelState()) {
        setState(*modelState);
        return;
    }
    requestPermissions();
}

void VoiceDictationEngine::downloadModel()
{
    services.offline->startDownload();
}

std::optional<VoiceDictationEngine::State> VoiceDictationEngine::offlineModelState() const
{
    const WhisperOfflineManager& offline = *services.offline;
    if (offline.selectedEngineKind() != VoiceEngineKind::whisperOffline || offline.isModelReady())
        return std::nullopt;
    if (const std::optional<QString> problem = offline.processorProblem())
        return State::error(*problem);
    const WhisperModelStatus& status = offline.status();
    if (status.isPreparing())
        return State::waitingForModel(status.text());
    if (status.kind == WhisperModelStatus::Kind::error)
        return State::modelMissing(status.text());
    return State::modelMissing(u"离线模型未下载："_s + whisperModelTierTitle(offline.selectedTier()));
}

void VoiceDictationEngine::offlineModelChanged()
{
    // Only a start that waits for its model follows it; a running dictation keeps its path until it ends.
    if (currentState.kind != State::Kind::waitingForModel && currentState.kind != State::Kind::modelMissing)
        return;
    if (const std::optional<State> modelState = offlineModelState())
        setState(*modelState);
    else
        requestPermissions();
}

void VoiceDictationEngine::requestPermissions()
{
    isUsingWhisper = services.offline->selectedEngineKind() == VoiceEngineKind::whisperOffline
        && services.offline->isModelReady();
    setState(State::requestingPermission());
    const quint64 request = ++permissionRequest;

    switch (services.microphone->status()) {
    case MicrophoneAuthorization::restricted:
    case MicrophoneAuthorization::denied:
        setState(State::error(microphoneDeniedMessage));
        return;
    case MicrophoneAuthorization::notDetermined:
        services.microphone->requestAccess([this, request](bool isGranted) {
            onMainThread([this, request, isGranted] {
                if (isGranted)
                    continueWithSpeechAuthorization(request);
                else
                    finishPermission(request, false, microphoneDeniedMessage);
            });
        });
        return;
    case MicrophoneAuthorization::authorized:
        continueWithSpeechAuthorization(request);
        return;
    case MicrophoneAuthorization::unknown:
        break;
    }
    setState(State::error(u"无法访问麦克风"_s));
}

void VoiceDictationEngine::continueWithSpeechAuthorization(quint64 request)
{
    if (isUsingWhisper) {
        onMainThread([this, request] { finishPermission(request, true, {}); });
        return;
    }
    services.speech->requestAuthorization([this, request](SpeechAuthorization authorization) {
        onMainThread([this, request, authorization] {
            switch (authorization) {
            case SpeechAuthorization::authorized:
                finishPermission(request, true, {});
                return;
            case SpeechAuthorization::notDetermined:
                finishPermission(request, false, u"尚未获得语音识别授权"_s);
                return;
            case SpeechAuthorization::denied:
                finishPermission(request, false, u"请在「系统设置 → 隐私与安全性 → 语音识别」中允许诺维澜笺"_s);
                return;
            case SpeechAuthorization::restricted:
                finishPermission(request, false, u"此设备限制了系统语音识别"_s);
                return;
            case SpeechAuthorization::unknown:
                break;
            }
            finishPermission(request, false, u"无法获取语音识别授权"_s);
        });
    });
}

void VoiceDictationEngine::finishPermission(quint64 request, bool isGranted, const QString& message)
{
    // An answer that arrives after the author stopped (or started again) belongs to no current start.
    if (request != permissionRequest || currentState.kind != State::Kind::requestingPermission)
        return;
    if (isGranted)
        beginListening();
    else
        setState(State::error(message.isEmpty() ? u"需要麦克风与语音识别权限"_s : message));
}

// Capture

void VoiceDictationEngine::beginListening()
{
    if (!isUsingWhisper && (!services.recognizer || !services.recognizer->isAvailable())) {
        setState(State::error(systemRecognizerUnavailableText()
            + u"，请在语音槽设置中将识别引擎切换为「Whisper 离线高精度」并下载模型"_s));
        return;
    }
    if (!services.capture->inputFormat().hasInput()) {
        setState(State::error(u"未检测到可用麦克风输入设备"_s));
        return;
    }
    if (isTapInstalled) {
        services.capture->stop();
        isTapInstalled = false;
    }
    pcmAccumulator->reset();

    const quint64 run = ++captureRun;
    const std::optional<QString> failure = services.capture->start(framesPerBuffer,
        [this, run, usesWhisper = isUsingWhisper, accumulator = pcmAccumulator, box = requestBox](
            const AudioBuffer& buffer) {
            if (usesWhisper) {
                accumulator->append(buffer);
            } else if (const std::shared_ptr<SpeechRecognitionRequest> current = box->current()) {
                current->appendAudio(buffer);
            }
            onMainThread([this, run, level = audioLevel(buffer)] { updateAudioLevel(run, level); });
        });
    isTapInstalled = true;
    if (failure) {
        stopAudio();
        setState(State::error(u"无法启动麦克风："_s + *failure));
        return;
    }

    latestTranscript.clear();
    lastTranscriptTimestamp = 0;
    whisperHasSpeech = false;
    lastSpeechTimestamp = 0;
    lastWhisperPartialTimestamp = 0;
    setState(State::listening());
    services.ticker->stop();
    services.ticker->start(tickInterval, [this] { silenceTick(); });
    if (!isUsingWhisper)
        startRecognitionTask();
}

float VoiceDictationEngine::audioLevel(const AudioBuffer& buffer)
{
    const qsizetype frames = buffer.frameCount();
    if (frames == 0)
        return 0;
    float sum = 0;
    for (qsizetype frame = 0; frame < frames; ++frame) {
        const float sample = buffer.samples[std::size_t(frame * buffer.channelCount)];
        sum += sample * sample;
    }
    const float rms = std::sqrt(sum / float(frames));
    return std::clamp((rms - 0.004f) / 0.11f, 0.0f, 1.0f);
}

void VoiceDictationEngine::updateAudioLevel(quint64 run, float level)
{
    // Buffers read before a stop arrive after it; they belong to no running capture.
    if (run != captureRun || !isTapInstalled)
        return;
    latestAudioLevel = level;
    const double time = now();
    if (isUsingWhisper && level >= speechLevel) {
        whisperHasSpeech = true;
        lastSpeechTimestamp = time;
    }
    if (time - lastLevelTimestamp >= meterInterval) {
        lastLevelTimestamp = time;
        if (onAudioLevel)
            onAudioLevel(level);
    }
}

// System path

void VoiceDictationEngine::startRecognitionTask()
{
    if (!services.recognizer)
        return;
    endRecognitionTask();

    const quint64 generation = ++segmentGeneration;
    request = services.recognizer->makeRequest(contextualStrings,
        prefersOnDevice && services.recognizer->supportsOnDeviceRecognition());
    requestBox->setCurrent(request);
    task = services.recognizer->startTask(request,
        [this, generation](std::optional<SpeechRecognitionResult> result, std::optional<SpeechRecognitionError> error) {
            onMainThread([this, generation, result = std::move(result), error = std::move(error)] {
                handleRecognitionResult(generation, result, error);
            });
        });
}

void VoiceDictationEngine::endRecognitionTask()
{
    requestBox->setCurrent(nullptr);
    if (request)
        request->endAudio();
    if (task)
        task->cancel();
    request.reset();
    task.reset();
}

void VoiceDictationEngine::handleRecognitionResult(quint64 generation,
    const std::optional<SpeechRecognitionResult>& result, const std::optional<SpeechRecognitionError>& error)
{
    if (generation != segmentGeneration || !isListening())
        return;

    if (result) {
        consecutiveErrors = 0;
        const QString text =
            VoiceLexicon::reconstructWithPauses(result->segments, result->formattedString, result->isFinal);
        if (text != latestTranscript)
            lastTranscriptTimestamp = now();
        latestTranscript = text;
        if (result->isFinal) {
            ++segmentGeneration;
            latestTranscript.clear();
            lastTranscriptTimestamp = 0;
            deliverFinal(text);
            if (isListening())
                startRecognitionTask();
        } else if (onPartialResult) {
            onPartialResult(text);
        }
        return;
    }
    if (!error)
        return;

    if (!latestTranscript.isEmpty()) {
        consecutiveErrors = 0;
        finishPhrase(latestTranscript);
        return;
    }
    if (error->code == noSpeechErrorCode) {
        startRecognitionTask();
        return;
    }
    if (prefersOnDevice && services.recognizer->supportsOnDeviceRecognition()) {
        prefersOnDevice = false;
        startRecognitionTask();
        return;
    }
    ++consecutiveErrors;
    if (consecutiveErrors > 1) {
        finishSegment(false);
        stopAudio();
        setState(State::error(u"语音识别不可用："_s + error->description));
        return;
    }
    startRecognitionTask();
}

// Punctuates the pending transcript as a final result and opens a new request for the next phrase.
void VoiceDictationEngine::finishPhrase(const QString& transcript)
{
    const QString text = VoiceLexicon::punctuateChinese(transcript, true);
    ++segmentGeneration;
    latestTranscript.clear();
    lastTranscriptTimestamp = 0;
    deliverFinal(text);
    if (isListening())
        startRecognitionTask();
}

void VoiceDictationEngine::deliverFinal(const QString& text)
{
    if (onFinalResult)
        onFinalResult(text);
}

void VoiceDictationEngine::silenceTick()
{
    if (!isListening())
        return;
    if (isUsingWhisper) {
        driveOfflinePasses();
        return;
    }
    if (latestTranscript.isEmpty() || lastTranscriptTimestamp <= 0)
        return;
    if (now() - lastTranscriptTimestamp >= systemSilence && latestAudioLevel < systemSilenceLevel)
        finishPhrase(latestTranscript);
}

// Offline path

void VoiceDictationEngine::driveOfflinePasses()
{
    if (!whisperHasSpeech || isWhisperPassRunning)
        return;
    const double time = now();
    if (time - lastSpeechTimestamp >= offlineSilence) {
        std::vector<float> samples = pcmAccumulator->drainSamples();
        whisperHasSpeech = false;
        lastWhisperPartialTimestamp = 0;
        if (samples.size() >= minimumFinalSamples)
            startOfflinePass(std::move(samples), true);
        return;
    }
    if (time - lastWhisperPartialTimestamp >= partialInterval) {
        std::vector<float> samples = pcmAccumulator->snapshot();
        if (samples.size() < minimumPartialSamples)
            return;
        lastWhisperPartialTimestamp = time;
        startOfflinePass(std::move(samples), false);
    }
}

void VoiceDictationEngine::startOfflinePass(std::vector<float> samples, bool isFinal)
{
    const quint64 pass = ++whisperPass;
    const quint64 generation = segmentGeneration;
    isWhisperPassRunning = true;
    whisperTask = services.offline->transcribe(std::move(samples), isFinal, this,
        [this, pass, generation, isFinal](const std::optional<QString>& text) {
            applyOfflineResult(pass, generation, isFinal, text);
        });
}

void VoiceDictationEngine::applyOfflineResult(quint64 pass, quint64 generation, bool isFinal,
    const std::optional<QString>& text)
{
    // Only the running pass frees the way for the next one: a pass cancelled with its segment may end
    // while a newer one runs.
    if (pass == whisperPass) {
        isWhisperPassRunning = false;
        whisperTask.reset();
    }
    if (!isListening() || generation != segmentGeneration || !text || text->isEmpty())
        return;
    if (isFinal) {
        latestTranscript.clear();
        deliverFinal(*text);
    } else {
        latestTranscript = *text;
        if (onPartialResult)
            onPartialResult(*text);
    }
}

// Finishing, stopping, restarting

void VoiceDictationEngine::finishSegment(bool emitFinal)
{
    ++segmentGeneration;
    if (whisperTask)
        whisperTask->cancel();
    whisperTask.reset();
    isWhisperPassRunning = false;
    whisperHasSpeech = false;
    pcmAccumulator->reset();

    const QString pending = latestTranscript;
    latestTranscript.clear();
    lastTranscriptTimestamp = 0;

    endRecognitionTask();

    if (emitFinal && !pending.isEmpty())
        deliverFinal(VoiceLexicon::punctuateChinese(pending, true));
}

void VoiceDictationEngine::stopAudio()
{
    services.ticker->stop();
    latestAudioLevel = 0;
    requestBox->setCurrent(nullptr);
    if (isTapInstalled) {
        services.capture->stop();
        isTapInstalled = false;
    }
    if (onAudioLevel)
        onAudioLevel(0);
}

void VoiceDictationEngine::restartSegment()
{
    if (!isListening())
        return;
    finishSegment(false);
    latestTranscript.clear();
    lastTranscriptTimestamp = 0;
    whisperHasSpeech = false;
    lastSpeechTimestamp = 0;
    lastWhisperPartialTimestamp = 0;
    pcmAccumulator->reset();
    if (!isUsingWhisper)
        startRecognitionTask();
}

}
