#pragma once

#include "Drafts/FileDescriptor.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace Kestrine {

// The POSIX file steps of the draft store, on encoded paths. Every failure throws Error::posix with the
// errno of the failed call.
namespace DraftFiles {

// True when something exists at the path; false when the path or one of its parents does not exist.
bool exists(const QByteArray& path);

// Creates the folder and any missing parents with mode 0700; an existing folder keeps its mode. Each folder
// made here is synchronised into its parent, so the folder itself survives a power cut.
void makeFolder(const QByteArray& path);

// Flushes the folder's entries to disk, so a rename or creation inside it is durable.
void syncFolder(const QByteArray& path);

// Writes every byte, continuing after partial writes and interrupted calls.
void writeAll(int descriptor, QByteArrayView bytes);

// The whole content of a file, or nothing when the file does not exist.
std::optional<QByteArray> readIfPresent(const QByteArray& path);

// Opens (creating it 0600 when missing, never through a symbolic link) and exclusively flocks the lock file.
// The lock lasts until the returned descriptor closes.
FileDescriptor lockExclusively(const QByteArray& lockPath);

}

}
