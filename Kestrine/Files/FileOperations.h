#pragma once

#include "Kestrine/Files/FileDescriptor.h"
#include "Kestrine/Files/FileStamp.h"
#include "Kestrine/Files/ReachedFile.h"
#include "Kestrine/Foundation/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace Kestrine {

// The POSIX file steps that the recovery folder, the run log and the reading and saving of manuscripts share.
// Every failure throws Error::posix with the errno of the failed call (or notRegularFileError, or
// refusedLinkError) and no action: the caller knows what the author was doing and says so. The one exception
// is writeAll, which the crash handler calls.
namespace FileOperations {

// True when something exists at the path; false when the path or one of its parents does not exist.
bool exists(const QString& path);

// Makes sure the folder is a private folder of this user: creates it and any missing parents with mode 0700
// (each folder made is synchronised into its parent, so it survives a power cut), then refuses a symbolic
// link (ELOOP), anything but a folder (ENOTDIR) and another user's folder (EPERM), and tightens a looser
// mode to 0700.
void makeOwnerOnlyFolder(const QString& path);

// Opens the private folder of this user at the path, creating it and any missing parents as
// makeOwnerOnlyFolder does, but takes an existing folder only as it is: a symbolic link (ELOOP), anything but
// a folder (ENOTDIR), another user's folder or one that its group or others may use (EPERM) is refused
// rather than mended, since whatever others put there while they could stays. The descriptor keeps the
// folder reached, whatever its path does later.
FileDescriptor openOwnerOnlyFolder(const QString& path);

// Flushes the folder's entries to disk, so a rename or creation inside it is durable.
void syncFolder(const QString& path);

// The folder part of a path and its last component, split at the last "/"; a bare name lies in ".".
QString folderOf(const QString& path);
QString nameOf(const QString& path);

// Opens the folder (read-only, close-on-exec) for calls that name the items inside it.
FileDescriptor openFolder(const QString& path);

// The item that the path leads to, every symbolic link on the way (in its folders, at its end and in the chain
// from there) followed only where the kernel's protected_symlinks rule follows it, whatever that switch says:
// in a folder that is sticky and that others may write, only a link of this user's or of the folder's owner.
// Answers the item's absolute path with no link on it; none when the path or a link leads to nothing, or the
// links run in a circle or are more than the kernel follows. A link that the rule refuses throws
// refusedLinkError.
std::optional<QString> linkedFile(const QString& path);

// Opens the folder that the path leads to (read-only, close-on-exec), following links as linkedFile does.
FileDescriptor openLinkedFolder(const QString& path);

// The stamp of the written file, taken from its descriptor, which is then closed: a close can still report a
// failed write.
FileStamp closeWithStamp(FileDescriptor& file);

// Gives the open file `target` the access ACL ("system.posix_acl_access") and the user extended attributes
// ("user.*") of the open file `source`, so that a file written in another's place grants the same access and
// keeps the tags that other programs put on it. Other attributes (security labels, the system's own) are the
// target's file system's to give. A source whose file system has no extended attributes has none to give.
// Throws with the errno of the call that failed, EOPNOTSUPP when the target's file system cannot hold an
// attribute that the source has.
void copyAccessAttributes(int source, int target);

// Writes every byte, continuing after partial writes and interrupted calls. False, with errno set, when the
// kernel refuses a write. Async-signal-safe: it throws nothing and allocates nothing.
[[nodiscard]] bool writeAll(int descriptor, QByteArrayView bytes) noexcept;

// The whole content of a file, or nothing when the file does not exist.
std::optional<QByteArray> readIfPresent(const QString& path);

// What reading a folder, a FIFO, a socket or a device as a file throws: "这不是普通文件".
Error notRegularFileError();

// What meeting a symbolic link that linkedFile may not follow throws:
// "这是其他用户放在共享文件夹里的链接，为安全起见没有跟随它".
Error refusedLinkError();

// A regular file's whole content, and the file as it was opened: its stamp taken before reading, so that a
// change during the read counts as a change.
struct RegularFile {
    QByteArray bytes;
    ReachedFile reached;
};

// Opens the file for reading without ever waiting (O_NONBLOCK, so that neither a FIFO without a writer nor a
// device can hold the open; O_NOCTTY; close-on-exec) and reads it whole. Anything but a regular file is
// refused with notRegularFileError before a byte is read. Symbolic links on the path are followed as
// linkedFile follows them, and when the path itself is one, the file it leads to is noted.
RegularFile readRegularFile(const QString& path);
// The same for the file `name` in the open folder, never through a symbolic link: a link there fails with
// Error::posix ELOOP.
RegularFile readRegularFileIn(int folder, const QString& name);
// The same for a file the caller opened already (without blocking), read from its current offset; no link
// is noted.
RegularFile readRegularFile(int descriptor);

// Opens (creating it 0600 when missing, never through a symbolic link) and exclusively flocks the lock file.
// The lock lasts until the returned descriptor closes.
FileDescriptor lockExclusively(const QString& lockPath);

}

}
