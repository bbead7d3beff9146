#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace Norvelia {

// The stored record of one library root: its id for the life of the root, its bookmark, and the
// standardised path of the folder when it was last opened (its title while it cannot be opened).
struct LibrarySavedRoot {
    QUuid id;
    QByteArray bookmark;
    QString lastPath;

    bool operator==(const LibrarySavedRoot& other) const = default;

    // The stored form of the whole list: a compact JSON array of objects {"id" (upper-case UUID),
    // "bookmark" (Base64), "lastPath"}.
    static QByteArray encoded(const QList<LibrarySavedRoot>& roots);
    // None when the data is not such an array or any record lacks a field or holds a field of another kind.
    static std::optional<QList<LibrarySavedRoot>> decoded(const QByteArray& data);
};

}
