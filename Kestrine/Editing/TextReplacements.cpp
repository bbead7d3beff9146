/*
 * Applies and reverses a list of text replacements and carries positions through it. The list must
 * be sorted and free of overlaps, with each position counted in the text before any change; the
 * functions rely on this without checking it. Positions are followed from the last replacement
 * back, while undoing and applying run forwards with a running offset.
 */
#include "Kestrine/Editing/TextReplacements.h"

#include <algorithm>

namespace Kestrine {

qsizetype followedPosition(qsizetype position, TextRange changed, qsizetype insertedLength)
{
    // Testing the start first keeps a position exactly at an insertion in front of the inserted
    // text.
    if (position <= changed.location)
        return position;
    if (position >= changed.end())
        return position - changed.length + insertedLength;
    // When the range 10 to 15 becomes 2 units, position 11 stays and 14 is pulled back to 12.
    return std::min(position, changed.location + insertedLength);
}

qsizetype followedPosition(qsizetype position, const TextReplacements& replacements)
{
    // Walked from the last, each range is still where it was in the text before.
    for (auto replacement = replacements.crbegin(); replacement != replacements.crend(); ++replacement)
        position = followedPosition(position, replacement->removedRange(), replacement->inserted.size());
    return position;
}

TextRange followedSelection(TextRange selection, const TextReplacements& replacements)
{
    const qsizetype start = followedPosition(selection.location, replacements);
    // Both ends move by the same rule, so an empty selection stays empty.
    return {start, followedPosition(selection.end(), replacements) - start};
}

TextReplacements undoneReplacements(const TextReplacements& replacements)
{
    TextReplacements undone;
    undone.reserve(replacements.size());
    qsizetype shift = 0;
    for (const TextReplacement& replacement : replacements) {
        // If the first replacement turns 1 unit into 3, a second one at 10 is undone at 12.
        undone.append({replacement.position + shift, replacement.inserted, replacement.removed});
        shift += replacement.inserted.size() - replacement.removed.size();
    }
    return undone;
}

QString replacedText(QStringView text, const TextReplacements& replacements)
{
    QString replaced;
    // Removed text is counted too, so this reserves at least the final length.
    replaced.reserve(text.size() + replacedLength(replacements));
    qsizetype copied = 0;
    for (const TextReplacement& replacement : replacements) {
        replaced += text.sliced(copied, replacement.position - copied);
        replaced += replacement.inserted;
        copied = replacement.position + replacement.removed.size();
    }
    replaced += text.sliced(copied);
    return replaced;
}

qsizetype replacedLength(const TextReplacements& replacements)
{
    qsizetype length = 0;
    for (const TextReplacement& replacement : replacements)
        length += replacement.removed.size() + replacement.inserted.size();
    return length;
}

}
