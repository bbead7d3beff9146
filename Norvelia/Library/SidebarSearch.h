#pragma once

#include "Norvelia/Library/LibraryEntry.h"
#include "Norvelia/Library/SidebarItem.h"

#include <QList>
#include <QString>

// The rows of the library sidebar's search: one hit per file the library found, each with a location line
// saying in which root and folder the file lies.
namespace Norvelia::SidebarSearch {

// The hits for the library's entries, in their order; an entry whose root is not among the roots is
// dropped. A root whose title another root shares is named by its path.
SidebarItems searchHits(const QList<LibraryEntry>& entries, const SidebarItems& roots);

// "root / folder / folder" for a file below the root (the root's path in place of its title when
// `showsPath`), the root's title for an unavailable root, the file's folder when it is not below the root.
QString searchHitLocation(const QString& filePath, const SidebarItem& root, bool showsPath);

}
