#pragma once

#include "Files/FileDescriptor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace Kestrine {

// The POSIX file steps that the recovery folder, the run log and the saving of manuscripts share. Every
// failure throws Error::posix with the errno of the failed call and no action: the caller knows what the
// author was doing and says so. The one exception is writeAll, which the crash handler calls.
namespace FileOperations {

// True when something exists at the path; false when the path or one of its parents does not exist.
bool exists(const QString& path);

// Makes sure the folder is a private folder of this user: creates it and any missing parents with mode 0700
// (each folder made is synchronised into its parent, so it survives a power cut), then refuses a symbolic
// link (ELOOP), anything but a folder (ENOTDIR) and another user's folder (EPERM), and tightens a looser
// mode to 0700.
void makeOwnerOnlyFolder(const QString& path);

// Flushes the folder's entries to disk, so a rename or creation inside it is durable.
void syncFolder(const QString& path);

// Writes every byte, continuing after partial writes and interrupted calls. False, with errno set, when the
// kernel refuses a write. Async-signal-safe: it throws nothing and allocates nothing.
[[nodiscard]] bool writeAll(int descriptor, QByteArrayView bytes) noexcept;

// The whole content of a file, or nothing when the file does not exist.
std::optional<QByteArray> readIfPresent(const QString& path);

// Opens (creating it 0600 when missing, never through a symbolic link) and exclusively flocks the lock file.
// The lock lasts until the returned descriptor closes.
FileDescriptor lockExclusively(const QString& lockPath);

}

}
