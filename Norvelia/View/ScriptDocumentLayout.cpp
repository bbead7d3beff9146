#include "View/ScriptDocumentLayout.h"

#include "View/IdleSteps.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace Norvelia {

namespace {

// Wide and tall enough to stand for "to the end" in a rectangle to repaint.
constexpr qreal unbounded = 1e9;
// A block that waits for its layout and has no height yet.
constexpr int newBlockState = -1;
// A block that waits for its layout and keeps its earlier height as an estimate.
constexpr int waitingState = 0;

}

ScriptDocumentLayout::ScriptDocumentLayout(QTextDocument* document)
    : QAbstractTextDocumentLayout(document)
    , idleSteps(new IdleSteps(this))
    , idleScheduler([steps = idleSteps](std::function<void()> step) { steps->post(std::move(step)); })
{
}

void ScriptDocumentLayout::setIdleScheduler(IdleScheduler scheduler)
{
    idleScheduler = std::move(scheduler);
    // A step handed to the scheduler before does nothing when it runs.
    ++schedulerToken;
    isIdleStepScheduled = false;
    scheduleIdleStep();
}

ScriptDocumentLayout::Geometry ScriptDocumentLayout::currentGeometry() const
{
    const QTextFrameFormat frame = document()->rootFrame()->frameFormat();
    const qreal edge = frame.border() + frame.padding();
    return Geometry{document()->pageSize().width(), frame.leftMargin() + edge, frame.rightMargin() + edge,
                    frame.topMargin() + edge, frame.bottomMargin() + edge};
}

bool ScriptDocumentLayout::isLaidOut(const QTextBlock& block) const
{
    return block.userState() == generation;
}

qreal ScriptDocumentLayout::blockTop(const QTextBlock& block) const
{
    return geometry.top + qreal(block.firstLineNumber()) / unitsPerPixel;
}

qreal ScriptDocumentLayout::blockHeight(const QTextBlock& block) const
{
    return qreal(block.lineCount()) / unitsPerPixel;
}

QTextBlock ScriptDocumentLayout::blockAtY(qreal y) const
{
    const qreal units = std::floor((y - geometry.top) * unitsPerPixel);
    if (units < 0)
        return document()->firstBlock();
    const QTextBlock block = document()->findBlockByLineNumber(int(std::min<qreal>(units, INT_MAX)));
    return block.isValid() ? block : document()->lastBlock();
}

int ScriptDocumentLayout::layOutBlock(const QTextBlock& block) const
{
    QTextLayout* layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    QTextOption option = document()->defaultTextOption();
    const Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
    option.setAlignment(alignment ? alignment : Qt::AlignLeft);
    layout->setTextOption(option);
    const qreal left = format.leftMargin() + format.indent() * document()->indentWidth();
    const qreal right = format.rightMargin();
    qreal y = 0;
    layout->beginLayout();
    for (bool isFirst = true;; isFirst = false) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        const qreal indent = isFirst ? format.textIndent() : 0;
        line.setLineWidth(std::max<qreal>(textWidth() - left - right - indent, 0));
        line.setPosition(QPointF(left + indent, y));
        // As Qt's own layout: the line's height in whole pixels, then the format's line height on it.
        y += format.lineHeight(std::ceil(line.ascent() + line.descent() + line.leading()), 1);
    }
    layout->endLayout();
    const qreal top = blockTop(block);
    layout->setPosition(QPointF(geometry.left, top + format.topMargin()));
    const int units =
        std::max(1, int(std::lround((format.topMargin() + y + format.bottomMargin()) * unitsPerPixel)));
    // What the running sums held for the block, an estimate or Qt's count for a new block, is replaced.
    const int change = units - block.lineCount();
    QTextBlock stored = block;
    stored.setLineCount(units);
    stored.setUserState(generation);
    return change;
}

void ScriptDocumentLayout::ensureLaidOut(const QTextBlock& block) const
{
    if (isLaidOut(block) && block.layout()->lineCount() > 0) {
        block.layout()->setPosition(QPointF(geometry.left, blockTop(block) + block.blockFormat().topMargin()));
        return;
    }
    const qreal top = blockTop(block);
    if (layOutBlock(block) != 0)
        noteLazyChange(top);
}

void ScriptDocumentLayout::markWaiting(QTextBlock first, const QTextBlock& last)
{
    // A new block is estimated as lines of the default font, one and a half lines apart, each as wide as
    // the text and filled with characters an em wide.
    const QFontMetricsF metrics(document()->defaultFont());
    const qreal em = std::max<qreal>(metrics.height(), 1);
    const qreal perLine = std::max<qreal>(std::floor(textWidth() / em), 1);
    const qreal lineUnits = std::ceil(em * 1.5) * unitsPerPixel;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        if (block.userState() == newBlockState) {
            const qreal lines = std::max<qreal>(std::ceil(qreal(block.length() - 1) / perLine), 1);
            block.setLineCount(int(std::lround(lines * lineUnits)));
        }
        block.setUserState(waitingState);
        // A waiting block holds no lines, so whatever asks for them asks the layout first.
        block.clearLayout();
        if (block == last)
            break;
    }
    pendingFrom = pendingFrom < 0 ? first.position() : std::min(pendingFrom, first.position());
}

void ScriptDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    const Geometry now = currentGeometry();
    if (now.pageWidth < 0) {
        // Nothing is laid out without a page; the next change with one lays out everything again.
        geometry = now;
        return;
    }
    QTextDocument* text = document();
    const bool isNewGeometry = !(now == geometry);
    // Setting the same page size again reports the whole text as changed.
    if (!isNewGeometry && text->revision() == lastRevision && from == 0 && charsRemoved == 0
        && charsAdded == text->characterCount())
        return;
    lastRevision = text->revision();
    if (pendingFrom > from)
        pendingFrom = std::max(from, pendingFrom + charsAdded - charsRemoved);
    if (isNewGeometry) {
        geometry = now;
        ++generation;
        markWaiting(text->firstBlock(), text->lastBlock());
        emit update(QRectF(0, 0, unbounded, unbounded));
        reportSize();
        scheduleIdleStep();
        return;
    }
    QTextBlock first = text->findBlock(from);
    QTextBlock last = text->findBlock(std::max(from, from + charsAdded - 1));
    if (!first.isValid())
        first = text->lastBlock();
    if (!last.isValid())
        last = text->lastBlock();
    const qreal top = blockTop(first);
    // A restyle of a text of common length is laid out at once, as Qt's layout would: a view that places
    // the caret's line right after it finds every line where it stays.
    const bool isRestyle = charsRemoved == charsAdded && charsAdded <= immediateRestyleCharacters;
    if (!isRestyle && last.blockNumber() - first.blockNumber() >= immediateBlocks) {
        markWaiting(first, last);
        emit update(QRectF(0, top, unbounded, unbounded));
        reportSize();
        scheduleIdleStep();
        return;
    }
    bool isHeightChanged = false;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        // A block still waiting gets its new looks when it is laid out, as it is shown or on idle time.
        if (!isRestyle || isLaidOut(block))
            isHeightChanged = layOutBlock(block) != 0 || isHeightChanged;
        if (block == last)
            break;
    }
    const qreal bottom = blockTop(last) + blockHeight(last);
    emit update(QRectF(0, top, unbounded, isHeightChanged ? unbounded : bottom - top));
    if (isHeightChanged)
        reportSize();
}

void ScriptDocumentLayout::scheduleIdleStep()
{
    if (isIdleStepScheduled || pendingFrom < 0 || !idleScheduler)
        return;
    isIdleStepScheduled = true;
    idleScheduler([this, token = schedulerToken] {
        if (token != schedulerToken)
            return;
        isIdleStepScheduled = false;
        if (layOutPendingSlice())
            scheduleIdleStep();
    });
}

bool ScriptDocumentLayout::layOutPendingSlice()
{
    if (pendingFrom < 0)
        return false;
    QTextBlock block = document()->findBlock(pendingFrom);
    const qreal sliceTop = block.isValid() ? blockTop(block) : 0;
    qreal sliceBottom = sliceTop;
    QList<HeightChange> changes;
    for (int budget = sliceCharacters; block.isValid() && budget > 0; block = block.next()) {
        --budget;
        if (isLaidOut(block))
            continue;
        const int change = layOutBlock(block);
        budget -= block.length();
        // Only painted or asked-for blocks keep their lines.
        block.clearLayout();
        sliceBottom = blockTop(block) + blockHeight(block);
        if (change != 0)
            changes.append({sliceBottom, qreal(change) / unitsPerPixel});
    }
    pendingFrom = block.isValid() ? block.position() : -1;
    // What moved below the slice is the views' to scroll or paint again: they know what they show.
    emit update(QRectF(0, sliceTop, unbounded, sliceBottom - sliceTop));
    reportHeightChanges(changes);
    return pendingFrom >= 0;
}

void ScriptDocumentLayout::reportHeightChanges(const QList<HeightChange>& changes)
{
    if (changes.isEmpty())
        return;
    reportSize();
    // After the new size, so that a view can scroll as far as the text grew.
    emit heightsChanged(changes);
}

void ScriptDocumentLayout::layOutEverything()
{
    while (layOutPendingSlice()) {
    }
}

void ScriptDocumentLayout::noteLazyChange(qreal top) const
{
    lazyChangeTop = lazyChangeTop < 0 ? top : std::min(lazyChangeTop, top);
    if (isReportScheduled)
        return;
    isReportScheduled = true;
    // Heights change here while Qt's text control asks for a rectangle or paints: the views hear of it
    // once control is back in the event loop.
    auto* layout = const_cast<ScriptDocumentLayout*>(this);
    QMetaObject::invokeMethod(layout, [layout] { layout->reportChanges(); }, Qt::QueuedConnection);
}

