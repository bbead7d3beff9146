#include "Kestrine/Editing/ScriptEditingLines.h"

#include "Kestrine/Screenplay/FrontMatter.h"
#include "Kestrine/Screenplay/ScriptText.h"

#include <algorithm>
#include <array>

namespace Kestrine::ScriptEditing {

namespace {

using namespace Screenplay;

constexpr std::array<QStringView, 11> bareMarkers = {
    u"!", u"！", u"+", u"＋", u"@", u"#", u"¥", u"￥", u"%", u"％", u"//",
};

// Whether the range lies within a text of `size` units.
bool isWithin(qsizetype location, qsizetype length, qsizetype size)
{
    return location >= 0 && length >= 0 && location <= size && length <= size - location;
}

bool isUnitPair(QChar before, QChar after)
{
    return (before.isHighSurrogate() && after.isLowSurrogate()) || (before == u'\r' && after == u'\n');
}

// Whether `position` falls between the two units of a surrogate pair or between CR and LF.
bool splitsUnitPair(QStringView text, qsizetype position)
{
    return position > 0 && position < text.size() && isUnitPair(text[position - 1], text[position]);
}

// The line breaks (CR LF counted once) and the surrogate pairs of a text.
struct UnitPairCounts {
    qsizetype lineBreaks = 0;
    qsizetype surrogatePairs = 0;
};

UnitPairCounts unitPairCounts(QStringView text)
{
    UnitPairCounts counts;
    for (qsizetype position = 0; position < text.size(); ++position) {
        const QChar unit = text[position];
        const bool isPairStart = splitsUnitPair(text, position + 1);
        if (isLineTerminator(unit.unicode()) && !(unit == u'\r' && isPairStart))
            ++counts.lineBreaks;
        if (unit.isHighSurrogate() && isPairStart)
            ++counts.surrogatePairs;
    }
    return counts;
}

// The text as an edit leaves it, read unit by unit without building it: a transform reads only the lines
// it works on, and so does its check.
class EditedText {
public:
    EditedText(QStringView text, const TextEdit& edit)
        : text(text)
        , edit(edit)
    {
    }

    qsizetype size() const { return text.size() - edit.range.length + edit.replacement.size(); }

    QChar at(qsizetype position) const
    {
        if (position < edit.range.location)
            return text[position];
        const qsizetype inReplacement = position - edit.range.location;
        if (inReplacement < edit.replacement.size())
            return edit.replacement[inReplacement];
        return text[position - edit.replacement.size() + edit.range.length];
    }

    bool splitsUnitPair(qsizetype position) const
    {
        return position > 0 && position < size() && isUnitPair(at(position - 1), at(position));
    }

private:
    QStringView text;
    const TextEdit& edit;
};

}

bool isEditableRange(qsizetype location, qsizetype length, QStringView text)
{
    return isWithin(location, length, text.size()) && !splitsUnitPair(text, location)
        && !splitsUnitPair(text, location + length);
}

std::optional<TextEdit> soundEdit(QStringView text, std::optional<TextEdit> edit)
{
    if (!edit || !isEditableRange(edit->range.location, edit->range.length, text))
        return std::nullopt;
    // The range splits no pair of the old text, so a pair across either end of the replacement is a new
    // one, made of a unit left beside the range and a unit of the replacement (or, for an empty replacement,
    // of the two units the range kept apart).
    const EditedText edited(text, *edit);
    const qsizetype replacementStart = edit->range.location;
    if (edited.splitsUnitPair(replacementStart)
        || edited.splitsUnitPair(replacementStart + edit->replacement.size()))
        return std::nullopt;
    // No command removes a line break or writes a character outside the Basic Multilingual Plane of its own:
    // a replacement with fewer line breaks, or more surrogate pairs, than the text it replaces has joined a
    // lone CR with an LF or two lone surrogates inside it.
    const UnitPairCounts replaced = unitPairCounts(text.sliced(edit->range.location, edit->range.length));
    const UnitPairCounts replacement = unitPairCounts(edit->replacement);
    if (replacement.lineBreaks < replaced.lineBreaks || replacement.surrogatePairs > replaced.surrogatePairs)
        return std::nullopt;
    const TextRange selection = edit->selection;
    if (!isWithin(selection.location, selection.length, edited.size()) || edited.splitsUnitPair(selection.location)
        || edited.splitsUnitPair(selection.end()))
        return std::nullopt;
    return edit;
}

bool startsInFrontMatter(QStringView text, qsizetype lineStart)
{
    const std::optional<TextRange> block = frontMatterRange(text);
    return block && block->contains(lineStart);
}

std::optional<SelectedLines> selectedLineBounds(TextRange selection, QStringView text)
{
    if (!isEditableRange(selection.location, selection.length, text))
        return std::nullopt;
    const qsizetype lastUnit = selection.length > 0 ? selection.end() - 1 : selection.location;
    const LineBounds last = lineBounds(text, lastUnit);

    SelectedLines selected;
    LineBounds line = lineBounds(text, selection.location);
    selected.lines.append(line);
    while (line.full.location < last.full.location) {
        line = lineBounds(text, line.full.end());
        selected.lines.append(line);
    }
    const qsizetype start = selected.lines.constFirst().full.location;
    selected.span = TextRange{start, last.body.end() - start};

    if (const std::optional<TextRange> block = frontMatterRange(text)) {
        const bool isOverlapping = start < block->end() && block->location < selected.span.end();
        if (block->contains(start) || isOverlapping)
            return std::nullopt;
    }
    return selected;
}

bool isBareMarker(QStringView trimmedLine)
{
    return std::find(bareMarkers.cbegin(), bareMarkers.cend(), trimmedLine) != bareMarkers.cend();
}

QString joined(std::initializer_list<QStringView> parts)
{
    qsizetype size = 0;
    for (QStringView part : parts)
        size += part.size();
    QString result;
    result.reserve(size);
    for (QStringView part : parts)
        result.append(part);
    return result;
}

}
