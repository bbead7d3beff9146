/*
 * Both widgets take their colour from the current palette at each paint and store none.
 */
#include "Norvelia/Editor/EditorWorkspaceViews.h"

#include "Norvelia/Kit/AdaptivePalette.h"

#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>

namespace Norvelia {

WritingWorkspaceView::WritingWorkspaceView(QWidget* parent)
    : QWidget(parent)
{
}

void WritingWorkspaceView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect().intersected(rect()), AdaptivePalette::paperColor().in(palette()));
}

void WritingWorkspaceView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The first resize event carries an invalid old size of width -1, so the first real width is
    // reported too.
    if (event->oldSize().width() != event->size().width())
        emit onWidthChange(event->size().width());
}

HairlineRuleView::HairlineRuleView(QWidget* parent)
    : QWidget(parent)
{
    setFixedWidth(1);
}

void HairlineRuleView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // At a device pixel ratio of 2 this is 0.5, so the line fills half of the widget's fixed width
    // of 1.
    const qreal pixel = 1.0 / devicePixelRatioF();
    painter.fillRect(QRectF(0, 0, pixel, height()), AdaptivePalette::subtleFillColor().in(palette()));
}

}
