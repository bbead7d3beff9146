/*
 * Drives the dictation engine from permission to final text with fakes for the microphone, the
 * permissions, the system recognizer, the audio capture and the clock. The fixture wires them into
 * an engine and records each state, partial text, final text and level it reports; tests start the
 * engine, push buffers, move the clock and fire the tick by hand, then compare the recordings. The
 * system path is answered directly by a fake recognizer. The offline path runs through a
 * WhisperOfflineManager working on another thread, so its tests wait in the event loop and hold
 * the worker at chosen steps to fix the order of events. An engine uses its manager through a raw
 * pointer, so the engine has to be destroyed first whenever the two are replaced.
 */
#include "DictationTestDoubles.h"
#include "Kestrine/Voice/VoiceLexicon.h"
#include "KestrinePrinters.h"
#include "LocalModelServer.h"
#include "ManualClock.h"
#include "Norvelia/Voice/VoiceDictationEngine.h"
#include "Norvelia/Voice/VoiceWritingBar.h"
#include "Norvelia/Voice/WhisperModelCheck.h"
#include "OfflineModelSetup.h"

#include <QLabel>
#include <QNetworkProxy>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;
using namespace DictationTestDoubles;
using namespace VoiceTestSupport;

using State = VoiceDictationEngine::State;

namespace {

// Shared by the denied, restricted and asked-and-refused cases; an unknown status has a message of
// its own.
const QString microphoneMessage = u"请在「系统设置 → 隐私与安全性 → 麦克风」中允许诺维澜笺"_s;

// A loud 16 kHz buffer (level 1) and a quiet one (level 0), 1024 frames each.
AudioBuffer loudBuffer()
{
    // At 16 kHz, 1024 frames last 0.064 s. The offline tests count in these units: 10 buffers are
    // 10240 samples or 0.64 s, 5 are 0.32 s and 2 are 0.128 s.
    return toneBuffer(16000, VoiceDictationEngine::framesPerBuffer, 0.5f);
}

AudioBuffer quietBuffer()
{
    // Amplitude 0 keeps the level at 0, yet the samples still count as audio: quiet buffers pushed
    // after speech lengthen what the final offline pass receives.
    return toneBuffer(16000, VoiceDictationEngine::framesPerBuffer, 0);
}

// An engine on fakes, with everything it reports recorded. The system recognizer is chosen and the offline
// manager has no model unless the test installs one through offlineReady() or makes a manager of its own.
class DictationEngineTest : public testing::Test {
protected:
    void SetUp() override { makeEngine(); }
    // A step a test left held would keep the manager's worker waiting for ever.
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the worker is let go before
        // the manager's destructor runs. 100 is simply more than a test can be held for; the
        // longest list of hash reports here has seven entries.
        hashStep.release(100);
        loadStep.release(100);
    }

    // A null systemRecognizer stands for the fixture's own fake, so an engine with no recognizer
    // at all needs the separate flag.
    void makeEngine(std::shared_ptr<SpeechRecognizer> systemRecognizer = nullptr, bool hasNoRecognizer = false)
    {
        // The old engine goes first because it was given the manager as a raw pointer. An existing
        // manager is kept, which lets offlineReady() and makeHeldManager() put theirs in place
        // before calling this.
        engine.reset();
        if (!manager)
            manager = setup.managerWith(offlineRecognizer);
        // The fakes are handed over as shared pointers, so a test can go on steering and
        // inspecting the same objects after the engine is built.
        VoiceDictationServices services {capture, microphone, speech,
            hasNoRecognizer ? nullptr : (systemRecognizer ? systemRecognizer : recognizer), manager.get(),
            clock};
        engine = std::make_unique<VoiceDictationEngine>(services);
        // The recordings belong to the fixture and are not cleared here. A test that builds
        // several engines has to clear the ones it compares, or it sees the reports of earlier
        // engines too.
        QObject::connect(engine.get(), &VoiceDictationEngine::onStateChange,
            [this](const State& state) { states.push_back(state); });
        QObject::connect(engine.get(), &VoiceDictationEngine::onPartialResult,
            [this](const QString& text) { partials.append(text); });
        QObject::connect(engine.get(), &VoiceDictationEngine::onFinalResult,
            [this](const QString& text) { finals.append(text); });
        QObject::connect(engine.get(), &VoiceDictationEngine::onAudioLevel, [this](float level) { levels.push_back(level); });
    }

    // The offline engine chosen and its model loaded (a scripted recognizer).
    void offlineReady()
    {
        // The model is installed and chosen before the new manager is made, so that manager finds
        // it ready from the beginning. The engine is dropped before the manager it points to.
        setup.installModel(WhisperModelTier::small, "scripted model");
        setup.choose(VoiceEngineKind::whisperOffline);
        engine.reset();
        manager.reset();
        manager = setup.managerWith(offlineRecognizer);
        ASSERT_TRUE(manager->isModelReady());
        makeEngine();
    }

