/*
 * Drives the manager that chooses, downloads, checks, loads and runs the offline speech models,
 * and compares the statuses it passes through. The fixture replaces its outside services with
 * members that a test can script: repository, processor abilities, engine module, hashing and
 * recognizer. A test puts a model on disk or on the server, makes the manager, and waits in the
 * event loop for a status. A remembered folder leads from loading, through a check if no record
 * vouches for the file, to ready; without a folder a download comes first. Failures end in error,
 * offline or unavailable, depending on the obstacle.
 */
#include "DictationTestDoubles.h"
#include "Kestrine/Voice/VoiceLexicon.h"
#include "KestrinePrinters.h"
#include "LocalModelServer.h"
#include "Norvelia/Voice/WhisperModelCheck.h"
#include "Norvelia/Voice/WhisperModelError.h"
#include "Norvelia/Voice/WhisperOfflineManager.h"
#include "OfflineModelSetup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>

#include <gmock/gmock.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;
using namespace DictationTestDoubles;
using namespace VoiceTestSupport;

using Kind = WhisperModelStatus::Kind;

namespace {

// Seventeen bytes, the number that the expected messages below give as the full size.
const QByteArray smallModel = "small model bytes";
const QByteArray turboModel = "turbo model bytes, a little longer";

// A manager in a private world whose models are served by a local repository; every status it passes
// through is recorded.
class WhisperOfflineManagerTest : public testing::Test {
protected:
    WhisperOfflineManagerTest() { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); }

    // Makes a manager from the current members; statuses and notifications start afresh, while
    // hashCount and loadedPaths carry on across managers.
    void makeManager()
    {
        // The old manager goes before its successor is built, so two never work on the same
        // settings and models folder.
        manager.reset();
        // The path is noted before the failure is thrown, so loadedPaths counts attempts, not
        // successes.
        WhisperOfflineServices services = setup.services([this](const QString& path) {
            loadedPaths.append(path);
            // Read when a load happens, so a test can let the next load succeed without making a
            // new manager.
            if (loadFailure)
                throw WhisperModelError(WhisperModelError::Case::unreadable, QFileInfo(path).fileName());
            return recognizer;
        });
        services.repository = repository.value_or(server.repository());
        services.missingInstructionSets = [this] { return missingInstructionSets; };
        services.engineLoadFailure = [this] { return engineLoadFailure; };
        services.hashModel = [this](QIODevice& device, const WhisperModelCheck::Progress& onProgress) {
            ++hashCount;
            // Scripted reports take the place of the real ones: the true digest is still computed,
            // but without its progress, so that the two do not mix.
            for (const double fraction : hashReports)
                onProgress(fraction);
            return WhisperModelCheck::sha256(device, hashReports.empty() ? onProgress : nullptr);
        };
        manager = std::make_unique<WhisperOfflineManager>(services);
        statuses.clear();
        notifications = 0;
        // Connected after construction, so a status set by the constructor is not recorded. With a
        // remembered model that is the first loading, and the list begins with what follows it.
        QObject::connect(manager.get(), &WhisperOfflineManager::stateChanged, [this] {
            ++notifications;
            // Repeats in a row are kept once, while notifications counts each signal.
            if (statuses.empty() || !(statuses.back() == manager->status()))
                statuses.push_back(manager->status());
        });
    }

    bool waitForStatus(Kind kind)
    {
        // True at once if the manager already has this kind of status, so it does not prove that a
        // new load or download took place.
        return QTest::qWaitFor([&] { return manager->status().kind == kind; }, 20000);
    }

    // The model the repository serves for the tier, pinned in the catalog.
    void serveModel(WhisperModelTier tier, const QByteArray& bytes, bool isHeldHalfway = false)
    {
        // Uses the standard catalog's file name but the pin of these bytes, so that the server's
        // answer passes the check.
        setup.pinModel(tier, bytes, WhisperModelCatalog::standard().entry(tier).file.name);
        server.serve(setup.catalog.entry(tier).file.name,
            isHeldHalfway ? LocalModelServer::Response::heldHalfway(bytes) : LocalModelServer::Response::with(200, bytes));
    }

