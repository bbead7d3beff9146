#pragma once

#include "Norvelia/View/IdleWork.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

namespace Norvelia {

// The layout of the script view's text: one flow of paragraphs in the root frame, each set with its block
// format (top and bottom margin, left and right margin, first-line indent, alignment, line height).
//
// Every block's height (its margins and its lines with their spacing) is kept in the document's own tree of
// blocks as the block's line count, in quarters of a pixel, so a block's top is a running sum the tree gives
// in logarithmic time, and so is the block under a point. An edit lays out only the blocks it touched. A
// load, a new width, or a restyle of more than a long manuscript lays out nothing at once: a block is laid out
// when it is painted or asked for, and every other one keeps an estimate (its height before, or one from
// its length) until the idle steps lay it out, a slice at a time from the top. Blocks laid out by the idle
// steps keep their height only, not their lines, so a long text holds lines just for what was shown.
//
// A block longer than pieceCharacters (a file of one line of megabytes) is laid out in pieces: its lines from
// the top only as far as what is shown or asked for, then a piece at a time in idle steps; until its last
// line its height is that of its lines and, for the text after them, the height they give per character.
// Lines are only ever added below, so what is shown of the block stays in place as the estimate is
// corrected. An edit in such a block lays it out again through the edit and leaves the rest to the pieces.
// Its layout keeps the shaped text too: else every caret rectangle and every paint would itemize the whole
// paragraph again.
//
// The margins of neighbouring blocks add up rather than collapse: the script puts all the space between
// two paragraphs into the top margin of the second.
class ScriptDocumentLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT

public:
    // A block laid out in an idle step: its new bottom and how much its height changed.
    struct HeightChange {
        qreal bottom = 0;
        qreal delta = 0;
    };

    // Heights are kept in these units: a block's line count is its height times this.
    static constexpr int unitsPerPixel = 4;
    // At most about this many characters are laid out in one idle step.
    static constexpr int sliceCharacters = 24000;
    // An edit of at most this many blocks is laid out at once.
    static constexpr int immediateBlocks = 12;
    // A change of formats over at most this many characters is laid out at once.
    static constexpr int immediateRestyleCharacters = 400000;
    // A block longer than this is laid out in pieces of about this many characters.
    static constexpr int pieceCharacters = sliceCharacters;
    // Lines laid out past what is shown or asked for, so that a page up or down of the caret finds them.
    static constexpr int linesAhead = 60;
    // The first characters of a block laid out in pieces whose advance its estimate takes.
    static constexpr int estimateSampleCharacters = 200;

    // Lays out `document`, its idle steps running in `turns`.
    ScriptDocumentLayout(QTextDocument* document, IdleTurns& turns);

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    // The rectangle of the block's lines, its top-left corner at the block's layout position: lays the block
    // out first when it waits.
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // Replaces the idle turns as the scheduler of the idle steps, each timed on `clock`.
    void setIdleScheduler(IdleWork::Scheduler scheduler, const Clock& clock);
    // Some blocks, or some lines of a block laid out in pieces, wait for the idle steps.
    bool hasPendingLayout() const { return pendingFrom >= 0 || !blocksInPieces.isEmpty(); }
    // Lays out blocks that wait, from the top, while the budget lasts and up to about sliceCharacters
    // characters; true while some still wait.
    bool layOutPendingSlice(const SliceBudget& budget = SliceBudget::unbounded());
    // Lays out every block that waits, and every block laid out in pieces to its end.
    void layOutEverything();
    // Lays out the block holding `position` at least through the line holding it; true when that added
    // lines, so that a caret rectangle asked for before may have been wrong.
    bool layOutThrough(int position) const;

    // The block is laid out at the current width and formats (not an estimate), or is being laid out in
    // pieces at them.
    bool isLaidOut(const QTextBlock& block) const;
    // The block is laid out in pieces and lines of it wait.
    bool isInPieces(const QTextBlock& block) const;
    // The top of the room the block takes (its top margin included) and its height.
    qreal blockTop(const QTextBlock& block) const;
    qreal blockHeight(const QTextBlock& block) const;

signals:
    // Blocks laid out in one idle step changed height, in the order of the text: a view scrolled below one
    // keeps its text in place by scrolling as much, a view showing one paints again. One report a step, so
    // that a view scrolls once for a slice of many blocks.
    void heightsChanged(const QList<ScriptDocumentLayout::HeightChange>& changes);

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // The page's width and the root frame's margins: a change of any lays every block out again.
    struct Geometry {
        qreal pageWidth = -1;
        qreal left = 0;
        qreal right = 0;
        qreal top = 0;
        qreal bottom = 0;
        friend bool operator==(const Geometry&, const Geometry&) = default;
    };
    Geometry currentGeometry() const;
    qreal textWidth() const { return std::max<qreal>(geometry.pageWidth - geometry.left - geometry.right, 0); }

    // Lays the block out and stores its height; the change of height. A block laid out in pieces gets lines
    // through character `through` and down to `bottom` (from its first line's top).
    int layOutBlock(const QTextBlock& block, int through = 0, qreal bottom = 0) const;
    // Adds lines to a block laid out in pieces, through character `through` and down to `bottom`, then
    // linesAhead more; ends its layout once the text has no lines left. The change of height.
    int extendLines(const QTextBlock& block, int through, qreal bottom) const;
    // Stores the height of the block whose lines take `lines` pixels; puts its layout where the running sums
    // say. The change of height.
    int storeHeight(const QTextBlock& block, qreal lines) const;
    // Lays the block out when it waits or has lost its lines, and a block laid out in pieces through
    // `through` and `bottom`; puts its layout where the running sums say.
    void ensureLaidOut(const QTextBlock& block, int through = 0, qreal bottom = 0) const;
    // Adds lines to the blocks laid out in pieces while the budget lasts, up to about a piece; true while
    // some wait.
    bool layOutNextPieces(const SliceBudget& budget);
    void schedulePieceStep() const;
    // Marks the blocks from `first` to `last` as waiting; a block new to the layout gets an estimate.
    void markWaiting(QTextBlock first, const QTextBlock& last);
    // The height of a block laid out in pieces, from its length.
    qreal estimatedHeight(const QTextBlock& block) const;
    QTextBlock blockAtY(qreal y) const;
    void scheduleIdleStep();
    // Reports the changes of height in the order the blocks were laid out, and the new size.
    void reportHeightChanges(const QList<HeightChange>& changes);
    // Reports heights changed from `top` down by a layout asked for while a view paints or queries: once
    // control is back in the event loop.
    void noteLazyChange(qreal top) const;
    void reportChanges();
    void reportSize();

    Geometry geometry;
    // Counts layouts of every block: a block laid out under another count waits.
    int generation = 1;
    // The first position from which blocks may wait; -1 when none does.
    int pendingFrom = -1;
    int lastRevision = -1;
    // The positions of the blocks laid out in pieces whose layouts are still open.
    mutable QList<int> blocksInPieces;
    IdleWork blockSteps;
    mutable IdleWork pieceSteps;
    QSizeF reportedSize;
    // The top from which lazily laid-out blocks changed; -1 when none did.
    mutable qreal lazyChangeTop = -1;
    mutable bool isReportScheduled = false;
};

}
