/*
 * Checks that the speech recognizer, resampler and audio capture work when fetched through a table
 * of entries loaded at run time. Real work goes through each path: a tiny model written to a
 * temporary folder is transcribed, and tones are converted buffer by buffer. Failures must come
 * back in the caller's terms, as a null pointer, a typed exception or a text.
 */
#include "DictationTestDoubles.h"
#include "Kestrine/Foundation/OnDemandModule.h"
#include "Norvelia/Voice/VoiceEngineModule.h"
#include "Norvelia/Voice/WhisperModelError.h"
#include "Norvelia/Voice/WhisperRecognizer.h"
#include "TinyWhisperModel.h"

#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace DictationTestDoubles;

// The voice engine's parts as the program reaches them: through the module, loaded on first use from the
// module folder beside the program's own.

TEST(VoiceEngineModule, LoadsOnceFromTheModuleFolder)
{
    const VoiceEngineModule::Table* engine = VoiceEngineModule::table();

    ASSERT_NE(engine, nullptr) << qPrintable(Kestrine::OnDemandModule::folder());
    // The same pointer on a second call shows that the table is kept rather than built again.
    EXPECT_EQ(VoiceEngineModule::table(), engine);
    EXPECT_EQ(Kestrine::OnDemandModule::loadFailure(VoiceEngineModule::name, VoiceEngineModule::entry), u""_s);
    EXPECT_EQ(Kestrine::OnDemandModule::load(u"no-such-module"_s, "noEntry"), nullptr);
    EXPECT_EQ(Kestrine::OnDemandModule::loadFailure(u"no-such-module"_s, "noEntry"),
        u"找不到程序组件 no-such-module.so（查找位置："_s + Kestrine::OnDemandModule::folder() + u"）"_s);
}

TEST(VoiceEngineModule, ItsRecognizerTranscribesAndRefusesWhatIsNoModel)
{
    QTemporaryDir folder;
    const QString model = folder.filePath(u"tiny.bin"_s);
    const QString noModel = folder.filePath(u"broken.bin"_s);
    ASSERT_TRUE(TinyWhisperModel::write(model, TinyWhisperModel::modelBytes()));
    ASSERT_TRUE(TinyWhisperModel::write(noModel, "this is not a ggml model at all"));

    const std::shared_ptr<OfflineSpeechRecognizer> recognizer = VoiceEngineModule::loadRecognizer(model);
    // 32000 frames at 16000 Hz make two seconds of tone. The callback answers false throughout, so
    // the transcription is not cancelled.
    EXPECT_EQ(recognizer->transcribe(toneBuffer(16000, 32000, 0.3f).samples, [] { return false; }),
        QStringList {TinyWhisperModel::sentence()});
    // The module's error is caught as the program's own.
    try {
        VoiceEngineModule::loadRecognizer(noModel);
        ADD_FAILURE() << "a file that is no model was loaded";
    } catch (const WhisperModelError& error) {
        EXPECT_EQ(error.errorCase(), WhisperModelError::Case::unreadable);
    }
    EXPECT_EQ(VoiceEngineModule::missingInstructionSets(), WhisperRecognizer::missingInstructionSets());
}

TEST(VoiceEngineModule, ItsResamplerTurnsCapturedAudioInto16kHzMono)
{
    struct Case {
        int rate;
        int channels;
        bool isConverted;
    };
    // The last two cases have no rate or no channels, and make() answers those with null instead
    // of a resampler.
    const Case cases[] = {{48000, 2, true}, {44100, 1, true}, {0, 1, false}, {48000, 0, false}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.rate);
        const std::unique_ptr<MonoResampler> resampler = MonoResampler::make(testCase.rate, testCase.channels);
        ASSERT_EQ(resampler != nullptr, testCase.isConverted);
        if (!resampler)
            continue;
        // A second of a tone, in buffers as capture hands them on.
        std::size_t converted = 0;
        for (int buffer = 0; buffer < 10; ++buffer) {
            const AudioBuffer audio = toneBuffer(testCase.rate, testCase.rate / 10, 0.3f, 440, testCase.channels);
            converted += resampler->convert(audio).size();
        }
        // At 48000 Hz each buffer has 4800 frames, so ten buffers come to 48000 frames and about
        // 16000 samples. The tolerance of 200 samples is 12.5 ms.
        EXPECT_NEAR(double(converted), 16000.0, 200.0);
    }
}

TEST(DeferredAudioCapture, WithoutAMicrophoneItAnswersAsQtAudioCaptureDoes)
{
    if (!QMediaDevices::defaultAudioInput().isNull())
        GTEST_SKIP() << "this machine has a microphone";
    VoiceEngineModule::DeferredAudioCapture capture;

    // Stopping must be harmless both before a start and after a start that was refused.
    capture.stop();
    EXPECT_FALSE(capture.inputFormat().hasInput());
    EXPECT_EQ(capture.start(1024, [](const AudioBuffer&) {}), u"未检测到可用麦克风输入设备"_s);
    capture.stop();
}
