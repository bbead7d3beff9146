/*
 * Runs dictation as a state machine on the main thread. start() first settles whether the chosen
 * offline model is ready, then asks for permissions, and only a granted answer opens the capture.
 * Captured buffers go to the offline accumulator or to the system recognition request, while their
 * levels are posted to the main thread. Phrases end through a repeating tick or through the
 * recognizer itself. Answers that arrive late are sorted out by three counters, one each for
 * permission requests, capture runs and segments, so whatever makes earlier work obsolete has to
 * raise the matching counter.
 */
#include "Norvelia/Voice/VoiceDictationEngine.h"

#include "Kestrine/Voice/VoiceLexicon.h"
#include "Norvelia/Voice/MainThreadStep.h"
#include "Norvelia/Voice/PCM16kAccumulator.h"
#include "Norvelia/Voice/SystemRecognitionTask.h"
#include "Norvelia/Voice/WhisperOfflineManager.h"

#include <algorithm>
#include <cmath>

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
// On the meter's scale: 0.06 corresponds to an RMS of 0.06 * 0.11 + 0.004 = 0.0106.
constexpr float systemSilenceLevel = 0.06f;
// The recognizer's code for "no speech heard".
constexpr qint64 noSpeechErrorCode = 1110;

}

// The parameter is moved into the member of the same name, so the later initializers and the body
// read this->services; the bare name would reach the emptied parameter. The members built from it
// rely on services being declared before them.
VoiceDictationEngine::VoiceDictationEngine(VoiceDictationServices services, QObject* parent)
    : QObject(parent)
    , contextualStrings(VoiceLexicon::screenplayTerms())
    , services(std::move(services))
    , silenceTimer(this->services.clock->makeTimer(Timer::Kind::repeating, [this] { silenceTick(); }))
    , permissions(this->services.microphone, this->services.speech)
    , systemRecognition(std::make_shared<SystemRecognitionTask>(this->services.recognizer))
    , offlinePasses(this->services.offline)
{
    connect(&permissions, &DictationPermissions::answered, this, &VoiceDictationEngine::finishPermission);
    connect(&offlinePasses, &OfflineTranscriptionPasses::transcribed, this, &VoiceDictationEngine::applyOfflineResult);
    if (this->services.offline) {
        connect(this->services.offline, &WhisperOfflineManager::stateChanged, this,
            &VoiceDictationEngine::offlineModelChanged);
    }
}

VoiceDictationEngine::~VoiceDictationEngine()
{
    silenceTimer->stop();
    offlinePasses.cancel();
    systemRecognition->cancel();
    if (isTapInstalled)
        services.capture->stop();
}

