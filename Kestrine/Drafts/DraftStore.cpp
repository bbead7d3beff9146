#include "Drafts/DraftStore.h"

#include "Drafts/DraftFiles.h"
#include "Drafts/UuidText.h"
#include "Foundation/Error.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Kestrine {

namespace {

constexpr auto lockFileName = ".access.lock"_L1;

struct FolderListingCloser {
    void operator()(DIR* listing) const { ::closedir(listing); }
};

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

QByteArray DraftStore::encodedPath(const QString& name) const
{
    return QFile::encodeName(folder + u'/' + name);
}

void DraftStore::save(const DraftRecord& record) const
{
    const QByteArray json = record.toJson();
    const QByteArray folderPath = QFile::encodeName(folder);
    DraftFiles::makeFolder(folderPath);

    QByteArray temporaryPath = encodedPath(u".part-XXXXXX"_s);
    FileDescriptor temporary(::mkstemp(temporaryPath.data()));
    if (temporary.get() < 0)
        throw Error::posix(errno);

    try {
        DraftFiles::writeAll(temporary.get(), json);
        if (::fsync(temporary.get()) != 0)
            throw Error::posix(errno);
        if (temporary.close() != 0)
            throw Error::posix(errno);

        // Only the commit is serialised: writing and synchronising above run in parallel across documents.
        FileDescriptor lock = DraftFiles::lockExclusively(encodedPath(lockFileName));
        if (::rename(temporaryPath.constData(), QFile::encodeName(draftPath(record.id())).constData()) != 0)
            throw Error::posix(errno);
    } catch (...) {
        ::unlink(temporaryPath.constData());
        throw;
    }

    // The rename is only durable once the folder's entries reach the disk.
    DraftFiles::syncFolder(folderPath);
}

DraftCatalog DraftStore::catalog() const
{
    DraftCatalog catalog;
    const QByteArray folderPath = QFile::encodeName(folder);
    const std::unique_ptr<DIR, FolderListingCloser> listing(::opendir(folderPath.constData()));
    if (!listing) {
        if (errno == ENOENT)
            return catalog;
        throw Error::posix(errno);
    }

    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing.get());
        if (!entry) {
            if (errno != 0)
                throw Error::posix(errno);
            break;
        }
        // Hidden entries are the temporaries and the lock file (and anything else not ours to read).
        if (entry->d_name[0] == '.')
            continue;
        const std::optional<QUuid> id = draftIdOfEntry(QFile::decodeName(entry->d_name));
        if (!id)
            continue;
        try {
            const std::optional<QByteArray> content = DraftFiles::readIfPresent(folderPath + '/' + entry->d_name);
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
    if (!DraftFiles::exists(QFile::encodeName(folder)))
        return;
    const FileDescriptor lock = DraftFiles::lockExclusively(encodedPath(lockFileName));
    if (::unlink(QFile::encodeName(draftPath(id)).constData()) != 0 && errno != ENOENT)
        throw Error::posix(errno);
}

void DraftStore::removeIfUnchanged(const DraftRecord& record) const
{
    if (!DraftFiles::exists(QFile::encodeName(folder)))
        return;
    // One hold of the lock covers the read, the comparison and the deletion, so no save can commit a newer
    // copy in between.
    const FileDescriptor lock = DraftFiles::lockExclusively(encodedPath(lockFileName));
    const QByteArray path = QFile::encodeName(draftPath(record.id()));
    const std::optional<QByteArray> content = DraftFiles::readIfPresent(path);
    if (!content)
        return;
    if (DraftRecord::fromJson(*content).revision() != record.revision())
        return;
    if (::unlink(path.constData()) != 0 && errno != ENOENT)
        throw Error::posix(errno);
}

}
