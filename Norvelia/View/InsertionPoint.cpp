#include "Norvelia/View/InsertionPoint.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QPainter>

namespace Norvelia {

namespace {

constexpr int insertionPointWidth = 2;

}

InsertionPoint::InsertionPoint(ScriptTextView& view, Clock& clock)
    : view(view)
    , blinking(clock)
{
    QObject::connect(&blinking, &CaretBlink::shownChanged, &view, [this] { refresh(); });
}

QRect InsertionPoint::rect() const
{
    const bool hasCaret = !view.isReadOnly() || (view.textInteractionFlags() & Qt::TextSelectableByKeyboard);
    // While the text is loaded, the caret's place would lay out a text about to be laid out again.
    if (!hasCaret || !view.hasFocus() || !blinking.isShown() || isHiddenByInputMethod || view.isLoadingText)
        return {};
    // Centred on the point between two characters, where Qt's one-pixel caret would stand.
    QRect line = view.cursorRect();
    if (view.layOutThroughCaret())
        line = view.cursorRect();
    return QRect(line.left() - insertionPointWidth / 2, line.top(), insertionPointWidth, line.height());
}

QColor InsertionPoint::color() const
{
    return AdaptivePalette::accentColor().resolved(view.scriptStyleSheet().appearance());
}

void InsertionPoint::restart()
{
    if (view.hasFocus() && view.isActiveWindow())
        blinking.restart();
    refresh();
}

void InsertionPoint::refresh()
{
    const QRect now = rect();
    if (now == shown)
        return;
    view.viewport()->update(shown);
    view.viewport()->update(now);
    shown = now;
}

void InsertionPoint::paint(QPainter& painter, const QRegion& dirty)
{
    // The caret can move without a signal (a restyle changes the width of the text before it): the place
    // it was painted at last is cleared too.
    const QRect now = rect();
    if (now != shown) {
        if (!dirty.contains(shown))
            view.viewport()->update(shown);
        if (!dirty.contains(now))
            view.viewport()->update(now);
        shown = now;
    }
    if (!now.isEmpty())
        painter.fillRect(now, color());
}

void InsertionPoint::scrolled(int dx, int dy)
{
    shown.translate(dx, dy);
    refresh();
}

}
