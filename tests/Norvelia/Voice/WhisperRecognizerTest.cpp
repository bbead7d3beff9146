/*
 * Runs whisper.cpp on tiny generated models, through the manager and directly. In the fixture,
 * install() puts a model file in place and builds a manager whose loader wraps the real
 * recognizer, and transcribe() turns the manager's callback into a return value. A test has to
 * call install() first, since the manager exists only from then on. The tests without the fixture
 * check cancelling and the processor's instruction sets.
 */
#include "DictationTestDoubles.h"
#include "Kestrine/Voice/VoiceLexicon.h"
#include "KestrinePrinters.h"
#include "Norvelia/Voice/VoiceEngineModule.h"
#include "Norvelia/Voice/WhisperOfflineManager.h"
#include "Norvelia/Voice/WhisperRecognizer.h"
#include "OfflineModelSetup.h"
#include "TinyWhisperModel.h"

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;
using namespace DictationTestDoubles;
using namespace VoiceTestSupport;

namespace {

// The real recognizer, noting the threads it runs on.
class ThreadNotingRecognizer final : public OfflineSpeechRecognizer {
public:
    explicit ThreadNotingRecognizer(std::shared_ptr<OfflineSpeechRecognizer> real)
        : real(std::move(real))
    {
    }

    std::optional<QStringList> transcribe(std::span<const float> samples,
        const std::function<bool()>& isCancelled) override
    {
        // Filled without a lock, so the tests read the list only after transcribe() has returned.
        threads.push_back(QThread::currentThread());
        return real->transcribe(samples, isCancelled);
    }

    std::vector<QThread*> threads;

private:
    std::shared_ptr<OfflineSpeechRecognizer> real;
};

// Whisper.cpp loading tiny generated models through the manager and the voice engine's module, as the
// program loads a downloaded one.
class WhisperRecognizerTest : public testing::Test {
protected:
    void install(const QByteArray& model)
    {
        // Nothing here asks for loading, only waits for it, so the file has to be there before the
        // manager is made.
        setup.installModel(WhisperModelTier::small, model, u"ggml-small-q8_0.bin"_s);
        manager = std::make_unique<WhisperOfflineManager>(setup.services([this](const QString& path) {
            // The wrapper is kept in the fixture as well, which lets a test look at the noted
            // threads later.
            recognizer = std::make_shared<ThreadNotingRecognizer>(VoiceEngineModule::loadRecognizer(path));
            return recognizer;
        }));
        OfflineModelSetup::waitWhileLoading(*manager);
    }

    std::optional<QString> transcribe(std::vector<float> samples, bool finalize)
    {
        // The outer optional tells whether the callback has run, the inner one is its answer. A
        // callback that brings nullopt thus ends the wait at once instead of using up the 60
        // seconds.
        std::optional<std::optional<QString>> answer;
        QThread* answerThread = nullptr;
        QObject receiver;
        manager->transcribe(std::move(samples), finalize, &receiver, [&](const std::optional<QString>& text) {
            answer = text;
            answerThread = QThread::currentThread();
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 60000));
        EXPECT_EQ(answerThread, QThread::currentThread());
        // A timeout gives nullopt too, but the expectation on the wait has failed the test by
        // then.
        return answer.value_or(std::nullopt);
    }

    static std::vector<float> speech(std::size_t count)
    {
        return toneBuffer(16000, int(count), 0.3f).samples;
    }

    OfflineModelSetup setup;
    std::shared_ptr<ThreadNotingRecognizer> recognizer;
    // Declared last and so destroyed first, while the recognizer and setup that its loader refers
    // to still exist.
    std::unique_ptr<WhisperOfflineManager> manager;
};

}

TEST_F(WhisperRecognizerTest, TranscribesTwoSecondsOnAWorker)
{
    install(TinyWhisperModel::modelBytes());
    ASSERT_EQ(manager->status(), WhisperModelStatus::ready(WhisperModelTier::small)) << manager->statusText().toStdString();

    // 32000 samples at 16000 a second make the two seconds. The expected text takes the same
    // finalize flag as the request.
    EXPECT_EQ(transcribe(speech(32000), true), VoiceLexicon::punctuateChinese(TinyWhisperModel::sentence(), true));
    EXPECT_EQ(transcribe(speech(32000), false), VoiceLexicon::punctuateChinese(TinyWhisperModel::sentence(), false));

    ASSERT_EQ(recognizer->threads.size(), 2u);
    for (QThread* thread : recognizer->threads)
        EXPECT_NE(thread, QThread::currentThread());
}

