#pragma once

#include "Kestrine/Files/FileDescriptor.h"
#include "Kestrine/Files/FileStamp.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace Kestrine {

// A new content for a file that replaces the old in one step. The bytes go to a hidden temporary file in the
// target's folder, which is synchronised to disk, and only then renamed over the target: a reader
// (or the author after a crash or a power cut) finds either the old or the whole new content, never part of
// it. Each step is checked, so a full disk, a size limit or a failed synchronisation is thrown before the old
// file is touched; an AtomicWrite that goes without its rename removes its temporary file.
//
// The target's folder is opened once and every step names the target by its name in that folder, so the
// temporary file and the rename stay in the same folder whatever happens to the path meanwhile. A symbolic
// link at the target's name is replaced by the new file, never followed.
//
// The steps are separate so that a caller can hold a lock around the rename alone; replaceFile runs them all.
// Every failure throws Error::posix with the failed call's errno.
class AtomicWrite {
public:
    struct Options {
        // The temporary file's name: this prefix (starting with a dot, so the file stays hidden) and six
        // random letters or digits.
        QString temporaryPrefix;
        // The mode of the written file. None keeps the mode of the file it replaces, and gives a new file (or
        // one that replaces a symbolic link) newFilePermissions.
        std::optional<mode_t> permissions = std::nullopt;
        // The mode of a file that replaces no regular file, when no permissions are given. None gives 0666
        // less the umask, as any program's new file gets.
        std::optional<mode_t> newFilePermissions = std::nullopt;
        // Whether an existing target that this user may not write (refused by the permission check, or with
        // no write bit at all, which the superuser's check would pass) is refused with EACCES, as a write in
        // place would be, instead of being renamed over.
        bool keepsReadOnlyTarget = false;
        // Whether the temporary file is held under an exclusive flock for as long as it exists, so that a
        // clean-up of the files left by writers that died (removeLeftoverTemporaries) can tell them from the
        // ones being written. A name that such a clean-up took first is given up for another.
        bool locksTemporary = false;
        // The group of the written file; none leaves it the group that a new file gets in the folder. A group
        // that this user may not give a file (one they are no member of) is refused with EPERM.
        std::optional<gid_t> group = std::nullopt;
        // Whether the written file takes the access ACL and the user extended attributes of the regular file
        // it replaces (FileOperations::copyAccessAttributes), with the ACL's mask still matching the group
        // permissions. A target that cannot be read, or whose attributes the temporary file cannot take
        // (EOPNOTSUPP), is refused with the errno of the call that failed.
        bool keepsAttributes = false;
    };

    // The most entries of a folder that one clean-up looks at, so that a huge folder costs a bounded time.
    static constexpr int maxCleanedEntries = 10000;

    // Removes from the open folder the temporary files of that prefix that no writer holds: those left by
    // writers that died, in this process or any other, when every writer of the prefix locks its temporary.
    // Only regular files named exactly as a temporary of the prefix is named are removed, never through a
    // symbolic link, and only among the first maxCleanedEntries entries. A temporary that cannot be removed
    // is thrown, and the rest stay for another time. The folder stays the caller's.
    static void removeLeftoverTemporaries(int folder, const QString& temporaryPrefix);

    // Writes the file in one step and synchronises its folder, so the new content survives a power cut once
    // this returns. Answers the stamp of the written file. A failure after the rename (only the folder's
    // synchronisation is left then) is thrown as well, though the new content is already in place.
    static FileStamp replaceFile(const QString& path, QByteArrayView bytes, const Options& options);
    // The same for the file `name` in the open folder, which stays the caller's.
    static FileStamp replaceFile(int folder, const QString& name, QByteArrayView bytes, const Options& options);

    // Opens the target's folder and the temporary file in it (O_CREAT | O_EXCL, close-on-exec) and gives the
    // file its group, attributes and mode; refuses a read-only target first when asked to.
    AtomicWrite(const QString& targetPath, const Options& options);
    // The same for the file `name` in the open folder, which stays the caller's.
    AtomicWrite(int folder, const QString& name, const Options& options);
    AtomicWrite(const AtomicWrite&) = delete;
    AtomicWrite& operator=(const AtomicWrite&) = delete;
    ~AtomicWrite();

    // Writes all the bytes to the temporary file and synchronises it to disk.
    void writeTemporary(QByteArrayView bytes);
    // Renames the written temporary file over the target, closes it and answers the stamp of the file now at
    // the target. The stamp is taken after the rename, which changes the file's status-change time.
    FileStamp renameOverTarget();
    // Flushes the folder's entries to disk, so that the rename survives a power cut.
    void syncFolder() const;
    // The steps of replaceFile after the opening: writes the temporary file, renames it over the target and
    // synchronises the folder.
    FileStamp replaceTarget(QByteArrayView bytes);

private:
    AtomicWrite(FileDescriptor folder, QByteArray name, const Options& options);
    // Gives the open temporary file the attributes of the target, a regular file.
    void copyTargetAttributes();
    // Locks the open temporary file; false when a clean-up took it first.
    bool holdsLiveLock();
    // Removes the temporary file and throws the errno of the call that failed.
    [[noreturn]] void removeTemporaryAndThrow();

    FileDescriptor folder;
    // The names of the target and of the temporary file in the folder.
    QByteArray target;
    QByteArray temporary;
    FileDescriptor file;
    bool isRenamed = false;
};

}