    std::optional<QString> transcribe(std::size_t sampleCount, bool finalize)
    {
        // The outer optional says whether an answer came, the inner one is the answer. If none
        // comes, the expectation below fails and the result reads like an answer without text.
        std::optional<std::optional<QString>> answer;
        QObject receiver;
        manager->transcribe(std::vector<float>(sampleCount), finalize, &receiver,
            [&](const std::optional<QString>& text) { answer = text; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 20000));
        return answer.value_or(std::nullopt);
    }

    OfflineModelSetup setup;
    LocalModelServer server;
    // Where models are fetched from instead of the server, when given.
    std::optional<QUrl> repository;
    // Handed out by each successful load, so a test can script what it hears and read back what it
    // was given, whichever load is current.
    std::shared_ptr<ScriptedRecognizer> recognizer = std::make_shared<ScriptedRecognizer>();
    QStringList loadedPaths;
    bool loadFailure = false;
    // What the processor lacks; by default it runs whisper.cpp whatever the machine of the test.
    QStringList missingInstructionSets;
    // Why the engine's module cannot be loaded; by default it loads.
    QString engineLoadFailure;
    // Model files hashed (on the manager's worker).
    std::atomic_int hashCount = 0;
    // What a hash reports instead of its own progress, when not empty.
    std::vector<double> hashReports;
    // Declared after the members its services refer to, so it is destroyed while they still exist.
    std::unique_ptr<WhisperOfflineManager> manager;
    std::vector<WhisperModelStatus> statuses;
    int notifications = 0;
};

}

TEST(WhisperModelStatus, TextsAndEquality)
{
    struct Case {
        const char* name;
        WhisperModelStatus status;
        QString text;
    };
    // A share is shown in whole percent, so 0.374 reads 37%. The error text gets a prefix that
    // blames the model, while the offline text stands as it was given.
    const std::vector<Case> cases = {
        {"download begun", WhisperModelStatus::downloading(0.01), u"正在下载离线模型 1%…"_s},
        {"download under way", WhisperModelStatus::downloading(0.374), u"正在下载离线模型 37%…"_s},
        {"download nearly done", WhisperModelStatus::downloading(0.99), u"正在下载离线模型 99%…"_s},
        {"small ready", WhisperModelStatus::ready(WhisperModelTier::small), u"已就绪 · Small 本机离线"_s},
        {"turbo ready", WhisperModelStatus::ready(WhisperModelTier::largeV3Turbo), u"已就绪 · Turbo 本机离线"_s},
        {"error", WhisperModelStatus::error(u"网络中断"_s), u"模型异常：网络中断"_s},
        {"offline", WhisperModelStatus::offline(u"下载离线模型需要联网"_s), u"下载离线模型需要联网"_s},
        {"not downloaded", WhisperModelStatus::notDownloaded(), u"未下载（首次需联网下载至本机）"_s},
        {"loading", WhisperModelStatus::loading(), u"正在加载神经网络引擎…"_s},
        {"check begun", WhisperModelStatus::verifying(0), u"正在校验离线模型 0%…"_s},
        {"check under way", WhisperModelStatus::verifying(0.37), u"正在校验离线模型 37%…"_s},
        {"check done", WhisperModelStatus::verifying(1), u"正在校验离线模型 100%…"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.status.text(), testCase.text);
    }
    // Equality takes in the kind and whatever goes with it: progress, tier or message. The
    // recording in the fixture relies on this to tell one percent from the next.
    EXPECT_EQ(WhisperModelStatus::downloading(0.5), WhisperModelStatus::downloading(0.5));
    EXPECT_FALSE(WhisperModelStatus::downloading(0.5) == WhisperModelStatus::downloading(0.51));
    EXPECT_FALSE(WhisperModelStatus::ready(WhisperModelTier::small) == WhisperModelStatus::ready(WhisperModelTier::largeV3Turbo));
    EXPECT_FALSE(WhisperModelStatus::error(u"一"_s) == WhisperModelStatus::error(u"二"_s));
    EXPECT_FALSE(WhisperModelStatus::error(u"一"_s) == WhisperModelStatus::offline(u"一"_s));
    EXPECT_FALSE(WhisperModelStatus::loading() == WhisperModelStatus::notDownloaded());
    EXPECT_FALSE(WhisperModelStatus::loading() == WhisperModelStatus::verifying(0));
    EXPECT_EQ(WhisperModelStatus::verifying(0.5), WhisperModelStatus::verifying(0.5));
    EXPECT_FALSE(WhisperModelStatus::verifying(0.5) == WhisperModelStatus::verifying(0.51));
    EXPECT_FALSE(WhisperModelStatus::verifying(0.5) == WhisperModelStatus::downloading(0.5));
}