void VoiceDictationEngine::setState(const State& state)
{
    // The comparison includes the message, so a waiting state with a new progress text is still
    // announced, while an identical one is not.
    if (state == currentState)
        return;
    currentState = state;
    emit onStateChange(currentState);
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

// The order of the checks decides which text wins: a problem of the engine itself comes before the
// model's status, and work under way comes before a failure. Whatever is left counts as not
// downloaded and names the chosen tier.
std::optional<VoiceDictationEngine::State> VoiceDictationEngine::offlineModelState() const
{
    const WhisperOfflineManager& offline = *services.offline;
    if (offline.selectedEngineKind() != VoiceEngineKind::whisperOffline || offline.isModelReady())
        return std::nullopt;
    if (const std::optional<WhisperModelStatus> problem = offline.engineProblem())
        return State::error(problem->message);
    const WhisperModelStatus& status = offline.status();
    if (status.isPreparing())
        return State::waitingForModel(status.text());
    if (status.kind == WhisperModelStatus::Kind::error || status.kind == WhisperModelStatus::Kind::offline)
        return State::modelMissing(status.text());
    return State::modelMissing(u"离线模型未下载："_s + whisperModelTierTitle(offline.selectedTier()));
}

void VoiceDictationEngine::offlineModelChanged()
{
    // Only a start that waits for its model follows it; a running dictation keeps its path until it ends.
    if (currentState.kind != State::Kind::waitingForModel && currentState.kind != State::Kind::modelMissing)
        return;
    // No state to report means that the model became ready or that the system recognizer was
    // chosen meanwhile; either way the start goes on by itself, also from modelMissing.
    if (const std::optional<State> modelState = offlineModelState())
        setState(*modelState);
    else
        requestPermissions();
}

void VoiceDictationEngine::requestPermissions()
{
    // The path is fixed here, before the permissions, because speech permission is requested only
    // for the system path. Changing the engine later does not touch a running dictation.
    isUsingWhisper = services.offline->selectedEngineKind() == VoiceEngineKind::whisperOffline
        && services.offline->isModelReady();
    // The state comes first, since finishPermission accepts an answer only while requesting.
    // Raising the request number makes the answers to earlier requests stale.
    setState(State::requestingPermission());
    permissions.request(++permissionRequest, !isUsingWhisper);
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
    offlinePasses.reset();

    // A new number before the capture starts keeps levels still queued from an earlier run from
    // counting for this one.
    const quint64 run = ++captureRun;
    // The callback runs on the capture's thread, so it takes copies of the path flag and of both
    // shared pointers instead of reading the members, which belong to the main thread. The engine
    // is used only as the target of the posted level.
    const std::optional<QString> failure = services.capture->start(framesPerBuffer,
        [this, run, usesWhisper = isUsingWhisper, accumulator = offlinePasses.accumulator(),
            recognition = systemRecognition](const AudioBuffer& buffer) {
            if (usesWhisper)
                accumulator->append(buffer);
            else
                recognition->feed(buffer);
            runOnMainThread(this, [this, run, level = audioLevel(buffer)] { updateAudioLevel(run, level); });
        });
    // Set before the failure is looked at, so that stopAudio() also stops a capture that failed to
    // start.
    isTapInstalled = true;
    if (failure) {
        stopAudio();
        setState(State::error(u"无法启动麦克风："_s + *failure));
        return;
    }

    latestTranscript.clear();
    lastTranscriptTimestamp = 0;
    // Listening has to be the state before the recognition task starts, because results are
    // ignored in every other state.
    setState(State::listening());
    silenceTimer->start(tickInterval);
    if (!isUsingWhisper)
        startRecognitionTask();
}

// An RMS of 0.059 gives (0.059 - 0.004) / 0.11 = 0.5; anything from 0.114 up reads 1. Samples are
// interleaved, so stepping by the channel count stays on the first channel. An empty buffer
// returns 0 before the division by its frame count.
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
    // Pause detection gets every level; only the meter is thinned out below. With levels at 10.00,
    // 10.03 and 10.06 s after a longer gap, the meter shows the first and the third.
    if (isUsingWhisper)
        offlinePasses.hearLevel(level, time);
    if (time - lastLevelTimestamp >= meterInterval) {
        lastLevelTimestamp = time;
        emit onAudioLevel(level);
    }
}

void VoiceDictationEngine::silenceTick()
{
    if (!isListening())
        return;
    if (isUsingWhisper) {
        offlinePasses.drive(now(), segmentGeneration);
        return;
    }
    if (latestTranscript.isEmpty() || lastTranscriptTimestamp <= 0)
        return;
    // Checked only once per tick, so a phrase can end up to about 250 ms late: with the last
    // change at 20.0 s, a tick at 21.25 s is too early and the one at 21.5 s ends it. Sound at or
    // above the threshold holds the phrase open however old the transcript is.
    if (now() - lastTranscriptTimestamp >= systemSilence && latestAudioLevel < systemSilenceLevel)
        finishPhrase(latestTranscript);
}

// System path

