/*
 * Tries numbered names in order and leaves it to the caller's isTaken to say which are in use.
 */
#include "Norvelia/Editor/LibraryFileNames.h"

using namespace Qt::StringLiterals;

namespace Norvelia {

QString newLibraryFileName(DocumentMode mode, int candidate)
{
    const QString base = mode == DocumentMode::note ? u"未命名笔记"_s : u"未命名剧本"_s;
    return (candidate <= 1 ? base : base + u' ' + QString::number(candidate)) + u".md"_s;
}

QString firstFreeLibraryFileName(DocumentMode mode, const std::function<bool(const QString& name)>& isTaken)
{
    // There is no upper bound, so isTaken must answer false eventually.
    for (int candidate = 1;; ++candidate) {
        QString name = newLibraryFileName(mode, candidate);
        if (!isTaken(name))
            return name;
    }
}

}
