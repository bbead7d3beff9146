/*
 * Adapts a tree view's keys, context menu and selected row to the sidebar. Keys and menu requests
 * go first to the handlers set from outside, and what these do not take falls through to
 * QTreeView.
 */
#include "Norvelia/Library/SidebarOutlineView.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace Norvelia {

SidebarOutlineView::SidebarOutlineView(QWidget* parent)
    : QTreeView(parent)
{
}

void SidebarOutlineView::setLook(const SidebarLook& newLook)
{
    look = newLook;
    viewport()->update();
}

void SidebarOutlineView::keyPressEvent(QKeyEvent* event)
{
    // Caps lock and the keypad flag do not count.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // The handler runs only after key and modifiers match; when it is unset or answers false, the
    // key goes on to the tree view.
    if (event->key() == Qt::Key_Backspace && modifiers == Qt::ControlModifier && onRemoveRoot && onRemoveRoot()) {
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        emit onReturn();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void SidebarOutlineView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(viewport()->mapFrom(this, event->pos()));
    if (contextMenu) {
        // exec() returns when the menu closes, so the menu lives just long enough here and is then
        // freed.
        if (const std::unique_ptr<QMenu> menu = contextMenu(index)) {
            menu->exec(event->globalPos());
            return;
        }
    }
    QTreeView::contextMenuEvent(event);
}

void SidebarOutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The fill is painted before the base class draws the row, so that the text lies on top of it.
    if (selectionModel() && selectionModel()->isSelected(index)) {
        const QRectF row = QRectF(option.rect).adjusted(1, 0.5, -1, -0.5);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(look.accentTint);
        painter->drawRoundedRect(row, 5, 5);
        painter->setBrush(look.accent);
        // The bar is centred on the row: in a row 28 high starting at 0 it runs from 8 to 20.
        painter->drawRoundedRect(QRectF(row.left() + 2, row.center().y() - 6, 2, 12), 1, 1);
        painter->restore();
    }
    QTreeView::drawRow(painter, option, index);
}

}
