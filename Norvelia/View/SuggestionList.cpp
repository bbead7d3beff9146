/*
 * Paints a list of options and reports clicks on it. The rows' geometry comes from rowRect alone:
 * painting, hit testing and the tooltip's area go through it, and the size set in the constructor
 * has to agree with it. The highlight moves only through setCurrent; a click emits the row's index
 * and leaves the highlight where it is.
 */
#include "Norvelia/View/SuggestionList.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/ViewFonts.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

using namespace Qt::StringLiterals;

namespace Norvelia {

SuggestionList::SuggestionList(QList<WritingSuggestions::Option> items, QWidget* parent)
    : QFrame(parent)
    , rows(std::move(items))
{
    setFocusPolicy(Qt::NoFocus);
    // The corners outside the rounded outline that paintEvent fills have to let what lies beneath
    // show through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(u"写作候选"_s);
    setObjectName(u"suggestionList"_s);
    // Set once, since the rows never change: three options make 27 * 3 + 2 * 5 = 91 pixels.
    resize(listWidth, rowHeight * int(rows.size()) + 2 * inset);
}

void SuggestionList::setCurrent(int row)
{
    // A row past either end is ignored, neither wrapped nor clamped, so a caller that steps too
    // far leaves the highlight where it was.
    if (row == currentRow || row < 0 || row >= rows.size())
        return;
    currentRow = row;
    update();
}

QRect SuggestionList::rowRect(int row) const
{
    return QRect(inset, inset + rowHeight * row, width() - 2 * inset, rowHeight);
}

// Gives -1 for a point in the inset around the rows, which the callers take as no row.
int SuggestionList::rowAt(QPoint position) const
{
    for (int row = 0; row < rows.size(); ++row) {
        if (rowRect(row).contains(position))
            return row;
    }
    return -1;
}

void SuggestionList::paintEvent(QPaintEvent*)
{
    const Appearance appearance = appearanceShownBy(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outline;
    // Half a pixel inwards puts the middle of the one-pixel outline on pixel centres, so that it
    // is drawn sharp and stays inside the widget.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(outline, AdaptivePalette::cardColor().resolved(appearance));
    painter.setPen(QPen(AdaptivePalette::hairlineColor().resolved(appearance), 1));
    painter.drawPath(outline);

    const QFont labelFont = ViewFonts::systemFont(13, QFont::Medium);
    const QFont hintFont = ViewFonts::systemFont(11);
    const QFontMetricsF labelMetrics(labelFont);
    const QFontMetricsF hintMetrics(hintFont);
    const QColor selectedText = AdaptivePalette::paperColor().resolved(appearance);
    for (int row = 0; row < rows.size(); ++row) {
        const QRectF band = rowRect(row);
        const bool isCurrent = row == currentRow;
        if (isCurrent) {
            QPainterPath highlight;
            highlight.addRoundedRect(band, 4, 4);
            painter.fillPath(highlight, AdaptivePalette::accentColor().resolved(appearance));
        }
        const QString label = u"  "_s + rows[row].label;
        painter.setFont(labelFont);
        painter.setPen(isCurrent ? selectedText : AdaptivePalette::inkColor().resolved(appearance));
        const qreal labelWidth = labelMetrics.horizontalAdvance(label);
        painter.drawText(band, Qt::AlignLeft | Qt::AlignVCenter, label);
        // The hint starts after the label and a gap of three spaces measured in the label's font,
        // and ends 4 pixels short of the row's right edge. What does not fit there is elided.
        const QRectF hintBand = band.adjusted(labelWidth + labelMetrics.horizontalAdvance(u"   "_s), 0, -4, 0);
        painter.setFont(hintFont);
        painter.setPen(isCurrent ? AdaptivePalette::paperColor().resolved(appearance, 0.8)
                                 : AdaptivePalette::secondaryInkColor().resolved(appearance));
        painter.drawText(hintBand, Qt::AlignLeft | Qt::AlignVCenter,
                         hintMetrics.elidedText(rows[row].hint, Qt::ElideRight, hintBand.width()));
    }
}

void SuggestionList::mousePressEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    if (row >= 0)
        emit picked(row);
    // Accepted beside the rows as well, so that the press does not travel on to the parent widget.
    event->accept();
}

bool SuggestionList::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos());
        // The tooltip shows in full the hint that paintEvent may have elided. Given the row's
        // rectangle, Qt hides it once the pointer leaves that row.
        if (row >= 0)
            QToolTip::showText(help->globalPos(), rows[row].hint, this, rowRect(row));
        else
            QToolTip::hideText();
        return true;
    }
    return QFrame::event(event);
}

}
