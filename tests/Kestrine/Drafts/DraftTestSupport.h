#pragma once

// Shared pieces of the draft store tests: a record to store, the copy stored under an id and the temporary
// files a folder holds.

#include "Drafts/DraftRecord.h"
#include "Drafts/DraftStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace DraftTestSupport {

using namespace Qt::StringLiterals;
using namespace Kestrine;

inline DraftRecord makeRecord(const QUuid& id, const QString& text)
{
    return DraftRecord(id, u"第一集.md"_s, text, DocumentFile::Encoding::utf8,
        QDateTime::currentDateTimeUtc());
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

}
