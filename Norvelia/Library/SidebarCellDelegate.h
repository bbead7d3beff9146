#pragma once

#include "Norvelia/Library/SidebarLook.h"

#include <QStyledItemDelegate>

namespace Norvelia {

class SidebarItem;

// Paints one row of the library sidebar: the symbol of the node's kind, its name and, for a search hit,
// the location line under it, each cut at its end when too long. Selection is the outline's to draw, so
// the text keeps its colours on a selected row.
class SidebarCellDelegate : public QStyledItemDelegate {
public:
    explicit SidebarCellDelegate(QObject* parent = nullptr);

    void setLook(const SidebarLook& look) { this->look = look; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    SidebarLook look = SidebarLook::of(Appearance::dark);
};

}
