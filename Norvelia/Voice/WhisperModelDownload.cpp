/*
 * Fetches the files of one model over HTTP, one after another, into a folder of their own. The
 * constructor queues the start; startNextFile then opens a temporary file and a request, readBody
 * writes and hashes what arrives, and finishFile checks the result, renames it into place and
 * calls startNextFile again. The members fileIndex, reply, temporary, hash and received describe
 * the file in progress, while isOver ends the whole download. Once the names have passed their
 * check, failures go through end, which cleans up before a signal is emitted.
 */
#include "Norvelia/Voice/WhisperModelDownload.h"

#include "Kestrine/Files/FileOperations.h"
#include "Norvelia/Voice/WhisperModelCheck.h"
#include "Norvelia/Voice/WhisperModelError.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// Failures of reaching the repository at all, as when the computer is offline, rather than of the transfer.
bool isUnreachable(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

}

WhisperModelDownload::WhisperModelDownload(QNetworkAccessManager& network, const QUrl& repository,
    const QString& modelsFolder, const QString& variant, const QList<WhisperModelFile>& files, QObject* parent)
    : QObject(parent)
    , network(network)
    , repository(repository)
    , folder(modelsFolder + u'/' + variant)
    , files(files)
{
    // The variant is checked along with the file names because it too becomes a path component
    // below the models folder.
    QStringList names {variant};
    for (const WhisperModelFile& file : files) {
        names.append(file.name);
        totalBytes += file.size;
    }
    std::optional<QString> unsafeName;
    for (const QString& name : std::as_const(names)) {
        if (!unsafeName && !isSafeFileName(name))
            unsafeName = name;
    }

    // Reported from the event loop, so that whoever made the download has connected to it first.
    QMetaObject::invokeMethod(
        this,
        [this, unsafeName] {
            // This emits directly instead of calling fail: the folder is still untouched, so there
            // is nothing to remove and a model already there stays.
            if (unsafeName) {
                isOver = true;
                emit failed(WhisperModelError(WhisperModelError::Case::unsafeFileName, *unsafeName).description());
                return;
            }
            try {
                FileOperations::makeOwnerOnlyFolder(folder);
                isFolderReady = true;
            } catch (const Error& error) {
                fail(u"无法创建模型文件夹："_s + error.description());
                return;
            }
            // A model left from an earlier download is replaced, so a failure cannot leave it looking whole.
            removeModelFiles();
            startNextFile();
        },
        Qt::QueuedConnection);
}

WhisperModelDownload::~WhisperModelDownload()
{
    // After a finished download isOver is already set, so this does nothing and the complete model
    // stays on disk.
    cancel();
}

bool WhisperModelDownload::isSafeFileName(const QString& name)
{
    // A null character would cut the path short in a C call such as rename. The name "../a" fails
    // for its slash, while "..a" is an ordinary name and passes.
    return !name.isEmpty() && name != "."_L1 && name != ".."_L1 && !name.contains(u'/') && !name.contains(QChar());
}

void WhisperModelDownload::cancel()
{
    if (isOver)
        return;
    isOver = true;
    stopTransfer();
    removeWrittenFiles();
}

QString WhisperModelDownload::targetPath(const WhisperModelFile& file) const
{
    return folder + u'/' + file.name;
}

void WhisperModelDownload::startNextFile()
{
    if (isOver)
        return;
    // The index starts at -1, so the first call makes it 0. With two files the third call makes it
    // 2, the size of the list, and the download is finished; an empty list finishes on the first
    // call.
    ++fileIndex;
    if (fileIndex == files.size()) {
        isOver = true;
        emit finished(folder);
        return;
    }

    // The temporary file lies in the target folder so that the later rename stays within one file
    // system.
    temporary = std::make_unique<QTemporaryFile>(folder + u"/.part-XXXXXX"_s);
    if (!temporary->open()) {
        fail(u"无法写入模型文件夹："_s + temporary->errorString());
        return;
    }
    hash.reset();
    received = 0;

    QUrl url = repository;
    // The path is read and set back in decoded form, so a percent sign in a file name is encoded
    // properly. A repository path "/a" and a file "b.bin" give "/a/b.bin".
    QString path = repository.path(QUrl::FullyDecoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    url.setPath(path + files[fileIndex].name, QUrl::DecodedMode);
    reply = network.get(QNetworkRequest(url));
    connect(reply, &QNetworkReply::readyRead, this, &WhisperModelDownload::readBody);
    connect(reply, &QNetworkReply::finished, this, &WhisperModelDownload::finishFile);
}

bool WhisperModelDownload::hasSuccessStatus() const
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

void WhisperModelDownload::readBody()
{
    if (isOver || !reply)
        return;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && !hasSuccessStatus()) {
        fail(WhisperModelError(WhisperModelError::Case::httpStatus, status.toString()).description());
        return;
    }
    const QByteArray data = reply->readAll();
    if (data.isEmpty())
        return;
    const WhisperModelFile& file = files[fileIndex];
    // Checked before writing, so an endless body cannot fill the disk. With a size of 1000 and 900
    // received, 100 more bytes pass and 101 end the download.
    if (received + data.size() > file.size) {
        fail(WhisperModelError(WhisperModelError::Case::sizeMismatch,
            u"超过应有的 "_s + QString::number(file.size) + u" 字节"_s)
                .description());
        return;
    }
    if (temporary->write(data) != data.size()) {
        fail(u"无法写入模型文件："_s + temporary->errorString());
        return;
    }
    hash.addData(data);
    received += data.size();
    // Finished files count in full: with files of 100 and 300 bytes and 150 of the second
    // received, the fraction is (100 + 150) / 400 = 0.625.
    if (totalBytes > 0)
        emit progressChanged(double(bytesBeforeFile + received) / double(totalBytes));
}