TEST_F(WhisperOfflineManagerTest, StoredChoicesReadWithTheirDefaults)
{
    // An invalid QVariant means that the key is not stored.
    struct Case {
        const char* name;
        QVariant kind;
        QVariant tier;
        VoiceEngineKind expectedKind;
        WhisperModelTier expectedTier;
    };
    // Text that matches no stored name, such as large for the tier, and values that are not text
    // fall back to the offline engine and the small tier.
    const std::vector<Case> cases = {
        {"nothing stored", {}, {}, VoiceEngineKind::whisperOffline, WhisperModelTier::small},
        {"the offline engine and Turbo", u"whisperOffline"_s, u"largeV3Turbo"_s, VoiceEngineKind::whisperOffline,
            WhisperModelTier::largeV3Turbo},
        {"a stored system choice stays", u"appleSystem"_s, u"small"_s, VoiceEngineKind::appleSystem,
            WhisperModelTier::small},
        {"other spellings", u"WhisperOffline"_s, u"large"_s, VoiceEngineKind::whisperOffline, WhisperModelTier::small},
        {"not text", 1, 1, VoiceEngineKind::whisperOffline, WhisperModelTier::small},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        {
            // The inner block destroys this QSettings, which writes its changes out, before the
            // manager reads them.
            const std::unique_ptr<QSettings> settings = setup.settings.open();
            settings->clear();
            if (testCase.kind.isValid())
                settings->setValue(Settings::voiceEngineKindKey, testCase.kind);
            if (testCase.tier.isValid())
                settings->setValue(Settings::whisperModelTierKey, testCase.tier);
        }
        makeManager();

        EXPECT_EQ(manager->selectedEngineKind(), testCase.expectedKind);
        EXPECT_EQ(manager->selectedTier(), testCase.expectedTier);
        EXPECT_EQ(manager->status(), WhisperModelStatus::notDownloaded());
        EXPECT_FALSE(manager->isModelReady());
    }
}

TEST_F(WhisperOfflineManagerTest, ARememberedFolderLoadsAtOnceAndAMissingOneCountsAsNone)
{
    // Puts the file on disk and stores its folder in the settings, so that a new manager finds it
    // as remembered.
    setup.installModel(WhisperModelTier::small, smallModel);
    makeManager();
    // Already loading when the constructor returns, without a turn of the event loop in between.
    EXPECT_EQ(manager->status(), WhisperModelStatus::loading());
    ASSERT_TRUE(waitForStatus(Kind::ready));
    EXPECT_EQ(manager->status(), WhisperModelStatus::ready(WhisperModelTier::small));
    EXPECT_TRUE(manager->isModelReady());
    EXPECT_EQ(loadedPaths, QStringList {setup.variantFolder(WhisperModelTier::small) + u"/model.bin"_s});

    // The setting still names the folder that is deleted here. The next manager has to look at the
    // disk and not rely on the setting alone.
    QDir(setup.variantFolder(WhisperModelTier::small)).removeRecursively();
    makeManager();
    EXPECT_EQ(manager->status(), WhisperModelStatus::notDownloaded());
    EXPECT_FALSE(manager->storedModelFolder(WhisperModelTier::small));
}