    // A manager that downloads from the local repository, on a processor that lacks `missing`, and whose
    // loading of a model waits for the test's release. Its hashing makes the reports of hashReports, each
    // followed by a wait for a release, and then hashes.
    void makeHeldManager(const QStringList& missing = {})
    {
        // Sends the requests straight to the local server even on a machine with a proxy
        // configured. The setting holds for the whole process, not just for this manager.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        engine.reset();
        manager.reset();
        // Runs when the manager loads a model, and blocks there until loadStep is released. That
        // keeps the loading state in place long enough for a test to wait for it.
        WhisperOfflineServices services = setup.services([this](const QString&) {
            loadStep.pass();
            return std::shared_ptr<OfflineSpeechRecognizer>(offlineRecognizer);
        });
        services.repository = server.repository();
        // Captured by copy, since the function is called after this method has returned and its
        // argument is gone.
        services.missingInstructionSets = [missing] { return missing; };
        // hashReports is read through the fixture when hashing runs, so a test sets it before the
        // check begins. Waiting after each report lets the test see that report's state before the
        // next one replaces it. The value returned is the real hash of the device's content,
        // whatever fractions were reported.
        services.hashModel = [this](QIODevice& device, const WhisperModelCheck::Progress& onProgress) {
            for (const double fraction : hashReports) {
                onProgress(fraction);
                hashStep.pass();
            }
            return WhisperModelCheck::sha256(device);
        };
        manager = std::make_unique<WhisperOfflineManager>(services);
        makeEngine();
    }

    bool waitForState(const State& state)
    {
        // Runs the event loop while waiting, so results posted by the worker can arrive. It
        // returns as soon as the state matches; 20 s is only the limit for failure. A state that
        // passes quickly could be missed, which is why tests hold the worker at the states they
        // wait for.
        return QTest::qWaitFor([&] { return engine->state() == state; }, 20000);
    }

    // Starts and answers every permission at once; the engine then listens.
    void startListening()
    {
        engine->start();
        deliverPostedEvents();
        ASSERT_EQ(engine->state(), State::listening());
    }

    void pushFor(const AudioBuffer& buffer, int count)
    {
        // Pushing audio does not move the manual clock. Ten buffers hold 0.64 s of sound but
        // arrive at a single moment, so amounts of audio and lengths of pauses are set
        // independently.
        for (int index = 0; index < count; ++index)
            capture->push(buffer);
    }

    // Moves the time on; the engine's tick runs only where the test fires it (fireTick).
    void advance(double seconds)
    {
        // The cast cuts off anything below a nanosecond. Steps such as 0.03125 are exact in binary
        // and become exactly 31,250,000 ns, so sums of steps land where the tests expect them.
        clock->skip(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
    }
    void fireTick() { clock->fireRepeating(); }
    // A repeating interval registered with the clock means that the engine's timer is running;
    // after a stop or a failed start there must be none.
    bool isTicking() const { return !clock->repeatingIntervals().empty(); }

    // Waits until every offline pass started so far has been answered: the manager runs passes one at a
    // time and answers them in order, so a pass of the test's own, started now, is answered last.
    bool waitForOfflineWork()
    {
        bool isAnswered = false;
        QObject receiver;
        // The buffer has the smallest length the manager takes. This pass reaches the scripted
        // recognizer like the engine's own, so a test that counts calls afterwards has to include
        // it.
        manager->transcribe(std::vector<float>(WhisperOfflineManager::minimumSamples), false, &receiver,
            [&](const std::optional<QString>&) { isAnswered = true; });
        return QTest::qWaitFor([&] { return isAnswered; }, 20000);
    }

    // Waits for the offline passes so far to be answered.
    bool waitForResults(qsizetype partialCount, qsizetype finalCount)
    {
        // Waits for at least these counts, so a surplus result does not run into the time limit;
        // it shows up when the test compares the whole lists.
        return QTest::qWaitFor([&] { return partials.size() >= partialCount && finals.size() >= finalCount; }, 20000);
    }

    // Members are destroyed from the last to the first: the engine before the manager it points
    // to, and the manager before the steps, the server and the recognizer its worker may still
    // use. Keep that order when adding members.
    OfflineModelSetup setup {VoiceEngineKind::appleSystem};
    std::shared_ptr<ScriptedRecognizer> offlineRecognizer = std::make_shared<ScriptedRecognizer>();
    LocalModelServer server;
    HeldStep hashStep;
    // By default hashing reports once and then waits once, so a single release of hashStep lets it
    // finish.
    std::vector<double> hashReports = {0};
    HeldStep loadStep;
    std::unique_ptr<WhisperOfflineManager> manager;
    std::shared_ptr<FakeAudioCapture> capture = std::make_shared<FakeAudioCapture>();
    std::shared_ptr<FakeMicrophoneAuthorizer> microphone = std::make_shared<FakeMicrophoneAuthorizer>();
    std::shared_ptr<FakeSpeechAuthorizer> speech = std::make_shared<FakeSpeechAuthorizer>();
    std::shared_ptr<FakeSpeechRecognizer> recognizer = std::make_shared<FakeSpeechRecognizer>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<VoiceDictationEngine> engine;

    std::vector<State> states;
    QStringList partials;
    QStringList finals;
    std::vector<float> levels;
};

}

// Permissions and start

TEST_F(DictationEngineTest, MicrophoneAnswersEndAsTheyShould)
{
    // `answer` is empty where the status settles the matter without a question. Where it has a
    // value, the fake keeps the request pending until the test answers it.
    struct Case {
        const char* name;
        MicrophoneAuthorization status;
        std::optional<bool> answer;
        State expected;
    };
    const std::vector<Case> cases = {
        {"denied", MicrophoneAuthorization::denied, std::nullopt, State::error(microphoneMessage)},
        {"restricted", MicrophoneAuthorization::restricted, std::nullopt, State::error(microphoneMessage)},
        {"an unknown value", MicrophoneAuthorization::unknown, std::nullopt, State::error(u"无法访问麦克风"_s)},
        {"asked and refused", MicrophoneAuthorization::notDetermined, false, State::error(microphoneMessage)},
        {"asked and granted", MicrophoneAuthorization::notDetermined, true, State::listening()},
        {"authorized", MicrophoneAuthorization::authorized, std::nullopt, State::listening()},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Cleared in each case so that states.front() is the first state of this case's start.
        states.clear();
        makeEngine();
        microphone->currentStatus = testCase.status;

        engine->start();
        deliverPostedEvents();
        // Tests whether there is an answer, not what it is: a refusal is an optional holding false
        // and enters this branch as well.
        if (testCase.answer) {
            EXPECT_EQ(engine->state(), State::requestingPermission());
            microphone->answerOldest(*testCase.answer);
        }

        EXPECT_EQ(engine->state(), testCase.expected);
        // Even a status that is refused at once is reported as a request first, so every case
        // begins with the same state.
        EXPECT_EQ(states.front(), State::requestingPermission());
        EXPECT_EQ(capture->isRunning(), testCase.expected == State::listening());
        // The cases share one capture. Left running, it would spoil the next case's check that a
        // refused microphone starts nothing.
        engine->stopAudio();
    }
}