void ScriptDocumentLayout::reportChanges()
{
    isReportScheduled = false;
    if (lazyChangeTop < 0)
        return;
    emit update(QRectF(0, std::exchange(lazyChangeTop, -1), unbounded, unbounded));
    reportSize();
}

void ScriptDocumentLayout::reportSize()
{
    const QSizeF size = documentSize();
    if (size == reportedSize)
        return;
    reportedSize = size;
    emit documentSizeChanged(size);
}

QSizeF ScriptDocumentLayout::documentSize() const
{
    return QSizeF(std::max<qreal>(geometry.pageWidth, 0),
                  geometry.top + qreal(document()->lineCount()) / unitsPerPixel + geometry.bottom);
}

QRectF ScriptDocumentLayout::frameBoundingRect(QTextFrame* frame) const
{
    return frame == document()->rootFrame() ? QRectF(QPointF(), documentSize()) : QRectF();
}

QRectF ScriptDocumentLayout::blockBoundingRect(const QTextBlock& block) const
{
    if (!block.isValid() || geometry.pageWidth < 0)
        return QRectF();
    ensureLaidOut(block);
    const QTextLayout* layout = block.layout();
    return QRectF(layout->position(), layout->boundingRect().size());
}

int ScriptDocumentLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const
{
    if (geometry.pageWidth < 0)
        return -1;
    const QTextBlock block = blockAtY(point.y());
    ensureLaidOut(block);
    const QTextLayout* layout = block.layout();
    const QPointF at = point - layout->position();
    // The line whose room (its spacing below included) holds the point; the first and the last line reach
    // beyond the block.
    int index = 0;
    while (index + 1 < layout->lineCount() && layout->lineAt(index + 1).y() <= at.y())
        ++index;
    const QTextLine line = layout->lineAt(index);
    if (!line.isValid())
        return accuracy == Qt::ExactHit ? -1 : block.position();
    if (accuracy == Qt::ExactHit) {
        if (!line.naturalTextRect().contains(at))
            return -1;
        return block.position() + line.xToCursor(at.x(), QTextLine::CursorOnCharacter);
    }
    return block.position() + line.xToCursor(at.x(), QTextLine::CursorBetweenCharacters);
}

void ScriptDocumentLayout::draw(QPainter* painter, const PaintContext& context)
{
    if (geometry.pageWidth < 0)
        return;
    const QRectF clip = context.clip.isValid() ? context.clip : frameBoundingRect(document()->rootFrame());
    for (QTextBlock block = blockAtY(clip.top()); block.isValid(); block = block.next()) {
        if (blockTop(block) > clip.bottom())
            break;
        ensureLaidOut(block);
        drawBlock(painter, context, block);
    }
}

void ScriptDocumentLayout::drawBlock(QPainter* painter, const PaintContext& context, const QTextBlock& block) const
{
    QTextLayout* layout = block.layout();
    const int start = block.position();
    const int length = block.length();
    QList<QTextLayout::FormatRange> selections;
    for (const Selection& range : context.selections) {
        const int selectionStart = range.cursor.selectionStart() - start;
        const int selectionEnd = range.cursor.selectionEnd() - start;
        if (selectionStart < length && selectionEnd > 0 && selectionEnd > selectionStart) {
            selections.append(QTextLayout::FormatRange{selectionStart, selectionEnd - selectionStart, range.format});
        } else if (!range.cursor.hasSelection() && range.format.hasProperty(QTextFormat::FullWidthSelection)
                   && block.contains(range.cursor.position())) {
            // A full-width selection without selected text marks the line of its position.
            const QTextLine line = layout->lineForTextPosition(range.cursor.position() - start);
            if (!line.isValid())
                continue;
            int lineLength = line.textLength();
            // The line break belongs to the last line.
            if (line.textStart() + lineLength == length - 1)
                ++lineLength;
            selections.append(QTextLayout::FormatRange{line.textStart(), lineLength, range.format});
        }
    }
    painter->setPen(context.palette.color(QPalette::Text));
    layout->draw(painter, QPointF(), selections, context.clip);
    const bool isCaretHere = context.cursorPosition >= start && context.cursorPosition < start + length;
    const bool isPreeditCaretHere = context.cursorPosition < -1 && !layout->preeditAreaText().isEmpty();
    if (!isCaretHere && !isPreeditCaretHere)
        return;
    // Qt's text control hands the caret inside text being composed as -2 minus its offset there.
    const int caret = isCaretHere ? context.cursorPosition - start
                                  : layout->preeditAreaPosition() - (context.cursorPosition + 2);
    bool hasWidth = false;
    const int caretWidth = property("cursorWidth").toInt(&hasWidth);
    layout->drawCursor(painter, QPointF(), caret, hasWidth ? caretWidth : 1);
}

}