TEST_F(WhisperOfflineManagerTest, DownloadShowsRisingProgressThenLoads)
{
    serveModel(WhisperModelTier::small, QByteArray(2'000'000, 'm'));
    makeManager();

    manager->startDownload();
    ASSERT_TRUE(waitForStatus(Kind::ready));

    // The least that can be seen is 0.01, 0.99, loading and ready; reports in between depend on
    // how the bytes arrive.
    ASSERT_GE(statuses.size(), 4u);
    EXPECT_EQ(statuses.front(), WhisperModelStatus::downloading(0.01));
    EXPECT_EQ(statuses[statuses.size() - 3], WhisperModelStatus::downloading(0.99));
    EXPECT_EQ(statuses[statuses.size() - 2], WhisperModelStatus::loading());
    EXPECT_EQ(statuses.back(), WhisperModelStatus::ready(WhisperModelTier::small));
    double previous = 0;
    // The bound leaves out the last two entries, loading and ready. The others have to be
    // downloads that stay from 1% to 99%, as 0% and 100% are not shown while one runs.
    for (std::size_t index = 0; index + 2 < statuses.size(); ++index) {
        ASSERT_EQ(statuses[index].kind, Kind::downloading);
        EXPECT_GE(statuses[index].progress, 0.01);
        EXPECT_LE(statuses[index].progress, 0.99);
        EXPECT_GE(statuses[index].progress, previous);
        previous = statuses[index].progress;
    }
    EXPECT_EQ(manager->storedModelFolder(WhisperModelTier::small), setup.variantFolder(WhisperModelTier::small));
    EXPECT_EQ(setup.settings.text(setup.folderKey(WhisperModelTier::small)), setup.variantFolder(WhisperModelTier::small));

    // The models folder is the user's own.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(setup.modelsFolder()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(WhisperOfflineManagerTest, AModelIsHashedAndShownAsCheckedOnlyUntilACheckIsRecorded)
{
    setup.installModel(WhisperModelTier::small, smallModel);
    makeManager();
    ASSERT_TRUE(waitForStatus(Kind::ready));
    EXPECT_EQ(statuses, (std::vector<WhisperModelStatus> {WhisperModelStatus::verifying(0),
                            WhisperModelStatus::verifying(1), WhisperModelStatus::loading(),
                            WhisperModelStatus::ready(WhisperModelTier::small)}));
    EXPECT_EQ(hashCount, 1);

    makeManager();
    ASSERT_TRUE(waitForStatus(Kind::ready));
    // The record left by the first manager spares the second one the check, so no verifying shows
    // and ready is the first change seen.
    EXPECT_EQ(statuses, (std::vector<WhisperModelStatus> {WhisperModelStatus::ready(WhisperModelTier::small)}));
    EXPECT_EQ(hashCount, 1);
}

TEST_F(WhisperOfflineManagerTest, TheCheckShowsEachWholePercentOnceRisingToAHundred)
{
    // As a hash might report: finer than a percent, going back once, beyond the end.
    hashReports = {0, 0.004, 0.25, 0.255, 0.5, 0.3, 0.999, 1, 1.3};
    setup.installModel(WhisperModelTier::small, smallModel);
    makeManager();
    ASSERT_TRUE(waitForStatus(Kind::ready));
    // Shares are cut down to whole percents, and only a higher one is shown: 0.004 stays at 0,
    // 0.255 at 25, and 0.999 becomes 99. The step back to 0.3 is dropped, and 1.3 counts as 100,
    // which has been shown already.
    EXPECT_EQ(statuses, (std::vector<WhisperModelStatus> {WhisperModelStatus::verifying(0),
                            WhisperModelStatus::verifying(0.25), WhisperModelStatus::verifying(0.5),
                            WhisperModelStatus::verifying(0.99), WhisperModelStatus::verifying(1),
                            WhisperModelStatus::loading(), WhisperModelStatus::ready(WhisperModelTier::small)}));
}

TEST_F(WhisperOfflineManagerTest, ADownloadedModelLoadsWithoutBeingHashedAgain)
{
    serveModel(WhisperModelTier::small, smallModel);
    makeManager();

    manager->startDownload();
    ASSERT_TRUE(waitForStatus(Kind::ready));

    // The download leaves the record itself, so the manager's own hashing is not asked for.
    EXPECT_EQ(hashCount, 0);
    const QString modelPath =
        setup.variantFolder(WhisperModelTier::small) + u'/' + setup.catalog.entry(WhisperModelTier::small).file.name;
    EXPECT_TRUE(QFileInfo::exists(WhisperModelCheck::recordPath(modelPath)));
    EXPECT_TRUE(std::none_of(statuses.cbegin(), statuses.cend(),
        [](const WhisperModelStatus& status) { return status.kind == Kind::verifying; }));
    // The record vouches for the file as it lies: the check passes without hashing.
    int checkHashes = 0;
    WhisperModelCheck::checkFile(modelPath, setup.catalog.entry(WhisperModelTier::small).file,
        [&](QIODevice&, const WhisperModelCheck::Progress&) {
            ++checkHashes;
            return std::optional<QByteArray>();
        });
    EXPECT_EQ(checkHashes, 0);
}

TEST_F(WhisperOfflineManagerTest, DownloadWithTheModelAtHandFetchesNothing)
{
    serveModel(WhisperModelTier::small, smallModel);
    setup.installModel(WhisperModelTier::small, smallModel, u"ggml-small-q8_0.bin"_s);
    makeManager();
    ASSERT_TRUE(waitForStatus(Kind::ready));

    // Loaded: ready at once.
    manager->startDownload();
    EXPECT_EQ(manager->status(), WhisperModelStatus::ready(WhisperModelTier::small));

    // Remembered but not loaded (another tier was chosen in between): loads without a download.
    manager->setTier(WhisperModelTier::largeV3Turbo);
    manager->setTier(WhisperModelTier::small);
    EXPECT_FALSE(manager->isModelReady());
    manager->startDownload();
    ASSERT_TRUE(waitForStatus(Kind::ready));

    EXPECT_TRUE(server.requestedPaths.isEmpty());
    // One load at the start, one on the return to the small tier and one from startDownload, which
    // begins its own.
    EXPECT_EQ(loadedPaths.size(), 3);
}

TEST_F(WhisperOfflineManagerTest, AFailedDownloadShowsItsReason)
{
    // Pinned but not served, so the server answers 404.
    setup.pinModel(WhisperModelTier::small, smallModel, u"ggml-small-q8_0.bin"_s);
    makeManager();

    manager->startDownload();
    ASSERT_TRUE(waitForStatus(Kind::error));

    EXPECT_EQ(manager->statusText(), u"模型异常：模型下载失败：服务器返回 HTTP 404"_s);
    EXPECT_FALSE(manager->storedModelFolder(WhisperModelTier::small));
    EXPECT_TRUE(loadedPaths.isEmpty());
}

TEST_F(WhisperOfflineManagerTest, OfflineTheStatusSaysWhereToPutTheModelAndAModelPutThereLoadsChecked)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    repository = QUrl(u"http://127.0.0.1:%1/models/"_s.arg(closed.serverPort()));
    // Nothing listens on the port from here on, so a fetch from this repository is refused.
    closed.close();
    setup.pinModel(WhisperModelTier::small, smallModel, u"ggml-small-q8_0.bin"_s);
    makeManager();

    manager->startDownload();
    ASSERT_TRUE(waitForStatus(Kind::offline));
    const QString text = manager->statusText();
    EXPECT_TRUE(text.startsWith(u"下载离线模型需要联网"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(u"模型异常"_s)) << "an unreachable repository is no fault of the model";
    EXPECT_TRUE(text.contains(u"把 ggml-small-q8_0.bin（17 字节）放进文件夹 "_s + setup.variantFolder(WhisperModelTier::small)))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"SHA-256"_s)) << text.toStdString();

    // Plays the part of the user who follows the advice: the file goes into the named folder by
    // hand, without a record and without a stored setting.
    QDir().mkpath(setup.variantFolder(WhisperModelTier::small));
    QFile placed(setup.variantFolder(WhisperModelTier::small) + u"/ggml-small-q8_0.bin"_s);
    ASSERT_TRUE(placed.open(QIODevice::WriteOnly));
    placed.write(smallModel);
    placed.close();
    // The repository still refuses connections, so ready can only come from the file found in the
    // folder.
    manager->startDownload();
    ASSERT_TRUE(waitForStatus(Kind::ready));
    EXPECT_EQ(hashCount, 1) << "a model put in place by hand is checked before it loads";
    EXPECT_EQ(manager->storedModelFolder(WhisperModelTier::small), setup.variantFolder(WhisperModelTier::small));
}

