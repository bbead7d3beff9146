#include "Editing/ScriptEditingLines.h"

#include "Screenplay/FrontMatter.h"
#include "Screenplay/ScriptText.h"

#include <algorithm>
#include <array>

namespace Kestrine::ScriptEditing {

namespace {

using namespace Screenplay;

constexpr std::array<QStringView, 11> bareMarkers = {
    u"!", u"！", u"+", u"＋", u"@", u"#", u"¥", u"￥", u"%", u"％", u"//",
};

// Whether `position` falls between the two units of a surrogate pair or between CR and LF.
bool splitsUnitPair(QStringView text, qsizetype position)
{
    if (position <= 0 || position >= text.size())
        return false;
    const QChar before = text[position - 1];
    const QChar after = text[position];
    return (before.isHighSurrogate() && after.isLowSurrogate()) || (before == u'\r' && after == u'\n');
}

}

bool isEditableRange(qsizetype location, qsizetype length, QStringView text)
{
    if (location < 0 || length < 0 || location > text.size() || length > text.size() - location)
        return false;
    return !splitsUnitPair(text, location) && !splitsUnitPair(text, location + length);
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
        const bool overlaps = start < block->end() && block->location < selected.span.end();
        if (block->contains(start) || overlaps)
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
