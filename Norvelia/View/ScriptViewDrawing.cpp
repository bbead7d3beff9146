/*
 * Paints over a script view's text by reading the view's state at each paint and handing the
 * drawing to ScriptViewPainter and LineFlash. The flash's band is kept in document coordinates,
 * and the scroll offset is taken off both when it is drawn and when its area is repainted.
 * flashLine only measures the target and starts the flash; the flash's changed signal then makes
 * the viewport repaint, which leads back to paint.
 */
#include "Norvelia/View/ScriptViewDrawing.h"

#include "Norvelia/View/ScriptTextView.h"
#include "Norvelia/View/ScriptViewPainter.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace Norvelia {

namespace {

// Scene numbers need this much margin left of the text.
constexpr qreal smallestNumberedInset = 44;

}

ScriptViewDrawing::ScriptViewDrawing(ScriptTextView& view, Clock& clock)
    : view(view)
    , flash(clock)
{
    QObject::connect(&flash, &LineFlash::changed, &view, [&view](QRectF band) {
        const QPointF scroll(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
        // Rounding outward and adding a pixel on each side covers the band's soft edges, which
        // would otherwise leave traces as it fades.
        view.viewport()->update(band.translated(-scroll).toAlignedRect().adjusted(-1, -1, 1, 1));
    });
}

void ScriptViewDrawing::paint(QPainter& painter, const QPaintEvent& event)
{
    ScriptTextDocument& document = *view.scriptDocument();
    const ScriptStyleSheet& sheet = view.scriptStyleSheet();
    const TextContainerInset inset = view.textContainerInset();
    const ScriptViewPainter::Geometry geometry{
        QPointF(inset.horizontal, inset.vertical),
        QPointF(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value()),
        qreal(view.viewport()->width()),
        view.viewport()->devicePixelRatioF(),
    };
    const std::optional<Kestrine::ScriptIndex>& index = view.styledIndex();
    if (!view.isSourceMode() && !view.isNoteMode() && index && inset.horizontal >= smallestNumberedInset)
        ScriptViewPainter::drawSceneNumbers(painter, document, index->scenes(), sheet, event.rect(), geometry);
    if (document.isEmpty() && !view.hasMarkedText()) {
        const QTextCharFormat typing = view.currentCharFormat();
        // The placeholder takes the font that typing would use, and the sheet's own only while the
        // typing format has no point size.
        const QFont font = typing.hasProperty(QTextFormat::FontPointSize) ? typing.font()
                                                                          : sheet.placeholderFont(view.isSourceMode());
        ScriptViewPainter::drawPlaceholder(painter, document, view.isNoteMode() ? u"开始记录笔记…"_s : u"内 地点 - 时间"_s,
                                           font, sheet.placeholderColor(), geometry);
    }
    flash.paint(painter, -geometry.scroll);
}

void ScriptViewDrawing::flashLine(qsizetype position)
{
    ScriptTextDocument& document = *view.scriptDocument();
    const qsizetype length = document.textLength();
    if (length == 0)
        return;
    // A position at or past the end falls back to the last character: in a text of 100, position
    // 100 becomes 99.
    const QTextBlock block = document.findBlock(int(std::min(position, length - 1)));
    // A block's length counts its separator, so 1 means an empty line, which gets no flash.
    if (block.length() <= 1)
        return;
    // Called for its side effect: Qt lays out long documents lazily, and asking for the rectangle
    // makes the layout reach this block before its lines are measured.
    document.documentLayout()->blockBoundingRect(block);
    const QRectF lines = block.layout()->boundingRect().translated(block.layout()->position());
    // An inset of 44 in a viewport 800 wide gives x = 36 and a width of 728.
    const qreal x = std::max<qreal>(view.textContainerInset().horizontal - 8, 8);
    flash.start(QRectF(x, lines.top() - 2, std::max<qreal>(view.viewport()->width() - 2 * x, 120), lines.height() + 4));
}

}
