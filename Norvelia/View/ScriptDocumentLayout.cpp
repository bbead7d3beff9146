#include "Norvelia/View/ScriptDocumentLayout.h"

#include "Norvelia/View/BlockLines.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace Norvelia {

using namespace BlockLines;

namespace {

// Wide and tall enough to stand for "to the end" in a rectangle to repaint.
constexpr qreal unbounded = 1e9;
// A block that waits for its layout and has no height yet.
constexpr int newBlockState = -1;
// A block that waits for its layout and keeps its earlier height as an estimate.
constexpr int waitingState = 0;
// Lines of about this many characters are added to a block laid out in pieces between looks at the budget.
constexpr int pieceUnitCharacters = ScriptDocumentLayout::pieceCharacters / 8;

}

ScriptDocumentLayout::ScriptDocumentLayout(QTextDocument* document, IdleTurns& turns)
    : QAbstractTextDocumentLayout(document)
    , blockSteps([this](const SliceBudget& budget) { return layOutPendingSlice(budget); }, turns)
    , pieceSteps([this](const SliceBudget& budget) { return layOutNextPieces(budget); }, turns)
{
}

void ScriptDocumentLayout::setIdleScheduler(IdleWork::Scheduler scheduler, const Clock& clock)
{
    blockSteps.setScheduler(scheduler, clock);
    pieceSteps.setScheduler(std::move(scheduler), clock);
    scheduleIdleStep();
    schedulePieceStep();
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

int ScriptDocumentLayout::layOutBlock(const QTextBlock& block, int through, qreal bottom) const
{
    QTextLayout* layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    QTextOption option = document()->defaultTextOption();
    const Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
    option.setAlignment(alignment ? alignment : Qt::AlignLeft);
    layout->setTextOption(option);
    const bool isInPiecesNow = block.length() > pieceCharacters;
    layout->setCacheEnabled(isInPiecesNow);
    blocksInPieces.removeAll(block.position());
    layout->beginLayout();
    if (isInPiecesNow) {
        QTextBlock stored = block;
        stored.setUserState(generation);
        blocksInPieces.append(block.position());
        schedulePieceStep();
        // Text being composed is where the caret is.
        const int composed = layout->preeditAreaText().isEmpty() ? 0 : layout->preeditAreaPosition();
        return extendLines(block, std::max(through, composed), bottom);
    }
    const qreal left = format.leftMargin() + format.indent() * document()->indentWidth();
    const LineFrame frame{format, left, textWidth() - left - format.rightMargin()};
    while (addLine(*layout, frame)) {
    }
    layout->endLayout();
    return storeHeight(block, nextLineTop(*layout, format));
}

int ScriptDocumentLayout::extendLines(const QTextBlock& block, int through, qreal bottom) const
{
    QTextLayout* layout = block.layout();
    const QTextBlockFormat format = block.blockFormat();
    const qreal left = format.leftMargin() + format.indent() * document()->indentWidth();
    const LineFrame frame{format, left, textWidth() - left - format.rightMargin()};
    const auto isShort = [&] {
        return laidOutCharacters(*layout) <= through || nextLineTop(*layout, format) < bottom;
    };
    if (!isShort() && layout->lineCount() > 0)
        return 0;
    bool isOpen = true;
    for (int ahead = linesAhead; isOpen && (isShort() || ahead-- > 0);)
        isOpen = addLine(*layout, frame);
    const qreal lines = nextLineTop(*layout, format);
    if (!isOpen) {
        layout->endLayout();
        blocksInPieces.removeAll(block.position());
        return storeHeight(block, lines);
    }
    // The text after the lines is as tall per character as the text in them.
    const int laid = std::max(laidOutCharacters(*layout), 1);
    return storeHeight(block, lines + lines * qreal(block.length() - 1 - laid) / laid);
}

int ScriptDocumentLayout::storeHeight(const QTextBlock& block, qreal lines) const
{
    const QTextBlockFormat format = block.blockFormat();
    block.layout()->setPosition(QPointF(geometry.left, blockTop(block) + format.topMargin()));
    const int units =
        std::max(1, int(std::lround((format.topMargin() + lines + format.bottomMargin()) * unitsPerPixel)));
    // What the running sums held for the block, an estimate or Qt's count for a new block, is replaced.
    const int change = units - block.lineCount();
    QTextBlock stored = block;
    stored.setLineCount(units);
    stored.setUserState(generation);
    return change;
}

bool ScriptDocumentLayout::isInPieces(const QTextBlock& block) const
{
    return isLaidOut(block) && blocksInPieces.contains(block.position());
}

void ScriptDocumentLayout::ensureLaidOut(const QTextBlock& block, int through, qreal bottom) const
{
    const qreal top = blockTop(block);
    int change = 0;
    if (isInPieces(block))
        change = extendLines(block, through, bottom);
    else if (!isLaidOut(block) || block.layout()->lineCount() == 0)
        change = layOutBlock(block, through, bottom);
    block.layout()->setPosition(QPointF(geometry.left, top + block.blockFormat().topMargin()));
    if (change != 0)
        noteLazyChange(top);
}

bool ScriptDocumentLayout::layOutThrough(int position) const
{
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid() || geometry.pageWidth < 0)
        return false;
    const int lines = isLaidOut(block) ? block.layout()->lineCount() : 0;
    ensureLaidOut(block, position - block.position(), 0);
    return block.layout()->lineCount() > lines;
}

