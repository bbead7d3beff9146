#pragma once

#include "Norvelia/Voice/WhisperModelCatalog.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QIODevice;

namespace Norvelia {

// Checks a model file on disk before whisper.cpp reads it: whisper.cpp stops the whole program on some
// damaged files, so only a file of the known size and SHA-256 is ever loaded.
//
// Hashing a model takes seconds, so a passed check is recorded beside the model ("<model>.checked", owner
// only, written in one step) with the file's device, inode, size, modification and status-change times. A
// later check hashes again only when the file no longer has that stamp or the record is missing, unreadable
// or made for another SHA-256. Rewriting the file in place changes its status-change time, which no program
// can set back, and replacing it changes its inode, so a recorded file is the file that was hashed.
namespace WhisperModelCheck {

// How far a hash has read: the fraction of the device's bytes, 0 as it begins and 1 when it has read them all.
// Called on the hashing thread.
using Progress = std::function<void(double fraction)>;

// The lower-case hex SHA-256 of everything left in the device, reporting its progress to `onProgress` as it
// reads (a piece at a time); none when reading fails.
using Hasher = std::function<std::optional<QByteArray>(QIODevice& device, const Progress& onProgress)>;
std::optional<QByteArray> sha256(QIODevice& device, const Progress& onProgress = {});

// Where the passed check of the model at `modelPath` is recorded.
QString recordPath(const QString& modelPath);

// Records that the open model file of `descriptor` has the SHA-256 `sha256`, as a check that hashed it would.
// Called only with a hash counted from the file's own bytes; a record that cannot be written is left out
// (the next check then hashes again).
void recordCheck(const QString& modelPath, int descriptor, const QByteArray& sha256);

// Throws WhisperModelError when the file is missing, has another size or another SHA-256. Hashes with
// `hash`, which reports to `onProgress`, unless the record vouches for the file; records every check that
// passes by hashing.
void checkFile(const QString& path, const WhisperModelFile& expected, const Hasher& hash = sha256,
    const Progress& onProgress = {});

}

}
