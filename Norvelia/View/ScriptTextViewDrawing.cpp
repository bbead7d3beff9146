/*
 * Paints what the view shows besides its text and controls where the text is scrolled. A paint
 * lets Qt draw first and then adds scene numbers, a placeholder, the line flash and the caret, all
 * placed by the same inset and scroll offset. The scrolling methods bring the caret's line to a
 * fixed height and hold the shown text still when blocks above it change height. They reckon in
 * document coordinates, which the scroll bar's value turns into viewport ones.
 */
#include "Norvelia/View/ScriptTextView.h"

#include "Norvelia/View/ScriptViewPainter.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// Scene numbers need this much margin left of the text.
constexpr qreal smallestNumberedInset = 44;
// Where the caret's line settles in focus mode, as a share of the visible height from the top.
constexpr qreal readingLineHeight = 0.42;
constexpr qreal smallestReadingViewHeight = 120;
constexpr qreal smallestScrollStep = 4;

}

void ScriptTextView::paintEvent(QPaintEvent* event)
{
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    const TextContainerInset inset = textContainerInset();
    const ScriptViewPainter::Geometry geometry{
        QPointF(inset.horizontal, inset.vertical),
        QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()),
        qreal(viewport()->width()),
        viewport()->devicePixelRatioF(),
    };
    if (!sourceMode && !noteMode && shownIndex && inset.horizontal >= smallestNumberedInset)
        ScriptViewPainter::drawSceneNumbers(painter, *textDocument, shownIndex->scenes(), scriptStyleSheet(),
                                            event->rect(), geometry);
    // Marked text is not yet part of the document, so an empty document alone does not mean that
    // nothing shows.
    if (textDocument->isEmpty() && !hasMarkedText()) {
        const QTextCharFormat typing = currentCharFormat();
        const QFont font = typing.hasProperty(QTextFormat::FontPointSize) ? typing.font()
                                                                          : scriptStyleSheet().placeholderFont(sourceMode);
        ScriptViewPainter::drawPlaceholder(painter, *textDocument, noteMode ? u"开始记录笔记…"_s : u"内 地点 - 时间"_s,
                                           font, scriptStyleSheet().placeholderColor(), geometry);
    }
    // flashLine stores its rectangle in document coordinates, hence the shift back by the scroll
    // offset.
    flash.paint(painter, -geometry.scroll);
    paintInsertionPoint(painter, event->region());
}

void ScriptTextView::scrollCaretToReadingLine()
{
    const qsizetype length = textDocument->textLength();
    const qsizetype caret = caretPosition();
    if (hasMarkedText() || caret > length || length == 0)
        return;
    // A caret after the last character has no character of its own, so the last one stands for it.
    const qsizetype position = std::min(caret, length - 1);
    const QTextBlock block = textDocument->findBlock(int(position));
    // The result is dropped: the call is there to have the block laid out before its lines and
    // position are read.
    textDocument->documentLayout()->blockBoundingRect(block);
    layOutThroughCaret();
    const QTextLine line = block.layout()->lineForTextPosition(int(position - block.position()));
    if (!line.isValid())
        return;
    const qreal middle = block.layout()->position().y() + line.y() + line.height() / 2;
    const qreal visibleHeight = viewport()->height();
    if (visibleHeight <= smallestReadingViewHeight)
        return;
    QScrollBar* scroller = verticalScrollBar();
    // A line with its middle at 1000 in a view 500 high gives 1000 - 0.42 * 500 = 790; near either
    // end of the text the clamp lets the line stand higher or lower.
    const qreal target = std::clamp(middle - readingLineHeight * visibleHeight, 0.0, qreal(scroller->maximum()));
    if (std::abs(target - scroller->value()) > smallestScrollStep)
        scroller->setValue(int(std::round(target)));
}

void ScriptTextView::flashLine(qsizetype position)
{
    const qsizetype length = textDocument->textLength();
    if (length == 0)
        return;
    const QTextBlock block = textDocument->findBlock(int(std::min(position, length - 1)));
    // A block's length counts its separator, so 1 is an empty line with nothing to flash.
    if (block.length() <= 1)
        return;
    textDocument->documentLayout()->blockBoundingRect(block);
    const QRectF lines = block.layout()->boundingRect().translated(block.layout()->position());
    const qreal x = std::max<qreal>(textContainerInset().horizontal - 8, 8);
    flash.start(QRectF(x, lines.top() - 2, std::max<qreal>(viewport()->width() - 2 * x, 120), lines.height() + 4));
}

// With top at 500, a change of {320, 20} ended at 300 before, so shift becomes 20. A next change
// of {700, 40} ended at 660, below 520, and stops the loop, which therefore needs the changes in
// order from the top.
void ScriptTextView::keepTextInPlace(const QList<ScriptDocumentLayout::HeightChange>& changes)
{
    QScrollBar* scroller = verticalScrollBar();
    const qreal top = scroller->value();
    qreal shift = 0;
    std::optional<qreal> movedFrom;
    for (const auto& [bottom, delta] : changes) {
        // A block that ended above the shown text before it changed: the text shown moved with it.
        if (bottom - delta <= top + shift) {
            shift += delta;
            continue;
        }
        movedFrom = std::min(bottom, bottom - delta);
        break;
    }
    if (shift != 0)
        scrollTextBy(shift);
    if (!movedFrom)
        return;
    // The scroll bar is read after scrollTextBy, so y fits the position now shown.
    const int y = std::max(int(std::floor(*movedFrom)) - scroller->value(), 0);
    if (y < viewport()->height())
        viewport()->update(0, y, viewport()->width(), viewport()->height() - y);
}

void ScriptTextView::scrollTextBy(qreal delta)
{
    // The rounding remainder is carried over: three shifts of 0.4 scroll by 0, 1 and 0, not by 0
    // each time.
    unscrolledShift += delta;
    const int step = int(std::round(unscrolledShift));
    unscrolledShift -= step;
    QScrollBar* scroller = verticalScrollBar();
    scroller->setValue(scroller->value() + step);
}

}
