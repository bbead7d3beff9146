#include "Editing/ScriptEditingLines.h"

#include "Screenplay/ScriptText.h"

#include <algorithm>
#include <array>

namespace ScriptEditing {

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

// The front-matter block when its opening line starts at or before `limit`, else none. Reads only the
// leading blank lines and then searches for the closing "---" line, so a line far below the top costs no
// walk over the lines between. Agrees with Screenplay::frontMatterRange wherever the block matters.
std::optional<TextRange> frontMatterReaching(QStringView text, qsizetype limit)
{
    if (text.isEmpty())
        return std::nullopt;
    LineBounds opening;
    for (qsizetype start = 0;; start = opening.full.end()) {
        if (start > limit)
            return std::nullopt;
        opening = lineBounds(text, start);
        const QStringView line = trimmed(bodyText(text, opening));
        if (line == u"---")
            break;
        if (!line.isEmpty() || opening.full.end() == opening.body.end())
            return std::nullopt;
    }
    for (qsizetype from = opening.full.end();;) {
        const qsizetype found = text.indexOf(u"---", from);
        if (found < 0)
            return std::nullopt;
        const LineBounds candidate = lineBounds(text, found);
        if (trimmed(bodyText(text, candidate)) == u"---")
            return TextRange{opening.full.location, candidate.full.end() - opening.full.location};
        if (candidate.full.end() == candidate.body.end())
            return std::nullopt;
        from = candidate.full.end();
    }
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
    const std::optional<TextRange> block = frontMatterReaching(text, lineStart);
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

    if (const std::optional<TextRange> block = frontMatterReaching(text, selected.span.end())) {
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
