#include "Norvelia/Editor/TextRevealing.h"

#include "Norvelia/View/ScriptTextView.h"

#include <QScrollBar>
#include <QTextCursor>

#include <algorithm>
#include <limits>

namespace Norvelia::TextRevealing {

std::optional<Kestrine::TextRange> bodyAfterFrontMatter(const Kestrine::ScriptIndex& index)
{
    const auto& lines = index.lines();
    const bool hasFrontMatter = std::any_of(lines.cbegin(), lines.cend(),
        [](const Kestrine::ScriptLine& line) { return line.role == Kestrine::LineRole::meta; });
    const auto body = std::find_if(lines.cbegin(), lines.cend(), [](const Kestrine::ScriptLine& line) {
        return line.role != Kestrine::LineRole::meta && line.role != Kestrine::LineRole::blank;
    });
    if (!hasFrontMatter || body == lines.cend())
        return std::nullopt;
    return body->bodyRange;
}

std::optional<Kestrine::TextRange> nearestEqualLine(
    const Kestrine::ScriptLine& line, const Kestrine::ScriptIndex& index, qsizetype location)
{
    std::optional<Kestrine::TextRange> nearest;
    qsizetype nearestDistance = std::numeric_limits<qsizetype>::max();
    for (const Kestrine::ScriptLine& candidate : index.lines()) {
        if (candidate.role != line.role || candidate.content != line.content)
            continue;
        const qsizetype distance = std::abs(candidate.bodyRange.location - location);
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = candidate.bodyRange;
        }
    }
    return nearest;
}

void placeCaret(ScriptTextView& view, qsizetype position)
{
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(int(position));
    view.setTextCursor(cursor);
}

void scrollRangeTo(ScriptTextView& view, Kestrine::TextRange range, int offsetFromTop)
{
    QTextCursor cursor(view.document());
    cursor.setPosition(int(range.location));
    const int top = view.cursorRect(cursor).top() + view.verticalScrollBar()->value();
    view.verticalScrollBar()->setValue(std::max(top - offsetFromTop, 0));
}

void scrollRangeNearTop(ScriptTextView& view, Kestrine::TextRange range)
{
    scrollRangeTo(view, range, 20);
}

}
