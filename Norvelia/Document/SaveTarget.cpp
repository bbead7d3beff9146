#include "Norvelia/Document/SaveTarget.h"

#include "Kestrine/Files/FileOperations.h"
#include "Kestrine/Foundation/Error.h"
#include "Norvelia/Document/AtomicFileWriter.h"
#include "Norvelia/Document/DocumentFolderAccess.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// The status of the item `name` in the folder, a link itself rather than what it leads to; none when
// nothing is there.
std::optional<struct stat> itemStatus(int folder, const QString& name)
{
    struct stat status {};
    if (::fstatat(folder, QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0)
        return status;
    if (errno == ENOENT)
        return std::nullopt;
    throw AtomicFileWriter::writeFailure(errno, name);
}

// What failing to reach the file `name` throws: the failure said as one to write it, and for a link that may
// not be followed, what the author can do instead.
Error unreachableFile(const Error& error, const QString& name)
{
    if (error.domain() == u"POSIX"_s)
        return AtomicFileWriter::writeFailure(int(error.code()), name);
    return Error(error.domain(), error.code(), u"无法写入“%1”：%2，请另存为其他文件名"_s.arg(name, error.description()));
}

FileDescriptor openFolderFor(const QString& filePath)
{
    try {
        return FileOperations::openLinkedFolder(FileOperations::folderOf(filePath));
    } catch (const Error& error) {
        throw unreachableFile(error, FileOperations::nameOf(filePath));
    }
}

std::optional<QString> linkedFileOf(const QString& location)
{
    try {
        return FileOperations::linkedFile(location);
    } catch (const Error& error) {
        throw unreachableFile(error, FileOperations::nameOf(location));
    }
}

// The file that the link at `location` names, when it exists and, for a known file, is the file the link
// named then.
std::optional<SaveTarget> linkedTarget(const QString& location, const std::optional<ReachedFile>& known,
    bool isCheckingOutsideChange)
{
    const std::optional<QString> file = linkedFileOf(location);
    if (!file || (known && file != known->linkedFile))
        return std::nullopt;
    SaveTarget target {openFolderFor(*file), FileOperations::nameOf(*file), file, false};
    const std::optional<struct stat> status = itemStatus(target.folder.get(), target.name);
    // Not a link itself, or the file was swapped for one since the chain was followed.
    if (!status || S_ISLNK(status->st_mode))
        return std::nullopt;
    target.isChangedOnDisk = isCheckingOutsideChange && FileStamp::ofStatus(*status) != known->stamp;
    return target;
}

}

SaveTarget SaveTarget::find(const Request& request)
{
    const QString folderPath = FileOperations::folderOf(request.location);
    SaveTarget target;
    target.name = FileOperations::nameOf(request.location);
    if (request.folderAccess)
        target.folder = request.folderAccess->openFolderBelowRoot(folderPath);
    const bool isBelowLibraryRoot = target.folder.isOpen();
    if (!isBelowLibraryRoot)
        target.folder = openFolderFor(request.location);

    const std::optional<ReachedFile>& known = request.knownFile;
    const bool isChecking = request.isCheckingOutsideChange && known;
    const std::optional<struct stat> status = itemStatus(target.folder.get(), target.name);
    // A file that is gone is written again: nothing of another program's would be lost.
    if (!status)
        return target;
    if (!S_ISLNK(status->st_mode)) {
        target.isChangedOnDisk = isChecking && FileStamp::ofStatus(*status) != known->stamp;
        return target;
    }

    const bool mayFollow = !isBelowLibraryRoot && (!request.isOwnFile || (known && known->linkedFile));
    if (mayFollow) {
        if (std::optional<SaveTarget> linked
            = linkedTarget(request.location, request.isOwnFile ? known : std::nullopt, isChecking))
            return std::move(*linked);
    }
    // A link that appeared since, or names another file or nothing: asked about when checked, else replaced
    // by the file written.
    target.isChangedOnDisk = isChecking;
    return target;
}

}
