#pragma once

#include "Norvelia/Platform/FileResourceProbe.h"

#include <QString>
#include <QStringView>

#include <sys/stat.h>

namespace Norvelia {

// What the library makes of one item below a root: a manuscript file, a folder to go into, or something it
// leaves alone. Only plain folders and manuscript files on the root's own volume count: symbolic links,
// other file types and extensions, names beginning with ".", items of another volume mounted inside the
// root, and the items the probe marks (hidden flag, dataless, package, alias, mount trigger, not downloaded)
// are skipped.
enum class EntryClassification { file, directory, skipped };

// True for a name whose extension, in any letter case, is "md", "markdown" or "txt".
bool isManuscriptName(QStringView name);

// What kind of item the file system says it is.
enum class ItemKind { directory, regularFile, other };

// The classification of the item at `path`, named `name`, of that kind, on the root's device or not.
// Throws when the probe cannot read the item's facts.
EntryClassification classifyKind(
    ItemKind kind, bool isOnRootDevice, QStringView name, const QString& path, const FileResourceProbe& probe);

// The same from the item's status record; `rootDevice` is the device of its root.
EntryClassification classifyStatus(const struct stat& status, QStringView name, const QString& path,
    dev_t rootDevice, const FileResourceProbe& probe);

// The same for the item at the path, examined first without following a final symbolic link. Throws
// Error::posix when it cannot be examined.
EntryClassification classifyEntry(const QString& path, dev_t rootDevice, const FileResourceProbe& probe);

}
