#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

struct stat;

namespace Kestrine {

// One version of a file on disk: its device, inode, size, modification time, status-change time and mode.
// Another program that replaces the file (a rename over it) changes the inode; one that rewrites it in place
// changes the status-change time, which no program can set back, even when it keeps the size and restores the
// modification time. Comparing stamps tells a document whether its file is still the one it last read or
// wrote; the mode is what a file written in its place keeps.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedNanoseconds = 0;
    // The permission bits.
    quint32 mode = 0;

    // The stamp of the file at the path (symbolic links followed); none when it cannot be examined.
    static std::optional<FileStamp> ofPath(const QString& path);
    // The stamp of an open file.
    static std::optional<FileStamp> ofDescriptor(int descriptor);
    // The stamp that a status record describes.
    static FileStamp ofStatus(const struct stat& status);

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

}