TEST_F(WhisperOfflineManagerTest, ABrokenModelFolderIsForgottenSoRetryingDownloadsAgain)
{
    struct Case {
        const char* name;
        QByteArray onDisk;
        bool isLoadFailing;
        QString message;
    };
    // The capitals have the pinned 17 bytes and fail on the digest, the 5 bytes of the second case
    // fail on the size, and the last case passes both and fails in the loader.
    const std::vector<Case> cases = {
        {"damaged bytes", "SMALL MODEL BYTES", false, u"模型文件校验失败（ggml-small-q8_0.bin 的 SHA-256 不符），请重新下载"_s},
        {"cut short", "small", false, u"模型文件不完整（5 / 17 字节），请重新下载"_s},
        {"unreadable for whisper.cpp", smallModel, true, u"无法加载模型 ggml-small-q8_0.bin，请重新下载"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        server.requestedPaths.clear();
        loadFailure = testCase.isLoadFailing;
        setup.installModel(WhisperModelTier::small, testCase.onDisk, u"ggml-small-q8_0.bin"_s);
        // Has to come after the install: it pins the real model, against which the file on disk is
        // then measured.
        serveModel(WhisperModelTier::small, smallModel);
        makeManager();
        ASSERT_TRUE(waitForStatus(Kind::error));
        EXPECT_EQ(manager->status(), WhisperModelStatus::error(testCase.message));
        // The manager erases the stored folder on such a failure; with it kept, a retry could load
        // the same broken file again.
        EXPECT_FALSE(setup.settings.text(setup.folderKey(WhisperModelTier::small)));

        loadFailure = false;
        manager->startDownload();
        ASSERT_TRUE(waitForStatus(Kind::ready));
        // One fetch in each case, even the last, where the bytes on disk match the pin.
        EXPECT_EQ(server.requestedPaths, QStringList {u"/models/ggml-small-q8_0.bin"_s});
    }
}

// Neither a processor that lacks what the engine is built for nor an engine module that cannot be loaded is
// the model's fault: the model is neither loaded nor downloaded again, and the status says what stands in the way.
TEST_F(WhisperOfflineManagerTest, AnEngineThatCannotRunHereNeverLoadsOrDownloadsAndSaysWhy)
{
    const QString missingModule = u"找不到程序组件 norvelia-voice.so（查找位置：/opt/lib/norvelia）"_s;
    struct Case {
        const char* name;
        QStringList missing;
        QString engineFailure;
        WhisperModelStatus status;
        QString text;
    };
    // A processor that lacks instructions gives an error, which carries the model prefix in its
    // text; a missing module gives unavailable, whose text has no prefix.
    const std::vector<Case> cases = {
        {"no AVX2", {u"AVX2"_s}, {},
            WhisperModelStatus::error(u"这台电脑的处理器不支持离线语音识别（需要 AVX2）"_s),
            u"模型异常：这台电脑的处理器不支持离线语音识别（需要 AVX2）"_s},
        {"none of the three", {u"AVX2"_s, u"FMA"_s, u"F16C"_s}, {},
            WhisperModelStatus::error(u"这台电脑的处理器不支持离线语音识别（需要 AVX2、FMA、F16C）"_s),
            u"模型异常：这台电脑的处理器不支持离线语音识别（需要 AVX2、FMA、F16C）"_s},
        {"no engine module", {}, missingModule,
            WhisperModelStatus::unavailable(u"离线语音引擎无法载入："_s + missingModule),
            u"离线语音引擎无法载入："_s + missingModule},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        missingInstructionSets = testCase.missing;
        engineLoadFailure = testCase.engineFailure;
        setup.installModel(WhisperModelTier::small, smallModel);
        // Served so that a download would succeed if one were begun; the empty request list below
        // then means that none was tried.
        serveModel(WhisperModelTier::largeV3Turbo, turboModel);

        // A remembered model is not loaded, and stays remembered for an engine that can run it.
        makeManager();
        EXPECT_EQ(manager->status(), testCase.status);
        EXPECT_EQ(manager->statusText(), testCase.text);
        manager->setEngine(VoiceEngineKind::whisperOffline);
        manager->startDownload();
        EXPECT_EQ(manager->status(), testCase.status);
        EXPECT_EQ(manager->storedModelFolder(WhisperModelTier::small), setup.variantFolder(WhisperModelTier::small));

        // Nor is a model downloaded that could not run.
        manager->setTier(WhisperModelTier::largeV3Turbo);
        manager->startDownload();
        EXPECT_EQ(manager->status(), testCase.status);
        deliverPostedEvents();
        EXPECT_TRUE(server.requestedPaths.isEmpty());
        EXPECT_TRUE(loadedPaths.isEmpty());
        EXPECT_FALSE(manager->isModelReady());
        // The tier is stored in the settings, and the next case's manager has to start on the
        // small one.
        manager->setTier(WhisperModelTier::small);
    }
}

TEST_F(WhisperOfflineManagerTest, ReportsOfADownloadGivenUpChangeNothing)
{
    setup.installModel(WhisperModelTier::largeV3Turbo, turboModel);
    serveModel(WhisperModelTier::small, QByteArray(400'000, 's'), true);
    makeManager();
    manager->startDownload();
    // A download shows 0.01 as soon as it starts, so only a higher share proves that some of the
    // model has come in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.isHalfwaySent && manager->status().progress > 0.01; }, 20000));

    // The author picks the other tier, whose model is at hand: loading it gives the small download up.
    manager->setTier(WhisperModelTier::largeV3Turbo);
    ASSERT_TRUE(waitForStatus(Kind::ready));

    server.resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.isHeldConnectionClosed; }, 20000));
    deliverPostedEvents();
    EXPECT_EQ(manager->status(), WhisperModelStatus::ready(WhisperModelTier::largeV3Turbo));
    EXPECT_FALSE(manager->storedModelFolder(WhisperModelTier::small));
}

