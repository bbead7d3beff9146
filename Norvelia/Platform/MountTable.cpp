/*
 * Turns the text of a mountinfo file into a set of mount points and tells which of them touch a
 * given folder. readMountPoints gathers the whole table before handing it to mountPointsInTable,
 * which takes one field from each line and undoes its escapes. Paths stay raw bytes throughout.
 */
#include "Norvelia/Platform/MountTable.h"

#include <QList>

#include <cerrno>
#include <unistd.h>

namespace Norvelia::MountTable {

namespace {

QByteArray unescapedField(QByteArrayView field)
{
    QByteArray path;
    path.reserve(field.size());
    for (qsizetype index = 0; index < field.size(); ++index) {
        const char character = field.at(index);
        // "\040" becomes octal 40, a space. A backslash without three octal digits after it is
        // kept as it stands.
        if (character == '\\' && index + 3 < field.size()) {
            bool isNumber = false;
            const int code = field.sliced(index + 1, 3).toByteArray().toInt(&isNumber, 8);
            if (isNumber) {
                path.append(char(code));
                index += 3;
                continue;
            }
        }
        path.append(character);
    }
    return path;
}

bool isBelowOrSame(QByteArrayView path, QByteArrayView folder)
{
    // "/" already ends in the slash looked for below, so "/home" would fail that test.
    if (folder == "/")
        return true;
    // The slash keeps "/mnt/ab" from counting as below "/mnt/a".
    return path == folder || (path.startsWith(folder) && path.size() > folder.size() && path.at(folder.size()) == '/');
}

}

QSet<QByteArray> mountPointsInTable(QByteArrayView table)
{
    QSet<QByteArray> points;
    for (const QByteArrayView line : QByteArray::fromRawData(table.data(), table.size()).split('\n')) {
        // Fields: mount id, parent id, major:minor, root, mount point, ...
        const QList<QByteArray> fields = line.toByteArray().split(' ');
        if (fields.size() > 4)
            points.insert(unescapedField(fields.at(4)));
    }
    return points;
}

std::optional<QSet<QByteArray>> readMountPoints(int mountInfo)
{
    QByteArray table;
    char buffer[16384];
    off_t offset = 0;
    for (;;) {
        // pread leaves the file's own position alone, so the descriptor can be read again without
        // a seek.
        const ssize_t count = ::pread(mountInfo, buffer, sizeof buffer, offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        table.append(buffer, count);
        offset += count;
    }
    return mountPointsInTable(table);
}

bool concernsFolder(QByteArrayView mountPoint, QByteArrayView root)
{
    return isBelowOrSame(root, mountPoint) || isBelowOrSame(mountPoint, root);
}

}