TEST_F(WhisperRecognizerTest, ShortInputsAreTranscribedFromTheMinimumOn)
{
    install(TinyWhisperModel::modelBytes());

    // One sample too few gives no text, and the count at the end shows that the recognizer was not
    // even asked.
    EXPECT_EQ(transcribe(speech(WhisperOfflineManager::minimumSamples - 1), true), std::nullopt);
    EXPECT_EQ(transcribe(speech(WhisperOfflineManager::minimumSamples), true),
        VoiceLexicon::punctuateChinese(TinyWhisperModel::sentence(), true));
    // Zeros of the minimum length are pure silence and still reach the model: length decides here,
    // not loudness.
    EXPECT_EQ(transcribe(std::vector<float>(WhisperOfflineManager::minimumSamples), true),
        VoiceLexicon::punctuateChinese(TinyWhisperModel::sentence(), true));
    // Three requests, but only the two long enough left an entry.
    EXPECT_EQ(recognizer->threads.size(), 2u);
}

TEST_F(WhisperRecognizerTest, AModelWithoutWeightsHearsNothing)
{
    install(TinyWhisperModel::emptyModelBytes());
    ASSERT_TRUE(manager->isModelReady());

    // The model counts as ready, yet its lack of text arrives as nullopt, not as an empty string.
    EXPECT_EQ(transcribe(speech(32000), true), std::nullopt);
}

TEST_F(WhisperRecognizerTest, AFileThatIsNoModelIsRefusedWithoutStoppingTheProgram)
{
    install("this is not a ggml model at all");

    EXPECT_EQ(manager->status(), WhisperModelStatus::error(u"无法加载模型 ggml-small-q8_0.bin，请重新下载"_s));
    EXPECT_FALSE(manager->isModelReady());
}

TEST(WhisperRecognizer, ACancelledTranscriptionGivesNoText)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"tiny.bin"_s);
    ASSERT_TRUE(TinyWhisperModel::write(path, TinyWhisperModel::modelBytes()));
    const std::shared_ptr<OfflineSpeechRecognizer> recognizer = WhisperRecognizer::load(path);
    const std::vector<float> samples = toneBuffer(16000, 32000, 0.3f).samples;

    EXPECT_EQ(recognizer->transcribe(samples, [] { return true; }), std::nullopt);
    // The same recognizer works again after a cancelled run. Asked directly, it returns the bare
    // sentence in a list, without the punctuation step expected from the manager.
    EXPECT_EQ(recognizer->transcribe(samples, [] { return false; }), QStringList {TinyWhisperModel::sentence()});
}

TEST(WhisperRecognizer, MissingInstructionSetsAreThoseTheKernelDoesNotReport)
{
#if !defined(__x86_64__) && !defined(__i386__)
    GTEST_SKIP() << "whisper.cpp asks for these instruction sets on x86 only";
#endif
    QFile cpuInfo(u"/proc/cpuinfo"_s);
    ASSERT_TRUE(cpuInfo.open(QIODevice::ReadOnly));
    QStringList flags;
    for (const QByteArray& line : cpuInfo.readAll().split('\n')) {
        if (line.startsWith("flags")) {
            // The kernel repeats this line for each processor, so the first is enough. A line such
            // as "flags : fma avx2" becomes {"fma", "avx2"}.
            flags = QString::fromLatin1(line.mid(line.indexOf(':') + 1)).split(u' ', Qt::SkipEmptyParts);
            break;
        }
    }
    ASSERT_FALSE(flags.isEmpty());
    QStringList expected;
    for (const QString& set : {u"AVX2"_s, u"FMA"_s, u"F16C"_s}) {
        // The kernel writes the names in lower case, and whole entries are compared, so "avx" does
        // not pass for AVX2. With avx2 and fma listed but not f16c, the expected list is {"F16C"}.
        if (!flags.contains(set.toLower()))
            expected.append(set);
    }
    EXPECT_EQ(WhisperRecognizer::missingInstructionSets(), expected);
}
