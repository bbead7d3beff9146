/*
 * Rewrites the lines a selection touches in a given role and returns the result as one TextEdit,
 * or nothing when the text would stay the same or the selection is refused. Each line goes through
 * buildRoleLine, which strips the old marker to get the body and then adds the new one. Page
 * breaks differ: beside existing text they are inserted as a line of their own. Tab cycling only
 * picks a role from the first selected line and hands over to the same formatting, so both paths
 * end in soundEdit. No state is kept between calls.
 */
#include "Kestrine/Editing/ScriptEditing.h"

#include "Kestrine/Editing/ScriptEditingLines.h"
#include "Kestrine/Screenplay/LineClassifier.h"
#include "Kestrine/Screenplay/ScriptText.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace Kestrine {

// Formatting lines to a role, and Tab cycling, which formats to the next role of the cycle.
namespace ScriptEditing {

namespace {

using namespace Screenplay;

// The order is a ring, with scene following subtitle. Note and episode are not in it, so from them
// cycle() enters at scene going forwards and at subtitle in reverse.
constexpr std::array<LineRole, 7> cycleOrder = {
    LineRole::scene,    LineRole::action,     LineRole::character, LineRole::dialogue,
    LineRole::paren,    LineRole::transition, LineRole::subtitle,
};

// The body a new empty line of the role gets; empty for the roles without one.
QStringView rolePlaceholder(LineRole role)
{
    switch (role) {
    case LineRole::scene:
        return u"地点";
    case LineRole::action:
        return u"动作描写。";
    case LineRole::character:
        return u"人物名";
    case LineRole::dialogue:
        return u"台词。";
    case LineRole::paren:
        return u"轻声";
    case LineRole::transition:
        return u"转场";
    case LineRole::subtitle:
        return u"字幕内容";
    case LineRole::note:
        return u"备注";
    case LineRole::episode:
        return u"单集标题";
    case LineRole::pagebreak:
    case LineRole::meta:
    case LineRole::blank:
        break;
    }
    return {};
}

// The content of a parenthetical or transition without its outer pair of brackets, when it has one.
QStringView withoutOuterPair(QStringView content)
{
    // Square and 【】 brackets must match in kind, while round ones may mix widths, so "（轻声)" loses
    // both.
    const bool isBracketed = (hasCharacterPrefix(content, u"【") && hasCharacterSuffix(content, u"】"))
        || (hasCharacterPrefix(content, u"[") && hasCharacterSuffix(content, u"]"));
    const bool isParenthesised = (hasCharacterPrefix(content, u"（") || hasCharacterPrefix(content, u"("))
        && (hasCharacterSuffix(content, u"）") || hasCharacterSuffix(content, u")"));
    if (content.size() >= 2 && (isBracketed || isParenthesised))
        return content.sliced(1, content.size() - 2);
    return content;
}

// What of a line survives a change of role: its text without the old marker.
QString roleLineBody(LineRole role, QStringView line, const std::optional<MarkedLine>& marked)
{
    if (!marked)
        return line.toString();
    if (marked->role == LineRole::pagebreak)
        return QString();
    const bool isBracketed = marked->role == LineRole::paren || marked->role == LineRole::transition;
    // Brackets are dropped only when a parenthetical or transition turns into another role; within
    // the same role the content is kept as it is.
    if (marked->role == role || !isBracketed)
        return marked->content;
    return withoutOuterPair(marked->content).toString();
}

// The line as it stands when it already is an episode heading or a transition written out with its
// marker ("EP…", "【…】"). The "@" keyword forms hold only their text as content, which would lose the
// marker, so they count only when that text is itself written out ("@转场 【切至】").
std::optional<QString> writtenOutContent(LineRole role, QStringView line, const std::optional<MarkedLine>& marked)
{
    if (!marked || marked->role != role)
        return std::nullopt;
    if (!line.startsWith(u'@'))
        return marked->content;
    const QStringView keywordText = marked->content;
    if (keywordText.startsWith(u'@'))
        return std::nullopt;
    const std::optional<MarkedLine> inner = parseMarkedLine(keywordText);
    if (inner && inner->role == role)
        return marked->content;
    return std::nullopt;
}

QString orPlaceholder(const QString& body, LineRole role)
{
    return body.isEmpty() ? rolePlaceholder(role).toString() : body;
}

// One line rewritten in `role`.
QString buildRoleLine(LineRole role, QStringView lineText)
{
    const QStringView line = trimmed(lineText);
    const std::optional<MarkedLine> marked = parseMarkedLine(line);
    const QString body = roleLineBody(role, line, marked);
    const std::optional<QString> writtenOut = writtenOutContent(role, line, marked);
    switch (role) {
    case LineRole::episode:
        if (writtenOut)
            return *writtenOut;
        return joined({u"EP01 ", orPlaceholder(body, role)});
    case LineRole::scene:
        // The template holds the scene placeholder 地点 word for word, which lets formatEdit find
        // and select it.
        if (body.isEmpty())
            return u"! 内 地点 - 时间"_s;
        // A body that already names interior or exterior is taken as a full heading. Without such
        // a token, 咖啡馆 becomes "! 内 咖啡馆 - 时间".
        if (hasInteriorExteriorToken(body))
            return joined({u"! ", body});
        return joined({u"! 内 ", body, u" - 时间"});
    case LineRole::action:
        return joined({u"+ ", orPlaceholder(body, role)});
    case LineRole::character:
        return joined({u"@", orPlaceholder(body, role)});
    case LineRole::dialogue:
        return joined({u"# ", orPlaceholder(body, role)});
    case LineRole::paren:
        return joined({u"¥ ", wrapParenthetical(body)});
    case LineRole::transition:
        if (writtenOut)
            return *writtenOut;
        return joined({u"【", orPlaceholder(body, role), u"】"});
    case LineRole::subtitle:
        return joined({u"% ", orPlaceholder(body, role)});
    case LineRole::note:
        return joined({u"// ", orPlaceholder(body, role)});
    case LineRole::pagebreak:
        return u"@分页"_s;
    case LineRole::meta:
    case LineRole::blank:
        break;
    }
    return lineText.toString();
}

// The line break after a page-break line inserted before `line`: its own, else the one of the line
// above, else "\n".
QStringView pageBreakTerminator(QStringView text, const LineBounds& line)
{
    if (line.full.length > line.body.length)
        return terminatorText(text, line);
    // The unit just before the line belongs to the break of the line above, so looking it up gives
    // that line.
    if (line.full.location > 0)
        return terminatorText(text, lineBounds(text, line.full.location - 1));
    return u"\n";
}

std::optional<TextEdit> formatEdit(LineRole role, const QString& text, TextRange selection)
{
    if (role == LineRole::meta || role == LineRole::blank)
        return std::nullopt;
    const std::optional<SelectedLines> selected = selectedLineBounds(selection, text);
    if (!selected)
        return std::nullopt;
    const LineBounds& first = selected->lines.constFirst();
    const QStringView firstLine = trimmed(bodyText(text, first));
    // A single line that is empty or holds only a marker has no text to keep, so it is filled with
    // the placeholder, which is then selected for overtyping.
    const bool isPlaceholderCase = selected->lines.size() == 1 && (firstLine.isEmpty() || isBareMarker(firstLine));

    // A page break must not overwrite text, so it goes in before the first selected line and the
    // caret lands at the start of that line, now pushed down. At location 10 with "\n" as the
    // break, 4 units go in and the caret is at 14.
    if (role == LineRole::pagebreak && !isPlaceholderCase) {
        const QString inserted = joined({u"@分页", pageBreakTerminator(text, first)});
        return TextEdit{TextRange{first.full.location, 0}, inserted,
                        TextRange{first.full.location + inserted.size(), 0}};
    }

    const bool isSeveralLines = selected->lines.size() > 1;
    const QString replacement = rewriteLines(text, *selected, [&](QStringView body) {
        // The empty view discards the bare marker, so a lone "#" formatted as action becomes "+
        // 动作描写。".
        if (isPlaceholderCase)
            return buildRoleLine(role, QStringView());
        // Blank lines in a selection of several lines stay as they are; otherwise each would be
        // filled with a placeholder.
        if (isSeveralLines && trimmed(body).isEmpty())
            return body.toString();
        return buildRoleLine(role, body);
    });
    const TextRange span = selected->span;
    // An unchanged result gives no edit, so the caller has no empty change to apply.
    if (replacement == QStringView(text).sliced(span.location, span.length))
        return std::nullopt;

    TextRange newSelection{span.location, replacement.size()};
    const QStringView placeholder = rolePlaceholder(role);
    if (isPlaceholderCase && !placeholder.isEmpty()) {
        // An empty scene line becomes "! 内 地点 - 时间", so the placeholder is found at 4 and its 2
        // units are selected. When it is not found, the whole replacement stays selected.
        const qsizetype found = replacement.indexOf(placeholder);
        if (found >= 0)
            newSelection = TextRange{span.location + found, placeholder.size()};
    }
    return TextEdit{span, replacement, newSelection};
}

}

std::optional<TextEdit> cycle(const QString& text, TextRange selection, bool reverse)
{
    if (!isEditableRange(selection.location, selection.length, text))
        return std::nullopt;
    const LineBounds first = lineBounds(text, selection.location);
    // Unmarked lines and page breaks count as action, so they go to character forwards and to
    // scene in reverse.
    LineRole current = LineRole::action;
    const std::optional<MarkedLine> marked = parseMarkedLine(trimmed(bodyText(text, first)));
    if (marked && marked->role != LineRole::pagebreak)
        current = marked->role;

    const auto found = std::find(cycleOrder.cbegin(), cycleOrder.cend(), current);
    LineRole next;
    if (found == cycleOrder.cend()) {
        next = reverse ? cycleOrder.back() : cycleOrder.front();
    } else {
        const qsizetype count = qsizetype(cycleOrder.size());
        const qsizetype position = found - cycleOrder.cbegin();
        // Adding count - 1 steps back without a negative operand to %: from scene in reverse, (0 +
        // 6) % 7 gives 6, which is subtitle.
        next = cycleOrder[(position + (reverse ? count - 1 : 1)) % count];
    }
    return format(next, text, selection);
}

std::optional<TextEdit> format(LineRole role, const QString& text, TextRange selection)
{
    return soundEdit(text, formatEdit(role, text, selection));
}

}

}
