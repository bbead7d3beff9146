#pragma once

#include "Norvelia/Voice/WhisperModelCatalog.h"

#include <QCryptographicHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTemporaryFile>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace Norvelia {

// One download of a model's files from the model repository into "<models folder>/<variant>", over HTTP
// and one file after another. Each file streams into a hidden temporary file beside its final name while
// its size and SHA-256 are counted; only a file of exactly the known size and hash is renamed into place,
// with the record of a passed check beside it (WhisperModelCheck), so that loading it hashes nothing again.
// A failed or cancelled download removes what it wrote, so the folder never looks complete after one.
// Reports through signals, on the main thread; starts when made.
class WhisperModelDownload : public QObject {
    Q_OBJECT

public:
    // `repository` is the address the file names are appended to.
    WhisperModelDownload(QNetworkAccessManager& network, const QUrl& repository, const QString& modelsFolder,
        const QString& variant, const QList<WhisperModelFile>& files, QObject* parent = nullptr);
    ~WhisperModelDownload() override;

    // Stops the transfer and removes what it wrote; no signal follows.
    void cancel();

    // Whether the name stays inside the folder it is put in: not empty, no "/", not "." or "..".
    static bool isSafeFileName(const QString& name);

signals:
    // The fraction of all bytes received so far, rising.
    void progressChanged(double fraction);
    // Every file is in place in `folder`.
    void finished(const QString& folder);
    // Nothing usable was kept.
    void failed(const QString& description);
    // The repository could not be reached, which is no fault of the model: nothing was kept, and the
    // description says that the download needs the internet and how to put the files in place by hand.
    void repositoryUnreachable(const QString& description);

private:
    void startNextFile();
    void readBody();
    void finishFile();
    void fail(const QString& description);
    // Stops and removes what was written; false when the download was already over.
    bool end();
    // What the author can do without a connection: where the files go and how they are checked.
    QString byHandText() const;
    void stopTransfer();
    // The model's files and their check records.
    void removeModelFiles();
    // The model's files and, when nothing else is in it, its folder.
    void removeWrittenFiles();
    bool hasSuccessStatus() const;
    QString targetPath(const WhisperModelFile& file) const;

    QNetworkAccessManager& network;
    const QUrl repository;
    const QString folder;
    const QList<WhisperModelFile> files;
    qint64 totalBytes = 0;
    qint64 bytesBeforeFile = 0;

    qsizetype fileIndex = -1;
    QPointer<QNetworkReply> reply;
    std::unique_ptr<QTemporaryFile> temporary;
    QCryptographicHash hash {QCryptographicHash::Sha256};
    qint64 received = 0;
    bool isFolderReady = false;
    bool isOver = false;
};

}
