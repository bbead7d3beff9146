/*
 * Turns a left click on a row's next button into nextButtonClicked and leaves other presses to
 * QListView. A press on a button stores its row and stops there; the release emits the signal if
 * it lands on the button of that same row. handlingMouse is set just around the calls into
 * QListView and put back when they return.
 */
#include "Norvelia/Editor/NavigationListView.h"

#include "Norvelia/Editor/NavigationDelegate.h"

#include <QMouseEvent>
#include <QScopedValueRollback>

namespace Norvelia {

NavigationListView::NavigationListView(QWidget* parent)
    : QListView(parent)
    , delegate(new NavigationDelegate(this))
{
    setItemDelegate(delegate);
}

int NavigationListView::nextButtonRowAt(const QPoint& position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return -1;
    const std::optional<QRectF> button = delegate->nextButtonRect(index);
    return button && button->contains(position) ? index.row() : -1;
}

void NavigationListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressedNextButtonRow = nextButtonRowAt(event->position().toPoint());
        if (pressedNextButtonRow >= 0) {
            event->accept();
            return;
        }
    }
    const QScopedValueRollback rollback(handlingMouse, true);
    QListView::mousePressEvent(event);
}

void NavigationListView::mouseReleaseEvent(QMouseEvent* event)
{
    if (pressedNextButtonRow >= 0) {
        // The stored row is cleared before the signal goes out, so a slot that leads to more mouse
        // handling finds no press pending.
        const int pressedRow = std::exchange(pressedNextButtonRow, -1);
        if (event->button() == Qt::LeftButton && nextButtonRowAt(event->position().toPoint()) == pressedRow)
            emit nextButtonClicked(pressedRow);
        event->accept();
        return;
    }
    const QScopedValueRollback rollback(handlingMouse, true);
    QListView::mouseReleaseEvent(event);
}

void NavigationListView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A quick second click is one more click: on a row or its next button it steps once more.
    mousePressEvent(event);
}

}
