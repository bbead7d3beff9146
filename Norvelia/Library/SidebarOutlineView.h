#pragma once

#include "Norvelia/Library/SidebarLook.h"

#include <QTreeView>

#include <functional>
#include <memory>

class QMenu;

namespace Norvelia {

// The library sidebar's outline: a tree view that reports Return and Enter without modifiers as onReturn,
// asks onRemoveRoot first about Ctrl+Backspace, and asks contextMenu for the menu of the row under the
// pointer. It draws the selected row as a pale rounded fill with a short accent bar, the text keeping its
// colours.
class SidebarOutlineView : public QTreeView {
    Q_OBJECT

public:
    explicit SidebarOutlineView(QWidget* parent = nullptr);

    // Answers whether it removed a root (the key is then taken).
    std::function<bool()> onRemoveRoot;
    // The menu for the row of the index (invalid: no row); none leaves the view's own behaviour.
    std::function<std::unique_ptr<QMenu>(const QModelIndex& index)> contextMenu;

    void setLook(const SidebarLook& look);

signals:
    // Return or Enter without modifiers; the key is taken either way.
    void onReturn();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    SidebarLook look = SidebarLook::of(Appearance::dark);
};

}
