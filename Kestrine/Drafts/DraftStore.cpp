#include "Kestrine/Drafts/DraftStore.h"

#include "Kestrine/Drafts/UuidText.h"
#include "Kestrine/Files/AtomicWrite.h"
#include "Kestrine/Files/FileOperations.h"
#include "Kestrine/Foundation/Error.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Kestrine {

namespace {

constexpr auto lockFileName = ".access.lock"_L1;
const QString temporaryPrefix = u".part-"_s;

struct FolderListingCloser {
    void operator()(DIR* listing) const { ::closedir(listing); }
};
using FolderListing = std::unique_ptr<DIR, FolderListingCloser>;

// Calls `visit` with the name of each entry of the listing, "." and ".." included; throws when reading fails.
void visitEntries(DIR* listing, const std::function<void(const char*)>& visit)
{
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing);
        if (!entry) {
            if (errno != 0)
                throw Error::posix(errno);
            return;
        }
        visit(entry->d_name);
    }
}

// Removes the temporary file of that name in the folder unless a save holds its lock. The lock is held over
// the removal, so that a save that opened the file meanwhile finds it taken and writes another. The name must
// still lead to the file opened: a save may have renamed that file into place since it was listed.
void removeUnlessWritten(int folder, const char* name)
{
    const FileDescriptor file(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen() || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat opened;
    struct stat named;
    if (::fstat(file.get(), &opened) != 0 || ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0
        || !S_ISREG(opened.st_mode) || opened.st_dev != named.st_dev || opened.st_ino != named.st_ino)
        return;
    if (::unlinkat(folder, name, 0) != 0 && errno != ENOENT)
        throw Error::posix(errno);
}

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

void DraftStore::save(const DraftRecord& record) const
{
    FileOperations::makeOwnerOnlyFolder(folder);
    AtomicWrite copy(draftPath(record.id()),
        {.temporaryPrefix = temporaryPrefix, .permissions = 0600, .locksTemporary = true});
    copy.writeTemporary(record.toJson());
    {
        // Only the rename is serialised: writing and synchronising above run in parallel across documents.
        const FileDescriptor lock = FileOperations::lockExclusively(lockPath());
        copy.renameOverTarget();
    }
    // The rename is only durable once the folder's entries reach the disk.
    FileOperations::syncFolder(folder);
}

DraftCatalog DraftStore::catalog() const
{
    DraftCatalog catalog;
    const FolderListing listing(::opendir(QFile::encodeName(folder).constData()));
    if (!listing) {
        if (errno == ENOENT)
            return catalog;
        throw Error::posix(errno);
    }

    visitEntries(listing.get(), [this, &catalog](const char* name) {
        // Hidden entries are the temporaries and the lock file (and anything else not ours to read).
        if (name[0] == '.')
            return;
        const QString entryName = QFile::decodeName(name);
        const std::optional<QUuid> id = draftIdOfEntry(entryName);
        if (!id)
            return;
        try {
            const std::optional<QByteArray> content = FileOperations::readIfPresent(folder + u'/' + entryName);
            // Removed between listing and reading.
            if (!content)
                return;
            DraftRecord record = DraftRecord::fromJson(*content);
            if (record.id() != *id) {
                ++catalog.unreadableCount;
                return;
            }
            catalog.records.append(std::move(record));
        } catch (const Error&) {
            ++catalog.unreadableCount;
        }
    });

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
    const int descriptor
        = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno == ENOENT)
            return;
        throw Error::posix(errno);
    }
    const FolderListing listing(::fdopendir(descriptor));
    if (!listing) {
        const int error = errno;
        ::close(descriptor);
        throw Error::posix(error);
    }
    const QByteArray prefix = QFile::encodeName(temporaryPrefix);
    visitEntries(listing.get(), [&prefix, descriptor](const char* name) {
        if (QByteArrayView(name).startsWith(prefix))
            removeUnlessWritten(descriptor, name);
    });
}

}
