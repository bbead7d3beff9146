#include "Kestrine/Drafts/DraftStore.h"

#include "Kestrine/Drafts/UuidText.h"
#include "Kestrine/Files/AtomicWrite.h"
#include "Kestrine/Files/DirectoryStream.h"
#include "Kestrine/Files/FileOperations.h"
#include "Kestrine/Foundation/Error.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Kestrine {

namespace {

constexpr auto lockFileName = ".access.lock"_L1;
const QString temporaryPrefix = u".part-"_s;

// A draft file's id when the entry is named like one ("<UUID>.json", the UUID in either case).
std::optional<QUuid> draftIdOfEntry(const QString& entryName)
{
    const qsizetype dot = entryName.lastIndexOf(u'.');
    if (dot <= 0 || QStringView(entryName).sliced(dot + 1) != u"json")
        return std::nullopt;
    return UuidText::parse(QStringView(entryName).first(dot));
}

}

DraftStore::DraftStore(QString directory)
    : folder(std::move(directory))
{
}

DraftStore DraftStore::local()
{
    return DraftStore(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + u"/Norvelia/Recovery"_s);
}

QString DraftStore::draftPath(const QUuid& id) const
{
    return folder + u'/' + UuidText::upperCase(id) + u".json"_s;
}

QString DraftStore::lockPath() const
{
    return folder + u'/' + lockFileName;
}

quint64 DraftStore::save(const DraftRecord& record) const
{
    FileOperations::makeOwnerOnlyFolder(folder);
    AtomicWrite copy(draftPath(record.id()),
        {.temporaryPrefix = temporaryPrefix, .permissions = 0600, .locksTemporary = true});
    copy.writeTemporary(record.toJson());
    {
        // Only the comparison and the rename are serialised: writing and synchronising above run in parallel
        // across documents.
        const FileDescriptor lock = FileOperations::lockExclusively(lockPath());
        // A copy of the same text revision holds the same text: the later one replaces it, with its name and
        // time. A newer one stays, and the temporary file goes with `copy`.
        if (const std::optional<quint64> stored = storedTextRevision(record); stored > record.textRevision())
            return *stored;
        copy.renameOverTarget();
    }
    // The rename is only durable once the folder's entries reach the disk.
    FileOperations::syncFolder(folder);
    return record.textRevision().value_or(0);
}

std::optional<quint64> DraftStore::storedTextRevision(const DraftRecord& record) const
{
    // A copy that cannot be read or decoded, or that carries another id, is nothing the recover command
    // could offer, and one without a text revision was written by a program that does not order its copies,
    // so it cannot be a later copy of this record's document: the record, which can be offered, replaces
    // them all.
    try {
        const std::optional<QByteArray> content = FileOperations::readIfPresent(draftPath(record.id()));
        if (!content)
            return std::nullopt;
        const DraftRecord stored = DraftRecord::fromJson(*content);
        return stored.id() == record.id() ? stored.textRevision() : std::nullopt;
    } catch (const Error&) {
        return std::nullopt;
    }
}

DraftCatalog DraftStore::catalog() const
{
    DraftCatalog catalog;
    const FileDescriptor listed(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listed.isOpen()) {
        if (errno == ENOENT)
            return catalog;
        throw Error::posix(errno);
    }

    DirectoryStream entries(listed.get());
    while (const dirent* entry = entries.next()) {
        // Hidden entries are the temporaries and the lock file (and anything else not ours to read).
        if (entry->d_name[0] == '.')
            continue;
        const QString entryName = QFile::decodeName(entry->d_name);
        const std::optional<QUuid> id = draftIdOfEntry(entryName);
        if (!id)
            continue;
        try {
            const std::optional<QByteArray> content = FileOperations::readIfPresent(folder + u'/' + entryName);
            // Removed between listing and reading.
            if (!content)
                continue;
            DraftRecord record = DraftRecord::fromJson(*content);
            if (record.id() != *id) {
                ++catalog.unreadableCount;
                continue;
            }
            catalog.records.append(std::move(record));
        } catch (const Error&) {
            ++catalog.unreadableCount;
        }
    }

    std::stable_sort(catalog.records.begin(), catalog.records.end(),
        [](const DraftRecord& left, const DraftRecord& right) { return left.updatedAt() > right.updatedAt(); });
    return catalog;
}

QList<DraftRecord> DraftStore::records() const
{
    return catalog().records;
}

void DraftStore::remove(const QUuid& id) const
{
    if (!FileOperations::exists(folder))
        return;
    const FileDescriptor lock = FileOperations::lockExclusively(lockPath());
    if (::unlink(QFile::encodeName(draftPath(id)).constData()) != 0 && errno != ENOENT)
        throw Error::posix(errno);
}

void DraftStore::removeIfUnchanged(const DraftRecord& record) const
{
    if (!FileOperations::exists(folder))
        return;
    // One hold of the lock covers the read, the comparison and the deletion, so no save can commit a newer
    // copy in between.
    const FileDescriptor lock = FileOperations::lockExclusively(lockPath());
    const QString path = draftPath(record.id());
    const std::optional<QByteArray> content = FileOperations::readIfPresent(path);
    if (!content)
        return;
    if (DraftRecord::fromJson(*content).revision() != record.revision())
        return;
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        throw Error::posix(errno);
}

void DraftStore::removeLeftoverTemporaries() const
{
    // Not through a symbolic link: the folder of another could hold files of the same names.
    const FileDescriptor listed(
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!listed.isOpen()) {
        if (errno == ENOENT)
            return;
        throw Error::posix(errno);
    }
    AtomicWrite::removeLeftoverTemporaries(listed.get(), temporaryPrefix);
}

}