TEST_F(DictationEngineTest, SpeechAnswersOnTheSystemPathEndAsTheyShould)
{
    struct Case {
        const char* name;
        SpeechAuthorization authorization;
        State expected;
    };
    const std::vector<Case> cases = {
        {"authorized", SpeechAuthorization::authorized, State::listening()},
        {"not determined", SpeechAuthorization::notDetermined, State::error(u"尚未获得语音识别授权"_s)},
        {"denied", SpeechAuthorization::denied,
            State::error(u"请在「系统设置 → 隐私与安全性 → 语音识别」中允许诺维澜笺"_s)},
        {"restricted", SpeechAuthorization::restricted, State::error(u"此设备限制了系统语音识别"_s)},
        {"an unknown value", SpeechAuthorization::unknown, State::error(u"无法获取语音识别授权"_s)},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        makeEngine();
        speech->authorization = testCase.authorization;
        // The speech fake is shared and its count grows from case to case, so each case checks the
        // difference: exactly one request for a start on the system path.
        const int asked = speech->requestCount;

        engine->start();
        deliverPostedEvents();

        EXPECT_EQ(speech->requestCount, asked + 1);
        EXPECT_EQ(engine->state(), testCase.expected);
        engine->stopAudio();
    }
}

TEST_F(DictationEngineTest, TheOfflinePathAsksNoSpeechPermission)
{
    offlineReady();
    startListening();

    EXPECT_EQ(speech->requestCount, 0);
    EXPECT_TRUE(recognizer->requests.empty());
}

// The offline model while it is not ready

