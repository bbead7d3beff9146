/*
 * Turns positions in the laid-out text into scroll bar values, after laying out the blocks they
 * are measured on, since estimated heights would give a wrong target. A held caret line is
 * scrolled back to its stored top, directly or through one queued call, until the hold is
 * released. Height changes above the shown text become scroll steps, with fractions carried
 * between calls.
 */
#include "Norvelia/View/ScriptViewScrolling.h"

#include "Norvelia/View/ScriptTextView.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace Norvelia {

namespace {

// Where the caret's line settles in focus mode, as a share of the visible height from the top.
constexpr qreal readingLineHeight = 0.42;
constexpr qreal smallestReadingViewHeight = 120;
constexpr qreal smallestScrollStep = 4;

}

ScriptViewScrolling::ScriptViewScrolling(ScriptTextView& view)
    : view(view)
{
}

void ScriptViewScrolling::scrollCaretToReadingLine()
{
    ScriptTextDocument& document = *view.scriptDocument();
    const qsizetype length = document.textLength();
    const qsizetype caret = view.caretPosition();
    if (view.hasMarkedText() || caret > length || length == 0)
        return;
    // A caret after the last character is measured on that character's line: with length 10, caret
    // 10 reads position 9.
    const qsizetype position = std::min(caret, length - 1);
    const QTextBlock block = document.findBlock(int(position));
    document.documentLayout()->blockBoundingRect(block);
    view.layOutThroughCaret();
    const QTextLine line = block.layout()->lineForTextPosition(int(position - block.position()));
    if (!line.isValid())
        return;
    const qreal middle = block.layout()->position().y() + line.y() + line.height() / 2;
    const qreal visibleHeight = view.viewport()->height();
    if (visibleHeight <= smallestReadingViewHeight)
        return;
    QScrollBar* scroller = view.verticalScrollBar();
    // With the line's middle at 1000 and 500 visible pixels the target is 1000 - 210 = 790; a
    // middle of 100 gives -110, clamped to 0.
    const qreal target = std::clamp(middle - readingLineHeight * visibleHeight, 0.0, qreal(scroller->maximum()));
    if (std::abs(target - scroller->value()) > smallestScrollStep)
        scroller->setValue(int(std::round(target)));
}

void ScriptViewScrolling::scrollCaretLineTo(int top)
{
    // A restyle lays a line laid out in pieces out again only from its start.
    view.layOutThroughCaret();
    QScrollBar* scroller = view.verticalScrollBar();
    // At scroll 300 with the caret's line at 180, a top of 50 gives 430, which moves the line up
    // by 130.
    scroller->setValue(scroller->value() + view.cursorRect().top() - top);
}

void ScriptViewScrolling::holdCaretLineAt(int top)
{
    heldTop = top;
    followHeldCaretLine();
}

void ScriptViewScrolling::followHeldCaretLine()
{
    if (!heldTop)
        return;
    layOutAboveCaret(*heldTop);
    scrollCaretLineTo(*heldTop);
}

void ScriptViewScrolling::scheduleFollowHeldCaretLine()
{
    if (!heldTop || isFollowScheduled)
        return;
    isFollowScheduled = true;
    QMetaObject::invokeMethod(
        &view,
        [this] {
            // Cleared before following, so that changes reported meanwhile can queue another call.
            // The hold may have been released by now; followHeldCaretLine checks again.
            isFollowScheduled = false;
            followHeldCaretLine();
        },
        Qt::QueuedConnection);
}

void ScriptViewScrolling::layOutAboveCaret(qreal room)
{
    const auto* layout = qobject_cast<const ScriptDocumentLayout*>(view.document()->documentLayout());
    if (!layout)
        return;
    // Works upwards from the caret: with room 100 and blocks 40 high, three are laid out, leaving
    // 60, 20 and -20.
    for (QTextBlock block = view.textCursor().block().previous(); block.isValid() && room > 0;
         block = block.previous()) {
        layout->blockBoundingRect(block);
        room -= layout->blockHeight(block);
    }
}

void ScriptViewScrolling::keepTextInPlace(const QList<ScriptDocumentLayout::HeightChange>& changes)
{
    QScrollBar* scroller = view.verticalScrollBar();
    const qreal top = scroller->value();
    qreal shift = 0;
    std::optional<qreal> movedFrom;
    // The changes must come from top to bottom, each bottom counting the deltas before it. With
    // top 500, a bottom of 210 and delta 10 shifts by 10; a next bottom of 515 with delta 5 ended
    // at 510, still within 500 + 10, so the shift becomes 15.
    for (const auto& [bottom, delta] : changes) {
        // A block that ended above the shown text before it changed: the text shown moved with it.
        if (bottom - delta <= top + shift) {
            shift += delta;
            continue;
        }
        // The higher of the old and new bottoms, so the repaint covers both a block that grew and
        // one that shrank.
        movedFrom = std::min(bottom, bottom - delta);
        break;
    }
    if (shift != 0)
        scrollTextBy(shift);
    if (!movedFrom)
        return;
    QWidget* viewport = view.viewport();
    // The scroll value is read after scrollTextBy, so it includes the shift just made.
    const int y = std::max(int(std::floor(*movedFrom)) - scroller->value(), 0);
    if (y < viewport->height())
        viewport->update(0, y, viewport->width(), viewport->height() - y);
}

void ScriptViewScrolling::keepCaretThroughAppend(qsizetype position, qsizetype added)
{
    // Qt moves a caret at the end of the text along with what is appended there; it stays where the author
    // left it, and so does the scroll.
    QTextCursor cursor = view.textCursor();
    const qsizetype end = position + added;
    if (cursor.position() != end && cursor.anchor() != end)
        return;
    const int anchor = int(cursor.anchor() == end ? position : cursor.anchor());
    const int caret = int(cursor.position() == end ? position : cursor.position());
    // The anchor goes first and the caret follows with KeepAnchor, which preserves the selection's
    // direction.
    cursor.setPosition(anchor);
    cursor.setPosition(caret, QTextCursor::KeepAnchor);
    QScrollBar* scroller = view.verticalScrollBar();
    // Saved because setTextCursor may scroll to show the caret.
    const int scrolled = scroller->value();
    view.setTextCursor(cursor);
    scroller->setValue(scrolled);
}

void ScriptViewScrolling::scrollTextBy(qreal delta)
{
    unscrolledShift += delta;
    const int step = int(std::round(unscrolledShift));
    // The remainder may be negative: two calls of 0.4 scroll 0, then 1, and leave -0.2.
    unscrolledShift -= step;
    QScrollBar* scroller = view.verticalScrollBar();
    scroller->setValue(scroller->value() + step);
}

}
