#pragma once

#include "Norvelia/Editor/NavigatorEntry.h"

#include <QRectF>
#include <QStringList>
#include <QStyledItemDelegate>

#include <optional>

class QAbstractItemView;

namespace Norvelia {

// Where the parts of one navigator row go: the number on the left, the title (two lines at most) beside
// it, and on the right the position text and the next button. Parts a kind does not show take no room.
struct NavigationCellLayout {
    std::optional<QRectF> number;
    QRectF title;
    QStringList titleLines;
    std::optional<QRectF> position;
    std::optional<QRectF> nextButton;
    qreal baseline = 0;
    qreal height = 0;

    static NavigationCellLayout make(const NavigatorEntry& entry, const QRectF& rowRect);
};

// Paints the navigator's rows: a rounded tint with an accent bar for the selected row, then number, title,
// position and next button in the fonts and colours of the row's kind. Rows are as high as their title.
class NavigationDelegate : public QStyledItemDelegate {
public:
    explicit NavigationDelegate(QAbstractItemView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The next button's rectangle in a row, none when the row has none.
    std::optional<QRectF> nextButtonRect(const QModelIndex& index) const;

private:
    const NavigatorEntry* entryOf(const QModelIndex& index) const;

    QAbstractItemView* const view;
};

}
