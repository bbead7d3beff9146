/*
 * Runs whole model downloads against a local HTTP server and checks what is reported and what is
 * left on disk. The fixture starts a download, turns its signals into members, and waits in the
 * event loop until either a folder or a failure has been recorded. A finished download leaves each
 * file with its check record in the variant folder; a failed, refused or cancelled one leaves the
 * models folder empty. File and variant names that could lead outside the models folder are turned
 * down before a request is made.
 */
#include "KestrinePrinters.h"
#include "LocalModelServer.h"
#include "Norvelia/Voice/WhisperModelDownload.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace VoiceTestSupport;

namespace {

// The bytes run through 23 consecutive values from the seed on, so 'a' gives a to w over and over.
// Another seed changes the byte at each position while the size stays the same.
QByteArray modelBytes(qsizetype size, char seed = 'a')
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype index = 0; index < size; ++index)
        bytes[index] = char(seed + index % 23);
    return bytes;
}

WhisperModelFile pinned(const QString& name, const QByteArray& bytes)
{
    return {name, bytes.size(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()};
}

class WhisperModelDownloadTest : public testing::Test {
protected:
    // Requests go to a server on this machine, which a system proxy might not reach.
    WhisperModelDownloadTest() { network.setProxy(QNetworkProxy::NoProxy); }

    QString modelsFolder() const { return folder.filePath(u"WhisperModels"_s); }
    QString variantFolder() const { return modelsFolder() + u"/openai_whisper-small"_s; }

    // Everything below the models folder, hidden files too.
    QStringList filesLeft() const
    {
        QStringList files;
        // Two levels are read: the entries of the models folder and what lies in them. A folder
        // that does not exist gives an empty list.
        QDir models(modelsFolder());
        for (const QString& entry : models.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            files.append(entry);
            for (const QString& inner :
                QDir(models.filePath(entry)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                files.append(entry + u'/' + inner);
        }
        return files;
    }

    // Starts a download of the files and records what it reports.
    void download(const QList<WhisperModelFile>& files, const QString& variant = u"openai_whisper-small"_s)
    {
        QDir().mkpath(modelsFolder());
        // Replaces the job of an earlier call, which is destroyed here. The slots are connected
        // only after construction, so an outcome has to arrive later through the event loop to be
        // recorded, even a refusal that needs no network.
        job = std::make_unique<WhisperModelDownload>(network, server.repository(), modelsFolder(), variant, files);
        QObject::connect(job.get(), &WhisperModelDownload::progressChanged, [this](double fraction) {
            progress.push_back(fraction);
        });
        QObject::connect(job.get(), &WhisperModelDownload::finished, [this](const QString& folder) {
            finishedFolder = folder;
        });
        QObject::connect(job.get(), &WhisperModelDownload::failed, [this](const QString& description) {
            failure = description;
        });
    }

    bool waitForEnd()
    {
        // Returns at once if an outcome is still recorded from before, so a test that downloads
        // repeatedly must clear it first. After 20 seconds without one it gives false.
        return QTest::qWaitFor([&] { return finishedFolder || failure; }, 20000);
    }

    QTemporaryDir folder;
    LocalModelServer server;
    QNetworkAccessManager network;
    // Declared after the folder, the server and the network manager, so it is destroyed before the
    // things it uses.
    std::unique_ptr<WhisperModelDownload> job;
    std::vector<double> progress;
    std::optional<QString> finishedFolder;
    std::optional<QString> failure;
};

}

TEST_F(WhisperModelDownloadTest, FilesLandInTheVariantFolderWithRisingProgress)
{
    const QByteArray model = modelBytes(3'000'000);
    const QByteArray vocabulary = modelBytes(1000, 'k');
    server.serve(u"ggml-small-q8_0.bin"_s, LocalModelServer::Response::with(200, model));
    server.serve(u"vocabulary.bin"_s, LocalModelServer::Response::with(200, vocabulary));

    download({pinned(u"ggml-small-q8_0.bin"_s, model), pinned(u"vocabulary.bin"_s, vocabulary)});
    ASSERT_TRUE(waitForEnd());

    ASSERT_FALSE(failure) << failure->toStdString();
    EXPECT_EQ(*finishedFolder, variantFolder());
    QFile file(variantFolder() + u"/ggml-small-q8_0.bin"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), model);
    // Each file with the record of its check, so that loading it hashes nothing again.
    EXPECT_THAT(filesLeft(), testing::UnorderedElementsAre(u"openai_whisper-small"_s,
                                 u"openai_whisper-small/ggml-small-q8_0.bin"_s, u"openai_whisper-small/vocabulary.bin"_s,
                                 u"openai_whisper-small/ggml-small-q8_0.bin.checked"_s,
                                 u"openai_whisper-small/vocabulary.bin.checked"_s));
    // The requests arrive in the order of the list that was passed in.
    EXPECT_EQ(server.requestedPaths, (QStringList {u"/models/ggml-small-q8_0.bin"_s, u"/models/vocabulary.bin"_s}));

    ASSERT_GT(progress.size(), 1u);
    // One scale covers both files: it does not fall back when the second file begins, and 1 ends
    // it.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_GT(progress.front(), 0);
    EXPECT_EQ(progress.back(), 1.0);
}

TEST_F(WhisperModelDownloadTest, BadAnswersFailAndLeaveNoModel)
{
    using Response = LocalModelServer::Response;
    const QByteArray model = modelBytes(200'000);
    struct Case {
        const char* name;
        Response response;
        QString description;
    };
    // The first two fail on the status, the next three on the byte count and the last on the
    // digest, since its 200,000 bytes have the right length. The overlong body is 200,004 bytes.
    const std::vector<Case> cases = {
        {"not found", Response::with(404, "no such file"), u"模型下载失败：服务器返回 HTTP 404"_s},
        {"server error", Response::with(500, "broken"), u"模型下载失败：服务器返回 HTTP 500"_s},
        {"a body cut short", Response::cutShort(model.left(100'000), model.size()), u"模型文件不完整（收到 100000 / 200000 字节），请重新下载"_s},
        {"a body that is too long", Response::with(200, model + "more"), u"模型文件不完整（超过应有的 200000 字节），请重新下载"_s},
        {"a short body announced as short", Response::with(200, model.left(1000)), u"模型文件不完整（收到 1000 / 200000 字节），请重新下载"_s},
        {"other bytes", Response::with(200, modelBytes(200'000, 'b')), u"模型文件校验失败（ggml-small-q8_0.bin 的 SHA-256 不符），请重新下载"_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        progress.clear();
        finishedFolder.reset();
        failure.reset();
        server.serve(u"ggml-small-q8_0.bin"_s, testCase.response);
        // A model from an earlier download is replaced, so a failure cannot leave it looking complete.
        QDir().mkpath(variantFolder());
        QFile old(variantFolder() + u"/ggml-small-q8_0.bin"_s);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.close();

        download({pinned(u"ggml-small-q8_0.bin"_s, model)});
        ASSERT_TRUE(waitForEnd());

        EXPECT_FALSE(finishedFolder);
        EXPECT_EQ(failure.value_or(QString()), testCase.description);
        // The list names folders too, so the variant folder itself has to be gone, not just the
        // file in it.
        EXPECT_TRUE(filesLeft().isEmpty()) << filesLeft().join(u", "_s).toStdString();
    }
}

TEST_F(WhisperModelDownloadTest, ARefusedConnectionSaysThatTheDownloadNeedsTheInternetAndHowToPlaceTheModel)
{
    // Port 0 lets the system choose a free port. Once the server is closed nothing listens there,
    // so the connection is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QUrl repository(u"http://127.0.0.1:%1/models/"_s.arg(closed.serverPort()));
    closed.close();

    QDir().mkpath(modelsFolder());
    WhisperModelDownload refused(network, repository, modelsFolder(), u"openai_whisper-small"_s,
        {pinned(u"ggml-small-q8_0.bin"_s, modelBytes(1'234'567))});
    QObject::connect(&refused, &WhisperModelDownload::failed, [this](const QString& description) {
        failure = description;
    });
    std::optional<QString> unreachable;
    QObject::connect(&refused, &WhisperModelDownload::repositoryUnreachable, [&](const QString& description) {
        unreachable = description;
    });

    ASSERT_TRUE(QTest::qWaitFor([&] { return unreachable.has_value() || failure.has_value(); }, 20000));
    ASSERT_FALSE(failure) << failure->toStdString();
    // Start and end are compared and the text between the brackets is left open. The size appears
    // with its digits grouped, 1234567 as 1,234,567.
    EXPECT_TRUE(unreachable->startsWith(u"下载离线模型需要联网，现在连不上模型仓库（"_s)) << unreachable->toStdString();
    EXPECT_TRUE(unreachable->endsWith(u"）。也可以手动放入模型：把 ggml-small-q8_0.bin（1,234,567 字节）放进文件夹 "_s
        + variantFolder() + u"，再点「下载」。程序先核对文件的大小和 SHA-256，相符才会使用。"_s))
        << unreachable->toStdString();
    EXPECT_TRUE(filesLeft().isEmpty());
}

TEST_F(WhisperModelDownloadTest, NamesThatLeaveTheModelsFolderAreRefusedUnfetched)
{
    struct Case {
        const char* name;
        QString variant;
        QString fileName;
        QString shown;
    };
    // The last field is the name that is to blame: the file name in the first four cases, the
    // variant in the last.
    const std::vector<Case> cases = {
        {"a parent folder", u"openai_whisper-small"_s, u"../evil.bin"_s, u"../evil.bin"_s},
        {"an absolute path", u"openai_whisper-small"_s, u"/tmp/evil.bin"_s, u"/tmp/evil.bin"_s},
        {"the parent as the file", u"openai_whisper-small"_s, u".."_s, u".."_s},
        {"an empty name", u"openai_whisper-small"_s, QString(), QString()},
        {"the parent as the variant", u".."_s, u"evil.bin"_s, u".."_s},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        failure.reset();

        download({pinned(testCase.fileName, "evil")}, testCase.variant);
        ASSERT_TRUE(waitForEnd());

        EXPECT_EQ(*failure, u"模型仓库给出的文件名不安全（"_s + testCase.shown + u"），已拒绝下载"_s);
        EXPECT_TRUE(server.requestedPaths.isEmpty());
        EXPECT_TRUE(filesLeft().isEmpty());
        // With .. as the variant, evil.bin would land beside the models folder, where filesLeft
        // does not look.
        EXPECT_FALSE(QFile::exists(folder.filePath(u"evil.bin"_s)));
    }
}

TEST_F(WhisperModelDownloadTest, CancellingMidwayRemovesThePartAndReportsNothing)
{
    const QByteArray model = modelBytes(400'000);
    server.serve(u"ggml-small-q8_0.bin"_s, LocalModelServer::Response::heldHalfway(model));

    download({pinned(u"ggml-small-q8_0.bin"_s, model)});
    // A first progress report shows that bytes have arrived, so the cancel falls in the middle of
    // the transfer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !progress.empty(); }, 20000));
    // Half the bytes are in a temporary file (which has no name at all where the file system allows it).
    EXPECT_FALSE(QFile::exists(variantFolder() + u"/ggml-small-q8_0.bin"_s));

    job->cancel();
    // Checked without running the event loop, so cancel itself has to do the removal.
    EXPECT_TRUE(filesLeft().isEmpty());

    // The server sees the connection go; whatever it still sends changes nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.isHeldConnectionClosed; }, 20000));
    // Delivers what is already queued, so a late signal would show up in the checks below.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(finishedFolder);
    EXPECT_FALSE(failure);
    EXPECT_LT(progress.back(), 1.0);
}
