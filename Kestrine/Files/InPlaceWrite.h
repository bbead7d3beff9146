#pragma once

#include "Kestrine/Files/FileStamp.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

struct stat;

namespace Kestrine {

// A new content for a file, written into the file itself, for a file that must stay the same file: one of
// another owner, one with several names (hard links), one in a folder where the writer may make no file.
// The file keeps its inode, and with it its owner, group, mode and every name. It is not one step as
// AtomicWrite is: a failure while writing leaves the file part old and part new, so the caller keeps the
// content elsewhere first. The new length is reserved before the first byte is written, on every file system,
// so that a full disk or a size limit fails while the content is still whole.
class InPlaceWrite {
public:
    // Opens the regular file `name` in the open folder for writing (never through a symbolic link), makes
    // sure it is still the file `examined` describes (the same device and inode; else ESTALE), runs
    // `beforeWriting`, reserves the new length, writes exactly these bytes from the start, cuts the file to
    // their length and synchronises it to disk. Answers the stamp of the written file. A file with no write
    // bit at all is refused with EACCES, though the superuser's permission check would pass it. Every failure
    // throws Error::posix with the failed call's errno, and whatever `beforeWriting` throws goes through
    // unchanged. A refused reservation leaves every byte of the content as it was; where the file system
    // cannot reserve space, a zero is written into each new block instead, and the file is cut back to its
    // old length when that fails. A failure that leaves the file changed (cut back, or part written once the
    // content is being written) throws ChangedFileError. The folder stays the caller's.
    static FileStamp rewriteFile(int folder, const QString& name, const struct stat& examined, QByteArrayView bytes,
        const std::function<void()>& beforeWriting);
};

}