TEST_F(DictationEngineTest, OfflineChosenWithoutAModelSaysWhichIsMissingAndFallsBackToNothing)
{
    struct Case {
        const char* name;
        WhisperModelTier tier;
        QString message;
    };
    const Case cases[] = {
        {"Small", WhisperModelTier::small, u"离线模型未下载：Small 轻快中文版（约 250 MB）"_s},
        {"Turbo", WhisperModelTier::largeV3Turbo, u"离线模型未下载：Large-v3 Turbo 旗舰版（约 630 MB）"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Only the choice changes between the cases; engine and manager stay the same, so the
        // message has to follow the tier chosen at the time of the start.
        setup.choose(VoiceEngineKind::whisperOffline, testCase.tier);
        ASSERT_FALSE(manager->isModelReady());

        engine->start();
        deliverPostedEvents();
        EXPECT_EQ(engine->state(), State::modelMissing(testCase.message));
        // Starting again says the same.
        engine->start();
        deliverPostedEvents();
        EXPECT_EQ(engine->state(), State::modelMissing(testCase.message));
        EXPECT_FALSE(engine->state().isListeningOrAboutTo());

        EXPECT_EQ(speech->requestCount, 0);
        EXPECT_TRUE(recognizer->requests.empty());
        EXPECT_EQ(capture->startCount, 0);
        // Puts the engine back to idle, so the next case's message can only come from its own
        // start and not from a state left behind.
        engine->setState(State::idle());
    }
}

TEST_F(DictationEngineTest, ADownloadAskedForShowsItsProgressAndItsLoadThenListensOffline)
{
    // The server stops halfway, after 200,000 of the 400,000 bytes, which makes 50% a lasting
    // state that can be waited for. The rest is sent on resume().
    const QByteArray model(400'000, 'm');
    const QString fileName = WhisperModelCatalog::standard().entry(WhisperModelTier::small).file.name;
    setup.pinModel(WhisperModelTier::small, model, fileName);
    server.serve(fileName, LocalModelServer::Response::heldHalfway(model));
    setup.choose(VoiceEngineKind::whisperOffline);
    makeHeldManager();
    engine->start();
    ASSERT_EQ(engine->state().kind, State::Kind::modelMissing);

    engine->downloadModel();
    ASSERT_TRUE(waitForState(State::waitingForModel(u"正在下载离线模型 50%…"_s)));
    EXPECT_TRUE(engine->state().isListeningOrAboutTo());
    server.resume();
    ASSERT_TRUE(waitForState(State::waitingForModel(u"正在加载神经网络引擎…"_s)));
    loadStep.release();
    ASSERT_TRUE(waitForState(State::listening()));

    // The download checked the file on its way in: loading it hashed nothing again.
    EXPECT_FALSE(hashStep.wasEntered());
    // How many progress states a download reports depends on how its data arrives, so only the
    // last three are compared. The waits above have already ensured that there are more than
    // three.
    const std::vector<State> ending(states.end() - 3, states.end());
    EXPECT_EQ(ending, (std::vector<State> {State::waitingForModel(u"正在加载神经网络引擎…"_s),
                          State::requestingPermission(), State::listening()}));
    EXPECT_EQ(speech->requestCount, 0);
    EXPECT_TRUE(recognizer->requests.empty());
    EXPECT_EQ(capture->startCount, 1);
}

TEST_F(DictationEngineTest, AModelAtHandShowsHowFarItsCheckHasComeInTheBarThenItsLoadThenListens)
{
    setup.installModel(WhisperModelTier::small, "model bytes");
    setup.choose(VoiceEngineKind::whisperOffline);
    // Seven reports give five different messages. 0 and 0.004 both show 0%, and the repeated state
    // is not reported; 0.999 is cut to 99% rather than rounded to 100%; 1 and 1.3 both show 100%,
    // as the percentage is capped.
    hashReports = {0, 0.004, 0.25, 0.5, 0.999, 1, 1.3};
    makeHeldManager();
    VoiceWritingBar bar;
    bar.resize(900, VoiceWritingBar::barHeight);
    bar.setVoiceMode(true);
    bar.show();
    QStringList shown;
    // Follows the text in the bar's label rather than the state's message, so the bar's own
    // handling is tested too. With the bar as context object the connection ends with the bar,
    // which goes at the end of the test, before the fixture's engine.
    QObject::connect(engine.get(), &VoiceDictationEngine::onStateChange, &bar, [&](const State& state) {
        bar.updateState(state);
        shown.append(bar.findChild<QLabel*>(u"voice.status"_s)->text());
    });
    engine->start();

    const State begun = State::waitingForModel(u"正在校验离线模型 0%…"_s);
    ASSERT_TRUE(waitForState(begun));
    EXPECT_TRUE(engine->state().isListeningOrAboutTo());
    // Asked again while waiting: nothing changes.
    engine->start();
    EXPECT_EQ(engine->state(), begun);
    // One release for each report, since hashing waits after every one of them. With fewer it
    // would never reach the load.
    hashStep.release(int(hashReports.size()));
    ASSERT_TRUE(waitForState(State::waitingForModel(u"正在加载神经网络引擎…"_s)));
    loadStep.release();
    ASSERT_TRUE(waitForState(State::listening()));

    // From the first report of the check on (the load was shown while the check had not yet begun).
    ASSERT_TRUE(shown.contains(begun.message));
    EXPECT_EQ(shown.sliced(shown.indexOf(begun.message)),
        (QStringList {u"正在校验离线模型 0%…"_s, u"正在校验离线模型 25%…"_s, u"正在校验离线模型 50%…"_s,
            u"正在校验离线模型 99%…"_s, u"正在校验离线模型 100%…"_s, u"正在加载神经网络引擎…"_s, u"请求权限…"_s,
            u"听写中"_s}));
    EXPECT_EQ(speech->requestCount, 0);
    EXPECT_EQ(capture->startCount, 1);
}

TEST_F(DictationEngineTest, AFailedDownloadLeavesTheModelMissingWithItsReason)
{
    // The model's name is pinned but the server is given nothing to serve under it, so the
    // download is answered with 404. The reason must end up in the missing-model state, from which
    // a download can be asked for again.
    setup.pinModel(WhisperModelTier::small, "model bytes", u"ggml-small-q8_0.bin"_s);
    setup.choose(VoiceEngineKind::whisperOffline);
    makeHeldManager();
    engine->start();

    engine->downloadModel();
    ASSERT_TRUE(waitForState(State::modelMissing(u"模型异常：模型下载失败：服务器返回 HTTP 404"_s)));
    EXPECT_EQ(speech->requestCount, 0);
    EXPECT_EQ(capture->startCount, 0);
}

TEST_F(DictationEngineTest, AProcessorThatCannotRunTheModelSaysSoAndDownloadsNothing)
{
    setup.pinModel(WhisperModelTier::small, "model bytes", u"ggml-small-q8_0.bin"_s);
    setup.choose(VoiceEngineKind::whisperOffline);
    makeHeldManager({u"AVX2"_s, u"FMA"_s});
    const State expected = State::error(u"这台电脑的处理器不支持离线语音识别（需要 AVX2、FMA）"_s);

    engine->start();
    // Checked without delivering events: the refusal has to come from within start() itself. The
    // download request below must leave the same state and send the server nothing.
    EXPECT_EQ(engine->state(), expected);
    engine->downloadModel();
    deliverPostedEvents();
    EXPECT_EQ(engine->state(), expected);
    EXPECT_TRUE(server.requestedPaths.isEmpty());
    EXPECT_EQ(speech->requestCount, 0);
    EXPECT_EQ(capture->startCount, 0);
}

TEST_F(DictationEngineTest, LeavingWhileTheModelLoadsStartsNothingWhenItIsReady)
{
    setup.installModel(WhisperModelTier::small, "model bytes");
    setup.choose(VoiceEngineKind::whisperOffline);
    // Released before the manager exists; the step remembers it. The single default report
    // therefore passes without a stop and only the load is held.
    hashStep.release();
    makeHeldManager();
    engine->start();
    ASSERT_TRUE(waitForState(State::waitingForModel(u"正在加载神经网络引擎…"_s)));

    // The three calls that make up leaving voice writing: drop the segment's text, stop the
    // capture, then set the state. Pausing does the same with the paused state.
    engine->finishSegment(false);
    engine->stopAudio();
    engine->setState(State::idle());
    loadStep.release();
    // Waits for the manager, as the engine's state is expected not to change. The events delivered
    // next give a late notice of readiness its chance to start something wrongly.
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->isModelReady(); }, 20000));
    deliverPostedEvents();

    EXPECT_EQ(engine->state(), State::idle());
    EXPECT_EQ(capture->startCount, 0);
    // The next start finds the model ready and listens offline at once.
    startListening();
    EXPECT_EQ(speech->requestCount, 0);
}