void WhisperModelDownload::finishFile()
{
    if (isOver || !reply)
        return;
    // Bytes may still be buffered when the reply finishes. Reading them can itself fail the
    // download and clear reply, hence the second look at isOver.
    readBody();
    if (isOver)
        return;
    const WhisperModelFile& file = files[fileIndex];
    if (!hasSuccessStatus()) {
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            fail(WhisperModelError(WhisperModelError::Case::httpStatus, status.toString()).description());
        } else if (isUnreachable(reply->error())) {
            // Built before end is called, because end sets reply to null.
            const QString description = u"下载离线模型需要联网，现在连不上模型仓库（"_s + reply->errorString()
                + u"）。"_s + byHandText();
            if (end())
                emit repositoryUnreachable(description);
        } else {
            fail(WhisperModelError(WhisperModelError::Case::transferFailed, reply->errorString()).description());
        }
        return;
    }
    // Compared before the reply's error, so a connection lost midway is reported with the byte
    // counts rather than the network's message.
    if (received != file.size) {
        fail(WhisperModelError(WhisperModelError::Case::sizeMismatch,
            u"收到 "_s + QString::number(received) + u" / "_s + QString::number(file.size) + u" 字节"_s)
                .description());
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail(WhisperModelError(WhisperModelError::Case::transferFailed, reply->errorString()).description());
        return;
    }
    // The digits from toHex are lowercase, so the expected hash must be lowercase too.
    if (hash.result().toHex() != file.sha256) {
        fail(WhisperModelError(WhisperModelError::Case::checksumMismatch, file.name).description());
        return;
    }

    const QByteArray temporaryName = QFile::encodeName(temporary->fileName());
    // The contents must be on disk before the rename; otherwise a power cut could leave the final
    // name on an incomplete file.
    if (!temporary->flush() || ::fsync(temporary->handle()) != 0) {
        fail(Error::posix(errno, u"保存模型文件"_s).description());
        return;
    }
    if (::rename(temporaryName.constData(), QFile::encodeName(targetPath(file)).constData()) != 0) {
        fail(Error::posix(errno, u"保存模型文件"_s).description());
        return;
    }
    temporary->setAutoRemove(false);
    // Its bytes were hashed on their way in, so its first load need not hash them again. The stamp is
    // taken after the rename, which changes it, from the file still open.
    WhisperModelCheck::recordCheck(targetPath(file), temporary->handle(), file.sha256);
    temporary.reset();
    try {
        FileOperations::syncFolder(folder);
    } catch (const Error& error) {
        fail(error.description());
        return;
    }

    reply->deleteLater();
    reply = nullptr;
    bytesBeforeFile += file.size;
    startNextFile();
}

void WhisperModelDownload::fail(const QString& description)
{
    if (end())
        emit failed(description);
}

bool WhisperModelDownload::end()
{
    if (isOver)
        return false;
    isOver = true;
    // The transfer stops first because that also deletes the hidden temporary file, and rmdir
    // removes the folder only when it is empty.
    stopTransfer();
    removeWrittenFiles();
    return true;
}

QString WhisperModelDownload::byHandText() const
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QStringList named;
    for (const WhisperModelFile& file : files)
        named.append(file.name + u"（"_s + chinese.toString(file.size) + u" 字节）"_s);
    return u"也可以手动放入模型：把 "_s + named.join(u"、"_s) + u"放进文件夹 "_s + QDir::toNativeSeparators(folder)
        + u"，再点「下载」。程序先核对文件的大小和 SHA-256，相符才会使用。"_s;
}

void WhisperModelDownload::stopTransfer()
{
    if (reply) {
        // Deleting the reply ends its transfer; aborting it from inside its own signal makes Qt complain.
        disconnect(reply, nullptr, this, nullptr);
        reply->deleteLater();
        reply = nullptr;
    }
    temporary.reset();
}

void WhisperModelDownload::removeModelFiles()
{
    if (!isFolderReady)
        return;
    for (const WhisperModelFile& file : files) {
        QFile::remove(targetPath(file));
        QFile::remove(WhisperModelCheck::recordPath(targetPath(file)));
    }
}

void WhisperModelDownload::removeWrittenFiles()
{
    removeModelFiles();
    if (isFolderReady)
        QDir().rmdir(folder);
}

}
