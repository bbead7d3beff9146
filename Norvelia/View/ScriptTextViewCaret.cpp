// The caret of the script view, painted in the accent colour over the text.

#include "Norvelia/View/ScriptTextView.h"

#include "Norvelia/Kit/AdaptivePalette.h"

#include <QFocusEvent>
#include <QPainter>

namespace Norvelia {

namespace {

constexpr int insertionPointWidth = 2;

}

QRect ScriptTextView::insertionPointRect() const
{
    const bool hasCaret = !isReadOnly() || (textInteractionFlags() & Qt::TextSelectableByKeyboard);
    // While the text is loaded, the caret's place would lay out a text about to be laid out again.
    if (!hasCaret || !hasFocus() || !caretBlink.isShown() || isInsertionPointHiddenByInputMethod || isLoadingText)
        return {};
    // Centred on the point between two characters, where Qt's one-pixel caret would stand.
    QRect line = cursorRect();
    if (layOutThroughCaret())
        line = cursorRect();
    return QRect(line.left() - insertionPointWidth / 2, line.top(), insertionPointWidth, line.height());
}

QColor ScriptTextView::insertionPointColor() const
{
    return AdaptivePalette::accentColor().resolved(scriptStyleSheet().appearance());
}

void ScriptTextView::restartInsertionPoint()
{
    if (hasFocus() && isActiveWindow())
        caretBlink.restart();
    refreshInsertionPoint();
}

void ScriptTextView::refreshInsertionPoint()
{
    const QRect shown = insertionPointRect();
    if (shown == shownInsertionPoint)
        return;
    viewport()->update(shownInsertionPoint);
    viewport()->update(shown);
    shownInsertionPoint = shown;
}

void ScriptTextView::paintInsertionPoint(QPainter& painter, const QRegion& dirty)
{
    // The caret can move without a signal (a restyle changes the width of the text before it): the place
    // it was painted at last is cleared too.
    const QRect shown = insertionPointRect();
    if (shown != shownInsertionPoint) {
        if (!dirty.contains(shownInsertionPoint))
            viewport()->update(shownInsertionPoint);
        if (!dirty.contains(shown))
            viewport()->update(shown);
        shownInsertionPoint = shown;
    }
    if (!shown.isEmpty())
        painter.fillRect(shown, insertionPointColor());
}

void ScriptTextView::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    restartInsertionPoint();
}

void ScriptTextView::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    if (isActiveWindow())
        restartInsertionPoint();
    else
        caretBlink.stop();
}

void ScriptTextView::scrollContentsBy(int dx, int dy)
{
    QTextEdit::scrollContentsBy(dx, dy);
    shownInsertionPoint.translate(dx, dy);
    refreshInsertionPoint();
}

}