qreal ScriptDocumentLayout::estimatedHeight(const QTextBlock& block) const
{
    return BlockLines::estimatedHeight(block, textWidth(), estimateSampleCharacters);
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
        // A block laid out in pieces may have got its text since its height was known, as a text emptied
        // and filled in one edit.
        if (block.length() > pieceCharacters) {
            block.setLineCount(int(std::lround(estimatedHeight(block) * unitsPerPixel)));
        } else if (block.userState() == newBlockState) {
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
    for (int& position : blocksInPieces) {
        if (position > from)
            position = std::max(from, position + charsAdded - charsRemoved);
    }
    if (isNewGeometry) {
        geometry = now;
        ++generation;
        blocksInPieces.clear();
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
            isHeightChanged = layOutBlock(block, std::max(from - block.position(), 0)) != 0 || isHeightChanged;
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
    if (pendingFrom >= 0)
        blockSteps.schedule();
}

bool ScriptDocumentLayout::layOutPendingSlice(const SliceBudget& budget)
{
    if (pendingFrom < 0)
        return false;
    QTextBlock block = document()->findBlock(pendingFrom);
    const qreal sliceTop = block.isValid() ? blockTop(block) : 0;
    qreal sliceBottom = sliceTop;
    QList<HeightChange> changes;
    bool isAnyLaidOut = false;
    for (int characters = sliceCharacters; block.isValid() && characters > 0; block = block.next()) {
        --characters;
        if (isLaidOut(block))
            continue;
        if (std::exchange(isAnyLaidOut, true) && budget.isSpent())
            break;
        const int change = layOutBlock(block);
        characters -= block.length();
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
    qreal growth = 0;
    for (const HeightChange& change : changes)
        growth += change.delta;
    // A view scrolls within the range it has: to keep its text in place it takes a grown text's new size
    // first, and a shrunk one's only after scrolling up by what it lost, or the smaller range would already
    // have pulled it up.
    if (growth >= 0)
        reportSize();
    emit heightsChanged(changes);
    if (growth < 0)
        reportSize();
}

void ScriptDocumentLayout::layOutEverything()
{
    while (layOutPendingSlice()) {
    }
    while (layOutNextPieces(SliceBudget::unbounded())) {
    }
}

void ScriptDocumentLayout::schedulePieceStep() const
{
    if (!blocksInPieces.isEmpty())
        pieceSteps.schedule();
}

bool ScriptDocumentLayout::layOutNextPieces(const SliceBudget& budget)
{
    for (int characters = 0; characters < pieceCharacters && !blocksInPieces.isEmpty();
         characters += pieceUnitCharacters) {
        const QTextBlock block = document()->findBlock(blocksInPieces.first());
        // A block edited away, joined to the one above or waiting again has left its pieces.
        if (block.position() != blocksInPieces.first() || !isLaidOut(block)) {
            blocksInPieces.removeFirst();
            continue;
        }
        if (characters > 0 && budget.isSpent())
            break;
        const QTextLayout* layout = block.layout();
        const qreal linesTop = blockTop(block) + block.blockFormat().topMargin();
        const qreal pieceTop = linesTop + nextLineTop(*layout, block.blockFormat());
        const int change = extendLines(block, laidOutCharacters(*layout) + pieceUnitCharacters, 0);
        const qreal bottom = blockTop(block) + blockHeight(block);
        emit update(QRectF(0, pieceTop, unbounded, change != 0 ? unbounded : bottom - pieceTop));
        if (change != 0)
            reportHeightChanges({{bottom, qreal(change) / unitsPerPixel}});
    }
    return !blocksInPieces.isEmpty();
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
    if (block.length() <= pieceCharacters)
        return QRectF(layout->position(), layout->boundingRect().size());
    // Qt's rectangle of a block's lines goes through every line, and Qt asks for it at every caret move:
    // a block laid out in pieces has lines alike but for the first, and the height it stores.
    QRectF lines;
    for (int index : {0, 1}) {
        const QTextLine line = layout->lineAt(index);
        if (line.isValid())
            lines |= QRectF(line.x(), 0, std::max(line.width(), line.naturalTextWidth()), 1);
    }
    const QTextBlockFormat format = block.blockFormat();
    return QRectF(layout->position() + QPointF(lines.left(), 0),
                  QSizeF(lines.width(), blockHeight(block) - format.topMargin() - format.bottomMargin()));
}

int ScriptDocumentLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const
{
    if (geometry.pageWidth < 0)
        return -1;
    const QTextBlock block = blockAtY(point.y());
    const qreal linesTop = blockTop(block) + block.blockFormat().topMargin();
    ensureLaidOut(block, 0, point.y() - linesTop);
    const QTextLayout* layout = block.layout();
    const QPointF at = point - layout->position();
    // The line whose room (its spacing below included) holds the point; the first and the last line reach
    // beyond the block.
    const QTextLine line = layout->lineAt(lineAtY(*layout, at.y()));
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
        const qreal top = blockTop(block);
        if (top > clip.bottom())
            break;
        ensureLaidOut(block, 0, clip.bottom() - top - block.blockFormat().topMargin());
        bool hasWidth = false;
        const int caretWidth = property("cursorWidth").toInt(&hasWidth);
        BlockLines::draw(*painter, context, block, hasWidth ? caretWidth : 1);
    }
}

}