TEST_F(WhisperOfflineManagerTest, ADownloadForATierLeftBehindShowsNothingAndWaitsForItsTier)
{
    serveModel(WhisperModelTier::small, QByteArray(400'000, 's'), true);
    makeManager();
    manager->startDownload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.isHalfwaySent && manager->status().progress > 0.01; }, 20000));

    manager->setTier(WhisperModelTier::largeV3Turbo);
    // No turbo model is at hand, so nothing is loaded and the small download goes on unseen.
    EXPECT_EQ(manager->status(), WhisperModelStatus::notDownloaded());
    server.resume();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager->storedModelFolder(WhisperModelTier::small).has_value(); }, 20000));
    deliverPostedEvents();

    EXPECT_EQ(manager->status(), WhisperModelStatus::notDownloaded());
    EXPECT_TRUE(loadedPaths.isEmpty());

    // Coming back finds the stored folder and loads it without another call to startDownload.
    manager->setTier(WhisperModelTier::small);
    ASSERT_TRUE(waitForStatus(Kind::ready));
    EXPECT_TRUE(manager->isModelReady());
}

TEST_F(WhisperOfflineManagerTest, ChoosingATierKeepsOrDropsTheModel)
{
    setup.installModel(WhisperModelTier::small, smallModel);
    makeManager();
    ASSERT_TRUE(waitForStatus(Kind::ready));

    // The loaded tier again: the model stays; only the notification goes out.
    notifications = 0;
    manager->setTier(WhisperModelTier::small);
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(manager->isModelReady());

    // Another tier without a folder: the model goes.
    manager->setTier(WhisperModelTier::largeV3Turbo);
    EXPECT_EQ(manager->status(), WhisperModelStatus::notDownloaded());
    EXPECT_FALSE(manager->isModelReady());
    EXPECT_EQ(setup.settings.text(Settings::whisperModelTierKey), u"largeV3Turbo"_s);

    // Another tier with a folder: it loads.
    setup.installModel(WhisperModelTier::largeV3Turbo, turboModel);
    makeManager();
    manager->setTier(WhisperModelTier::largeV3Turbo);
    ASSERT_TRUE(waitForStatus(Kind::ready));
    EXPECT_EQ(manager->status(), WhisperModelStatus::ready(WhisperModelTier::largeV3Turbo));
    manager->setTier(WhisperModelTier::small);
    // The loading status is set within the call itself, so the turbo model is no longer shown as
    // ready while the small one is on its way.
    EXPECT_EQ(manager->status(), WhisperModelStatus::loading());
}

