/*
 * Draws a sidebar row in two stages: the item's kind first decides symbol, fonts and colours, then
 * paint lays out the cell and draws the texts elided to the width left. Row heights come from
 * SidebarModel, so the model decides the space that paint has to fill.
 */
#include "Norvelia/Library/SidebarCellDelegate.h"

#include "Norvelia/Kit/ViewFonts.h"
#include "Norvelia/Library/SidebarModel.h"
#include "Norvelia/Library/SidebarSymbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <optional>

namespace Norvelia {

namespace {

struct CellLooks {
    std::optional<SidebarSymbol> symbol;
    QColor symbolColor;
    QFont nameFont;
    QColor nameColor;
    bool showsDetail = false;
};

CellLooks cellLooks(const SidebarItem& item, const SidebarLook& look)
{
    switch (item.kind()) {
    case SidebarItem::Kind::root:
        // A root without a path is one whose folder is not open, and it shows the warning symbol.
        return {item.path() ? SidebarSymbol::filledFolder : SidebarSymbol::warning, look.accent,
            ViewFonts::systemFont(12.5, QFont::DemiBold), look.ink, false};
    case SidebarItem::Kind::directory:
        return {SidebarSymbol::folder, look.secondaryInk, ViewFonts::systemFont(12.5), look.ink, false};
    case SidebarItem::Kind::file:
        // True only when a detail exists, which lets paint dereference it unchecked.
        return {SidebarSymbol::document, look.secondaryInk, ViewFonts::systemFont(12.5), look.ink, item.detail().has_value()};
    case SidebarItem::Kind::message:
        break;
    }
    // Messages have no symbol, so their text starts at the cell's left edge.
    return {std::nullopt, look.secondaryInk, ViewFonts::systemFont(11.5), look.secondaryInk, false};
}

void drawElided(QPainter& painter, const QString& text, const QFont& font, const QColor& color, const QRectF& rect)
{
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(text, Qt::ElideRight, rect.width()));
}

}

SidebarCellDelegate::SidebarCellDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void SidebarCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const SidebarItem* item = SidebarModel::itemOf(index);
    // An index without an item paints nothing, though sizeHint still gives it the default height.
    if (!item)
        return;
    const CellLooks looks = cellLooks(*item, look);
    const QRectF cell = QRectF(option.rect).adjusted(2, 0, -4, 0);
    qreal textLeft = cell.left();
    painter->save();
    if (looks.symbol) {
        // In a row starting at x = 0 the cell starts at 2, the symbol covers 2 to 17 and the text
        // begins at 23.
        paintSidebarSymbol(*painter, *looks.symbol, QRectF(cell.left(), cell.center().y() - 8, 15, 16), looks.symbolColor);
        textLeft += 15 + 6;
    }
    // In a very narrow column the width stops at zero instead of turning negative.
    const QRectF textArea(textLeft, cell.top(), std::max<qreal>(0, cell.right() - textLeft), cell.height());
    const qreal nameHeight = QFontMetricsF(looks.nameFont).height();
    if (looks.showsDetail) {
        const QFont detailFont = ViewFonts::systemFont(10.5);
        const qreal detailHeight = QFontMetricsF(detailFont).height();
        // Centres both lines as one block with a gap of 1. With heights 15 and 13 around a centre
        // of 20, the block is 29 high: the name starts at 5.5 and the detail at 21.5.
        const qreal top = textArea.center().y() - (nameHeight + 1 + detailHeight) / 2;
        drawElided(*painter, item->title(), looks.nameFont, looks.nameColor,
            QRectF(textArea.left(), top, textArea.width(), nameHeight));
        drawElided(*painter, *item->detail(), detailFont, look.secondaryInk,
            QRectF(textArea.left(), top + nameHeight + 1, textArea.width(), detailHeight));
    } else {
        drawElided(*painter, item->title(), looks.nameFont, looks.nameColor, textArea);
    }
    // The view uses the same painter for other rows, so font and pen must not carry over.
    painter->restore();
}

QSize SidebarCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const SidebarItem* item = SidebarModel::itemOf(index);
    return QSize(0, item ? SidebarModel::rowHeightOf(*item) : SidebarModel::rowHeight);
}

}
