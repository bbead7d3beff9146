#pragma once

#include <QString>

namespace Norvelia {

// Whether two paths name the same file: the same path once "." and ".." and symbolic links are resolved,
// or, when both files exist, the same device and inode (a hard link). A path that does not exist yet has no
// resolved form, so its cleaned absolute path stands for it.
bool isSameFile(const QString& first, const QString& second);

}