TEST_F(WhisperOfflineManagerTest, ChoosingTheOfflineEngineStoresItAndLoads)
{
    setup.pinModel(WhisperModelTier::small, smallModel);
    makeManager();
    // Installed only after the manager was made, so that the load has to come from choosing the
    // engine and not from the start.
    setup.installModel(WhisperModelTier::small, smallModel);

    manager->setEngine(VoiceEngineKind::whisperOffline);
    EXPECT_EQ(setup.settings.text(Settings::voiceEngineKindKey), u"whisperOffline"_s);
    EXPECT_EQ(manager->selectedEngineKind(), VoiceEngineKind::whisperOffline);
    ASSERT_TRUE(waitForStatus(Kind::ready));

    notifications = 0;
    manager->setEngine(VoiceEngineKind::appleSystem);
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(manager->isModelReady());
}

TEST_F(WhisperOfflineManagerTest, TranscriptionJoinsTrimsAndPunctuatesOrGivesNothing)
{
    setup.pinModel(WhisperModelTier::small, smallModel);
    makeManager();
    // Without a loaded model the answer still comes, and holds no text.
    EXPECT_EQ(transcribe(16000, true), std::nullopt);

    setup.installModel(WhisperModelTier::small, smallModel);
    manager->loadSelectedModel();
    ASSERT_TRUE(waitForStatus(Kind::ready));

    // The pieces join to 今天下雨, without the outer space and line break; the finalize flag is passed
    // on to the punctuation.
    recognizer->say({u" 今天"_s, u"下雨\n"_s});
    EXPECT_EQ(transcribe(16000, true), VoiceLexicon::punctuateChinese(u"今天下雨", true));
    recognizer->say({u"今天"_s, u"下雨"_s});
    EXPECT_EQ(transcribe(4000, false), VoiceLexicon::punctuateChinese(u"今天下雨", false));
    recognizer->say({u" "_s, u"\n"_s});
    EXPECT_EQ(transcribe(16000, true), std::nullopt);
    // 4000 samples were enough above; one fewer is answered without asking the recognizer.
    EXPECT_EQ(transcribe(3999, true), std::nullopt);
    // Three entries for five calls: the one without a model and the one with 3999 samples never
    // got this far.
    EXPECT_EQ(recognizer->sampleCounts, (std::vector<std::size_t> {16000, 4000, 16000}));

    // No answer reaches a receiver that is gone.
    bool isAnswered = false;
    auto receiver = std::make_unique<QObject>();
    manager->transcribe(std::vector<float>(16000), true, receiver.get(), [&](const std::optional<QString>&) {
        isAnswered = true;
    });
    receiver.reset();
    // A further transcription runs the event loop, which gives an answer to the destroyed receiver
    // time to show up.
    EXPECT_EQ(transcribe(16000, true), std::nullopt);
    EXPECT_FALSE(isAnswered);
}

TEST(WhisperOfflineManagerStandard, UsesTheUsersOwnFolderAndSettings)
{
    // The path is built from the generic data location, so it does not depend on the name of the
    // running application.
    EXPECT_EQ(standardWhisperModelsFolder(),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/Norvelia/WhisperModels"_s);

    WhisperOfflineManager standard;
    standard.setTier(WhisperModelTier::largeV3Turbo);
    // Read back through a separate QSettings, which pins the organization and application names
    // the manager stores under.
    EXPECT_EQ(QSettings(u"Norvelia"_s, u"Norvelia"_s).value(Settings::whisperModelTierKey), u"largeV3Turbo"_s);
}