TEST_F(DictationEngineTest, CaptureProblemsEndInTheirMessages)
{
    const QString unavailable =
        u"系统语音识别暂不可用：Linux 没有系统听写服务，请在语音槽设置中将识别引擎切换为「Whisper 离线高精度」并下载模型"_s;
    struct Case {
        const char* name;
        // A function rather than a value, because it has to run after the fakes are reset for its
        // case; it then alters them and builds the engine on top.
        std::function<void()> arrange;
        QString message;
    };
    const std::vector<Case> cases = {
        {"Linux's system recognizer", [&] { makeEngine(systemSpeechRecognizer(QLocale(u"zh_CN"_s))); }, unavailable},
        {"no recognizer at all", [&] { makeEngine(nullptr, true); }, unavailable},
        {"a recognizer that is not available",
            [&] {
                recognizer->isAvailableFlag = false;
                makeEngine();
            },
            unavailable},
        {"no input device",
            [&] {
                capture->format = {};
                makeEngine();
            },
            u"未检测到可用麦克风输入设备"_s},
        {"capture that does not start",
            [&] {
                capture->startFailure = u"无法打开音频输入设备"_s;
                makeEngine();
            },
            u"无法启动麦克风：无法打开音频输入设备"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        *recognizer = FakeSpeechRecognizer();
        *capture = FakeAudioCapture();
        // The fakes were reset in place just before, so the fixture's pointers still refer to them
        // and no failure arranged by an earlier case remains.
        testCase.arrange();
        // Cleared in every case, so after the loop the list holds only the levels of the last one,
        // the capture that does not start.
        levels.clear();

        engine->start();
        deliverPostedEvents();

        EXPECT_EQ(engine->state(), State::error(testCase.message));
        EXPECT_FALSE(capture->isRunning());
        EXPECT_FALSE(isTicking());
    }
    // Capture that fails to start is stopped again, which reports level 0.
    EXPECT_EQ(levels, std::vector<float> {0});
}

TEST_F(DictationEngineTest, StartIsIgnoredWhileAskingOrListeningAndRunsAgainAfterAnError)
{
    microphone->currentStatus = MicrophoneAuthorization::notDetermined;
    engine->start();
    engine->start();
    // With the status not determined, each request stays in the fake until it is answered. One
    // pending answer after two starts shows that the second was ignored.
    EXPECT_EQ(microphone->pendingAnswers.size(), 1u);

    microphone->answerOldest(true);
    ASSERT_EQ(engine->state(), State::listening());
    engine->start();
    EXPECT_EQ(capture->startCount, 1);
    EXPECT_EQ(capture->lastFramesPerBuffer, 1024);

    engine->setState(State::error(u"旧的错误"_s));
    engine->start();
    EXPECT_EQ(engine->state(), State::requestingPermission());
    // The first request was answered above, so the single pending one is new: a start from the
    // error state asks again.
    EXPECT_EQ(microphone->pendingAnswers.size(), 1u);
}

TEST_F(DictationEngineTest, APermissionGrantedAfterStoppingStartsNothing)
{
    microphone->currentStatus = MicrophoneAuthorization::notDetermined;

    // Asked, then the author leaves voice writing before answering.
    engine->start();
    engine->finishSegment(false);
    engine->stopAudio();
    engine->setState(State::idle());
    microphone->answerOldest(true);
    EXPECT_EQ(engine->state(), State::idle());
    EXPECT_EQ(capture->startCount, 0);

    // Asked twice (stopped and started again): only the newest start's answer counts.
    engine->start();
    // Leaving the requesting state is what makes the second start count; directly after the first
    // it would be ignored. Two requests are now pending, one for each start.
    engine->setState(State::paused());
    engine->start();
    // Answers the first start's request. Although it is granted, it belongs to a start that has
    // been overtaken, so the engine keeps waiting for the second.
    microphone->answerOldest(true);
    EXPECT_EQ(engine->state(), State::requestingPermission());
    EXPECT_EQ(capture->startCount, 0);
    microphone->answerOldest(true);
    EXPECT_EQ(engine->state(), State::listening());
    EXPECT_EQ(capture->startCount, 1);

    // A refusal after a pause leaves the pause alone.
    engine->setState(State::paused());
    engine->start();
    engine->setState(State::paused());
    microphone->answerOldest(false);
    EXPECT_EQ(engine->state(), State::paused());
}

TEST_F(DictationEngineTest, AStateIsReportedOnlyWhenItChanges)
{
    engine->setState(State::paused());
    engine->setState(State::paused());
    engine->setState(State::error(u"一"_s));
    engine->setState(State::error(u"一"_s));
    engine->setState(State::error(u"二"_s));

    // Five calls give three reports. The message is part of the comparison, so two errors with
    // different texts count as a change while a repeated one does not.
    EXPECT_EQ(states, (std::vector<State> {State::paused(), State::error(u"一"_s), State::error(u"二"_s)}));
}

// Audio level

TEST(DictationAudioLevel, IsTheFirstChannelsRmsAboveTheFloor)
{
    struct Case {
        const char* name;
        AudioBuffer buffer;
        float level;
    };
    // Fills every sample with the value, then overwrites the second channel of a stereo buffer
    // with 0.9. Samples are interleaved, so that channel sits at indices 1, 3, 5 and so on. Were
    // it counted, the level would come out as 1 instead of 0.5.
    const auto constant = [](float value, int channels = 1, int frames = 64) {
        AudioBuffer buffer {48000, channels, std::vector<float>(std::size_t(frames * channels), value)};
        for (std::size_t index = 1; index < buffer.samples.size(); index += std::size_t(channels))
            if (channels == 2)
                buffer.samples[index] = 0.9f;
        return buffer;
    };
    // The RMS of a constant signal is the constant itself. The expected levels fit (rms - 0.004) /
    // 0.11, limited to 0 to 1: 0.059 gives 0.055 / 0.11 = 0.5, 0.114 gives 1, and 0.003 lies below
    // the floor.
    const std::vector<Case> cases = {
        {"no frames", AudioBuffer {48000, 1, {}}, 0},
        {"silence", constant(0), 0},
        {"below the floor", constant(0.003f), 0},
        {"half way", constant(0.059f), 0.5f},
        {"full", constant(0.114f), 1},
        {"beyond full", constant(0.8f), 1},
        {"only the first channel counts", constant(0.059f, 2), 0.5f},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_NEAR(VoiceDictationEngine::audioLevel(testCase.buffer), testCase.level, 1e-5);
    }
}

TEST_F(DictationEngineTest, TheMeterGetsAtMostOneLevelEveryFiftyMilliseconds)
{
    startListening();

    // Buffers at 0, 0.03125, 0.046875, 0.0546875, 0.0859375 and 0.109375 s: reported at 0, 0.0546875 and
    // 0.109375.
    for (const double step : {0.0, 0.03125, 0.015625, 0.0078125, 0.03125, 0.0234375}) {
        // The interval counts from the last reported level, not from the last buffer: 0.046875 s
        // after the first is too soon, 0.0546875 s is enough, and the next one due comes another
        // 0.0546875 s later, at 0.109375.
        advance(step);
        capture->push(loudBuffer());
    }
    EXPECT_EQ(levels.size(), 3u);

    // Stopping reports exactly 0 at once, however recent the last level.
    engine->stopAudio();
    ASSERT_EQ(levels.size(), 4u);
    EXPECT_EQ(levels.back(), 0.0f);
    EXPECT_FALSE(capture->isRunning());
    EXPECT_FALSE(isTicking());
}

TEST_F(DictationEngineTest, LevelsReadBeforeAStopDoNotReachTheMeterAfterIt)
{
    startListening();
    // The capture thread handed over a buffer whose level has not reached the main thread yet.
    capture->hand(loudBuffer());

    // The stop comes before the waiting level is delivered. If that level still got through, the
    // meter would show sound after the capture had ended; only the stop's own 0 may be recorded.
    engine->stopAudio();
    deliverPostedEvents();

    EXPECT_EQ(levels, std::vector<float> {0});
}

// System path

TEST_F(DictationEngineTest, ATranscriptBecomesFinalAfterAQuietPause)
{
    // Set before the start, because the request that has to carry these names is made when
    // listening begins.
    engine->contextualStrings = {u"林默"_s, u"苏晴"_s};
    startListening();
    ASSERT_EQ(recognizer->requests.size(), 1u);
    EXPECT_EQ(recognizer->requests[0]->contextualStrings, (QStringList {u"林默"_s, u"苏晴"_s}));
    EXPECT_EQ(clock->repeatingIntervals(), std::vector {std::chrono::milliseconds(250)});
    capture->push(quietBuffer());
    EXPECT_EQ(recognizer->requests[0]->appendedBuffers, 1);

    recognizer->deliverResult(u"今天下雨"_s, false);
    EXPECT_EQ(partials, QStringList {u"今天下雨"_s});

    // A loud level postpones the end of the phrase; a quiet one lets it end.
    advance(1.25);
    // 1.25 s after the result is not yet long enough to end the phrase. At 1.375 s it is, but the
    // loud buffer holds the end back. The quiet one then ends it at that same moment, so loudness
    // delays the end without starting the wait anew.
    fireTick();
    capture->push(loudBuffer());
    advance(0.125);
    fireTick();
    EXPECT_TRUE(finals.isEmpty());
    capture->push(quietBuffer());
    fireTick();

    // The expected text comes from the same lexicon function the engine's output has to match, so
    // the test does not depend on the punctuation rules themselves.
    EXPECT_EQ(finals, QStringList {VoiceLexicon::punctuateChinese(u"今天下雨", true)});
    EXPECT_EQ(recognizer->requests.size(), 2u);
    EXPECT_TRUE(recognizer->requests[0]->isEnded);
    EXPECT_TRUE(recognizer->tasks[0]->isCancelled);
}

TEST_F(DictationEngineTest, AFinalResultIsDeliveredAndANewRequestBegins)
{
    startListening();

    recognizer->deliverResult(u"他推门进来"_s, true);

    // A result the recognizer marks as final is delivered at once, with no tick and no pause
    // needed, and is not reported as a partial as well.
    EXPECT_EQ(finals, QStringList {VoiceLexicon::reconstructWithPauses({}, u"他推门进来", true)});
    EXPECT_TRUE(partials.isEmpty());
    EXPECT_EQ(recognizer->requests.size(), 2u);
}

TEST_F(DictationEngineTest, RecognizerErrorsRestartUntilTheSecondInARow)
{
    startListening();

    // "No speech" restarts without counting.
    recognizer->deliverError(1110, u"No speech detected"_s);
    // Two in a row would end the dictation if this error counted. Each one opens a new request
    // instead: one from the start and two more make three.
    recognizer->deliverError(1110, u"No speech detected"_s);
    EXPECT_EQ(recognizer->requests.size(), 3u);
    EXPECT_EQ(engine->state(), State::listening());

    // A result between two errors clears the count.
    recognizer->deliverError(203, u"Retry"_s);
    recognizer->deliverResult(u"好"_s, false);
    recognizer->deliverError(203, u"Retry"_s);
    EXPECT_EQ(engine->state(), State::listening());
    EXPECT_EQ(recognizer->requests.size(), 5u);
    // ... the result was pending, so that error delivered it as final instead.
    EXPECT_EQ(finals, QStringList {VoiceLexicon::punctuateChinese(u"好", true)});

    // The first error that counts since the last result: the one before it found text pending,
    // delivered that text and was not counted. The next one is therefore the second in a row and
    // stops the engine.
    recognizer->deliverError(203, u"Retry"_s);
    EXPECT_EQ(engine->state(), State::listening());
    levels.clear();
    recognizer->deliverError(203, u"Retry"_s);

    EXPECT_EQ(engine->state(), State::error(u"语音识别不可用：Retry"_s));
    EXPECT_FALSE(capture->isRunning());
    EXPECT_TRUE(recognizer->tasks.back()->isCancelled);
    EXPECT_EQ(levels, std::vector<float> {0});
}

TEST_F(DictationEngineTest, TheFirstErrorOnDeviceSwitchesToServerRecognitionForGood)
{
    recognizer->supportsOnDevice = true;
    makeEngine();
    startListening();
    EXPECT_TRUE(recognizer->requests[0]->requiresOnDevice);

    recognizer->deliverError(1101, u"On-device failed"_s);
    // The error that causes the switch is not counted towards the two in a row, so it takes two
    // further errors to stop the engine.
    EXPECT_FALSE(recognizer->requests[1]->requiresOnDevice);
    recognizer->deliverError(1101, u"On-device failed"_s);
    EXPECT_EQ(engine->state(), State::listening());
    recognizer->deliverError(1101, u"On-device failed"_s);
    EXPECT_EQ(engine->state(), State::error(u"语音识别不可用：On-device failed"_s));

    engine->start();
    deliverPostedEvents();
    // The same engine started again after the error still asks for server recognition, although
    // the recognizer goes on offering the on-device kind.
    EXPECT_FALSE(recognizer->requests.back()->requiresOnDevice);
}

TEST_F(DictationEngineTest, LateSystemResultsAreDropped)
{
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const std::vector<Case> cases = {
        {"after finishing the segment", [&] { engine->finishSegment(false); }},
        {"after restarting the segment", [&] { engine->restartSegment(); }},
        {"after pausing",
            [&] {
                engine->finishSegment(false);
                engine->stopAudio();
                engine->setState(State::paused());
            }},
        {"after stopping",
            [&] {
                engine->finishSegment(false);
                engine->stopAudio();
                engine->setState(State::idle());
            }},
        {"in the error state", [&] { engine->setState(State::error(u"出错"_s)); }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        makeEngine();
        startListening();
        // Kept by the test, so results can still be sent through the old task after the engine has
        // moved on to another or to none.
        const std::shared_ptr<FakeSpeechRecognizer::Task> oldTask = recognizer->tasks.back();
        partials.clear();
        finals.clear();

        testCase.act();
        recognizer->deliverResult(u"迟到的结果"_s, false, oldTask);
        recognizer->deliverResult(u"迟到的结果"_s, true, oldTask);
        recognizer->deliverError(203, u"Late"_s, oldTask);

        EXPECT_TRUE(partials.isEmpty());
        EXPECT_TRUE(finals.isEmpty());
        // The cases end in different states, so the check only rules out the one the late error
        // would have caused.
        EXPECT_NE(engine->state(), State::error(u"语音识别不可用：Late"_s));
        engine->stopAudio();
    }
}

TEST_F(DictationEngineTest, FinishingASegmentDeliversItsTranscriptOnlyWhenAsked)
{
    startListening();
    recognizer->deliverResult(u"我们走吧"_s, false);

    engine->finishSegment(true);
    EXPECT_EQ(finals, QStringList {VoiceLexicon::punctuateChinese(u"我们走吧", true)});

    // finishSegment() leaves no request open; this opens the next one. The second partial below
    // shows that results are accepted again.
    engine->restartSegment();
    recognizer->deliverResult(u"再说一遍"_s, false);
    EXPECT_EQ(partials.size(), 2);
    engine->finishSegment(false);
    EXPECT_EQ(finals.size(), 1);
    // Finishing a segment leaves the microphone running, which is why pausing and leaving call
    // stopAudio() as well.
    EXPECT_TRUE(capture->isRunning());
}

TEST_F(DictationEngineTest, RestartingOutsideListeningDoesNothing)
{
    engine->restartSegment();
    engine->setState(State::paused());
    engine->restartSegment();

    EXPECT_TRUE(recognizer->requests.empty());
    EXPECT_EQ(engine->state(), State::paused());
}

// Offline path

TEST_F(DictationEngineTest, NothingIsTranscribedBeforeSpeechIsHeard)
{
    offlineReady();
    startListening();

    // 20 buffers are 1.28 s of audio, enough for a partial or a final pass, and the twelve ticks
    // cover 3 s, longer than the pause that ends a phrase. Only the lack of speech can be what
    // prevents a pass.
    pushFor(quietBuffer(), 20);
    for (int tick = 0; tick < 12; ++tick) {
        advance(0.25);
        fireTick();
    }

    EXPECT_EQ(offlineRecognizer->callCount(), 0u);
}

TEST_F(DictationEngineTest, SpeechGivesPartialsAndAFinalAfterThePause)
{
    offlineReady();
    startListening();
    // Each say() scripts the answer to one pass, as a list of segments. The leading space must be
    // gone from the partial, and the two segments of the next answer must be joined without a gap.
    offlineRecognizer->say({u" 他推门"_s});
    offlineRecognizer->say({u"他推门"_s, u"进来"_s});

    // 0.64 s of speech: a partial pass over all of it.
    pushFor(loudBuffer(), 10);
    fireTick();
    ASSERT_TRUE(waitForResults(1, 0));
    EXPECT_EQ(partials, QStringList {VoiceLexicon::punctuateChinese(u"他推门", false)});

    // Quiet audio keeps coming; 1.15 s after the last speech all of it goes to the final pass.
    pushFor(quietBuffer(), 5);
    advance(1.125);
    // 1.125 s after the speech is just short of the pause of 1.15 s; the next step brings it to
    // 1.15625 s and starts the final pass.
    fireTick();
    EXPECT_EQ(offlineRecognizer->callCount(), 1u);
    advance(0.03125);
    fireTick();
    ASSERT_TRUE(waitForResults(1, 1));

    EXPECT_EQ(finals, QStringList {VoiceLexicon::punctuateChinese(u"他推门进来", true)});
    // 10 buffers make 10240 samples and 15 make 15360: the final pass takes the whole phrase again
    // with the quiet audio after it, not just what came since the partial one.
    EXPECT_EQ(offlineRecognizer->sampleCounts, (std::vector<std::size_t> {10240, 15360}));
    for (QThread* thread : offlineRecognizer->threads)
        EXPECT_NE(thread, QThread::currentThread());
}

TEST_F(DictationEngineTest, TooLittleAudioIsNotTranscribed)
{
    offlineReady();
    startListening();
    offlineRecognizer->say({u"先"_s});

    // 0.32 s of speech: too little for a partial pass (0.5 s), enough for a final one (0.3 s).
    pushFor(loudBuffer(), 5);
    fireTick();
    advance(1.25);
    fireTick();
    ASSERT_TRUE(waitForResults(0, 1));

    // 0.128 s of speech: dropped at the pause, and nothing is left for later passes.
    pushFor(loudBuffer(), 2);
    advance(1.25);
    fireTick();
    // Another full pause with nothing new to hear: had the dropped 2048 samples been kept, a later
    // pass could still pick them up.
    advance(1.25);
    fireTick();

    EXPECT_EQ(offlineRecognizer->sampleCounts, (std::vector<std::size_t> {5120}));
}

TEST_F(DictationEngineTest, OfflinePassesNeverOverlapAndLateOnesAreDropped)
{
    offlineReady();
    startListening();
    // While held, the recognizer signals `started` on entering a pass and waits for `released`
    // before it answers, so the test decides what happens during the pass.
    offlineRecognizer->isHeld = true;
    offlineRecognizer->say({u"旧的"_s});
    offlineRecognizer->say({u"新的"_s});
    offlineRecognizer->say({u"多余"_s});

    pushFor(loudBuffer(), 10);
    fireTick();
    offlineRecognizer->started.acquire();
    // While the pass runs, ticks start no other.
    advance(1.25);
    capture->push(loudBuffer());
    fireTick();
    EXPECT_EQ(offlineRecognizer->callCount(), 1u);

    // The author moves on and a new pass starts; the old one ends while the new one runs, and neither its
    // text nor its end lets another pass start beside the new one.
    engine->restartSegment();
    pushFor(loudBuffer(), 10);
    // Starts a pass for the new segment while the old one is still held. The manager runs one at a
    // time, so the new pass begins only after the old one is released, which is what the second
    // wait for `started` relies on.
    fireTick();
    offlineRecognizer->released.release();
    offlineRecognizer->started.acquire();
    // Brings in the old pass's answer while the new one is running. If its end were taken for the
    // new one's, the tick below would start a third pass.
    deliverPostedEvents();
    advance(1.25);
    capture->push(loudBuffer());
    fireTick();
    // Cleared before the release, so the extra pass made by waitForOfflineWork() is not held as
    // well.
    offlineRecognizer->isHeld = false;
    offlineRecognizer->released.release();
    ASSERT_TRUE(waitForOfflineWork());

    EXPECT_EQ(partials, QStringList {VoiceLexicon::punctuateChinese(u"新的", false)});
    // The old pass, the new one and the test's own.
    EXPECT_EQ(offlineRecognizer->callCount(), 3u);
    // The restart cancelled the old pass while it was running; the new pass and the test's own ran
    // to their end.
    EXPECT_EQ(offlineRecognizer->cancelledCalls, 1);
}

TEST_F(DictationEngineTest, OfflineResultsArrivingAfterAPauseAreDropped)
{
    offlineReady();
    startListening();
    offlineRecognizer->isHeld = true;
    offlineRecognizer->say({u"暂停前"_s});

    pushFor(loudBuffer(), 10);
    fireTick();
    // Makes sure that the pass is running on the worker before the pause; otherwise the test could
    // pause before there is any late result to drop.
    offlineRecognizer->started.acquire();
    engine->finishSegment(false);
    engine->stopAudio();
    engine->setState(State::paused());
    offlineRecognizer->released.release();

    // Resumed: the next pass's result arrives, so the one before it has been handled.
    offlineRecognizer->isHeld = false;
    offlineRecognizer->say({u"继续"_s});
    startListening();
    pushFor(loudBuffer(), 10);
    fireTick();
    ASSERT_TRUE(waitForResults(1, 0));

    EXPECT_EQ(partials, QStringList {VoiceLexicon::punctuateChinese(u"继续", false)});
}
