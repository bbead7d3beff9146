/*
 * Finds a line again in an index by role and content, and moves a view's caret.
 */
#include "Norvelia/Editor/TextRevealing.h"

#include "Norvelia/View/ScriptTextView.h"

#include <QTextCursor>

#include <cstdlib>
#include <limits>

namespace Norvelia::TextRevealing {

std::optional<Kestrine::TextRange> nearestEqualLine(
    const Kestrine::ScriptLine& line, const Kestrine::ScriptIndex& index, qsizetype location)
{
    std::optional<Kestrine::TextRange> nearest;
    qsizetype nearestDistance = std::numeric_limits<qsizetype>::max();
    for (const Kestrine::ScriptLine& candidate : index.lines()) {
        if (candidate.role != line.role || candidate.content != line.content)
            continue;
        const qsizetype distance = std::abs(candidate.bodyRange.location - location);
        // Strictly less, so the earlier line wins a tie: for location 100, equal lines at 90 and
        // 110 give 90.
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
    // Moves the anchor too, so a selection ends; the view follows only at setTextCursor().
    cursor.setPosition(int(position));
    view.setTextCursor(cursor);
}

}
