#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace Norvelia {

// One library root as the sidebar shows it: its id, its title (the folder's name, or the name it had when
// last opened while it cannot be opened) and the path of the opened folder, none while it is unavailable.
struct LibraryRoot {
    QUuid id;
    QString title;
    std::optional<QString> path;

    bool operator==(const LibraryRoot& other) const = default;
};

}
