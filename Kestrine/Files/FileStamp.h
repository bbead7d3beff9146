#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

struct stat;

namespace Kestrine {

// One version of a file on disk: its device, inode, size, modification time and status-change time. Another
// program that replaces the file (a rename over it) changes the inode; one that rewrites it in place changes
// the status-change time, which no program can set back, even when it keeps the size and restores the
// modification time. Comparing stamps tells a document whether its file is still the one it last read or
// wrote. The stamp also notes the file's mode, for a file written in its place; the mode takes no part in the
// comparison (a change of mode changes the status-change time), so a stored stamp without one still compares.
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

    friend bool operator==(const FileStamp& first, const FileStamp& second)
    {
        return first.device == second.device && first.inode == second.inode && first.size == second.size
            && first.modifiedNanoseconds == second.modifiedNanoseconds
            && first.changedNanoseconds == second.changedNanoseconds;
    }
};

}