void VoiceDictationEngine::startRecognitionTask()
{
    if (!services.recognizer)
        return;
    // Each request gets its own generation, which its callback carries along; results of the
    // request before it no longer match and are dropped.
    const quint64 generation = ++segmentGeneration;
    systemRecognition->start(contextualStrings,
        [this, generation](std::optional<SpeechRecognitionResult> result, std::optional<SpeechRecognitionError> error) {
            runOnMainThread(this, [this, generation, result = std::move(result), error = std::move(error)] {
                handleRecognitionResult(generation, result, error);
            });
        });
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
        // Only a changed text moves the time. A recognizer repeating the same partial result
        // therefore does not postpone the end of the phrase.
        if (text != latestTranscript)
            lastTranscriptTimestamp = now();
        latestTranscript = text;
        if (result->isFinal) {
            ++segmentGeneration;
            latestTranscript.clear();
            lastTranscriptTimestamp = 0;
            emit onFinalResult(text);
            // The receiver of the final result may have paused or stopped the engine in its slot,
            // so the state is checked again before a new request opens.
            if (isListening())
                startRecognitionTask();
        } else {
            emit onPartialResult(text);
        }
        return;
    }
    if (!error)
        return;

    // An error with text pending ends the phrase as a pause would, so the words already heard are
    // not lost.
    if (!latestTranscript.isEmpty()) {
        consecutiveErrors = 0;
        finishPhrase(latestTranscript);
        return;
    }
    // Neither case counts as a failure. leaveDevice() is not called for the no-speech code, and
    // when it returns true the request is simply started again.
    if (error->code == noSpeechErrorCode || systemRecognition->leaveDevice()) {
        startRecognitionTask();
        return;
    }
    // The first counted error is retried, and a second one in a row ends dictation with an error
    // state. Any result or rescued transcript in between sets the count back to 0.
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
    // Built before the clear below, because the callers pass latestTranscript itself by reference.
    const QString text = VoiceLexicon::punctuateChinese(transcript, true);
    ++segmentGeneration;
    latestTranscript.clear();
    lastTranscriptTimestamp = 0;
    emit onFinalResult(text);
    if (isListening())
        startRecognitionTask();
}

// Offline path

void VoiceDictationEngine::applyOfflineResult(quint64 generation, bool isFinal, const QString& text)
{
    // A partial text is kept as the latest transcript so that finishSegment(true) can still
    // deliver it as final. The timestamp is left alone, since the tick reads it only on the system
    // path.
    if (!isListening() || generation != segmentGeneration)
        return;
    if (isFinal) {
        latestTranscript.clear();
        emit onFinalResult(text);
    } else {
        latestTranscript = text;
        emit onPartialResult(text);
    }
}

// Finishing, stopping, restarting

void VoiceDictationEngine::finishSegment(bool emitFinal)
{
    // Raised before anything is cancelled or ended, so results those calls still bring about are
    // already stale. The state is not changed here; that is up to the caller.
    ++segmentGeneration;
    offlinePasses.cancel();

    const QString pending = latestTranscript;
    latestTranscript.clear();
    lastTranscriptTimestamp = 0;

    systemRecognition->end();

    if (emitFinal && !pending.isEmpty())
        emit onFinalResult(VoiceLexicon::punctuateChinese(pending, true));
}

void VoiceDictationEngine::stopAudio()
{
    silenceTimer->stop();
    latestAudioLevel = 0;
    systemRecognition->detachAudio();
    if (isTapInstalled) {
        services.capture->stop();
        // Besides avoiding a second stop, the cleared flag makes updateAudioLevel drop levels
        // still queued, so the 0 sent below stays the meter's last value.
        isTapInstalled = false;
    }
    emit onAudioLevel(0);
}

void VoiceDictationEngine::restartSegment()
{
    if (!isListening())
        return;
    // Capture and tick keep running; only the text and the recognition work start afresh.
    finishSegment(false);
    latestTranscript.clear();
    lastTranscriptTimestamp = 0;
    offlinePasses.reset();
    if (!isUsingWhisper)
        startRecognitionTask();
}

}
