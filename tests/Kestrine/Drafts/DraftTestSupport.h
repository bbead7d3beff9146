#pragma once

// Shared pieces of the draft store tests: a record to store, the copy stored under an id, the temporary
// files a folder holds, and a store operation run in a process of its own (DraftStoreProgram).

#include "Kestrine/Drafts/DraftRecord.h"
#include "Kestrine/Drafts/DraftStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QUuid>

#include <gtest/gtest.h>

#include <optional>

namespace DraftTestSupport {

using namespace Qt::StringLiterals;
using namespace Kestrine;

inline DraftRecord makeRecord(const QUuid& id, const QString& text, quint64 textRevision = 1)
{
    return DraftRecord(id, u"第一集.md"_s, text, DocumentFile::Encoding::utf8,
        QDateTime::currentDateTimeUtc(), textRevision);
}

// The copy stored under the id, or none when there is no such file.
inline std::optional<DraftRecord> storedRecord(const DraftStore& store, const QUuid& id)
{
    QFile file(store.draftPath(id));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DraftRecord::fromJson(file.readAll());
}

// The names of the copies being written in the folder, hidden as they are.
inline QStringList temporariesIn(const QString& folder)
{
    return QDir(folder).entryList({u".part-*"_s}, QDir::Files | QDir::Hidden | QDir::System);
}

// Starts the operation ("save", "remove" or "removeIfUnchanged") on the record in DraftStoreProgram, under
// a file-size limit when one is given.
inline void startStoreProgram(QProcess& process, const QString& operation, const DraftStore& store,
    const DraftRecord& record, std::optional<qint64> fileSizeLimit = std::nullopt)
{
    QStringList arguments {operation, store.directory()};
    if (fileSizeLimit)
        arguments.append(QString::number(*fileSizeLimit));
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QString::fromUtf8(NORVELIA_TEST_PROGRAMS_DIR "/DraftStoreProgram"), arguments);
    // Without an event loop the record only reaches the program while this waits for it.
    EXPECT_TRUE(process.waitForStarted(30000));
    process.write(record.toJson());
    EXPECT_TRUE(process.waitForBytesWritten(30000));
    process.closeWriteChannel();
}

// How the started program ended: 0 when the operation succeeded, the errno of the POSIX error it threw, or
// -1 for any other end.
inline int posixErrorOfStoreProgram(QProcess& process)
{
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (process.exitCode() == 0)
        return 0;
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    if (process.exitCode() != 1 || words.size() != 3 || words[0] != "error" || words[1] != "POSIX")
        return -1;
    return words[2].toInt();
}

}
