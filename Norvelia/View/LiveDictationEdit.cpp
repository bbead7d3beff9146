#include "Norvelia/View/LiveDictationEdit.h"

#include <algorithm>

using namespace Kestrine;

namespace Norvelia::LiveDictationEdit {

TrackedEdit trackEdit(TextRange live, QStringView liveText, const Replacement& edit)
{
    const qsizetype editEnd = edit.position + edit.removed.size();
    // Typing right at either edge of the partial text stays outside it.
    if (editEnd <= live.location)
        return {TextRange{live.location + edit.inserted.size() - edit.removed.size(), live.length}, edit};
    if (edit.position >= live.end())
        return {live, Replacement{edit.position - live.length, edit.removed, edit.inserted}};
    // The removed characters that the history knows: those before and after the partial text.
    const qsizetype removedBefore = std::clamp<qsizetype>(live.location - edit.position, 0, edit.removed.size());
    const qsizetype removedAfter = std::clamp<qsizetype>(live.end() - edit.position, 0, edit.removed.size());
    const QString removed = edit.removed.left(removedBefore) + edit.removed.mid(removedAfter);
    // What now stands there: the partial text the edit left on either side of what it inserted.
    const qsizetype keptHead = std::max<qsizetype>(edit.position - live.location, 0);
    const qsizetype keptTail = std::max<qsizetype>(live.end() - editEnd, 0);
    const QString inserted = liveText.left(keptHead).toString() + edit.inserted + liveText.right(keptTail).toString();
    return {std::nullopt, Replacement{std::min(edit.position, live.location), removed, inserted}};
}

}
