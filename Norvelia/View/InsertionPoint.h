#pragma once

#include "Norvelia/View/CaretBlink.h"

#include <QColor>
#include <QRect>

class QPainter;
class QRegion;

namespace Norvelia {

class ScriptTextView;

// The caret of a script view, painted by the view in the accent colour: Qt's own caret inverts the pixels
// under it, which shows no colour of the palette. It blinks at the desktop's rate while its view has the
// focus, so the second page shows its own caret when the author types there.
class InsertionPoint {
public:
    // Blinks on `clock`.
    InsertionPoint(ScriptTextView& view, Clock& clock);

    // The rectangle the caret is painted in (viewport coordinates); empty while it is not shown (the view
    // has no focus, the caret is in its off phase, or the input method hides it).
    QRect rect() const;
    QColor color() const;
    const CaretBlink& blink() const { return blinking; }

    // Shows the caret solid and blinking again after a move or an edit, while the view has the focus.
    void restart();
    void stop() { blinking.stop(); }
    // Repaints where the caret was and where it is now.
    void refresh();
    void paint(QPainter& painter, const QRegion& dirty);
    // The view's contents scrolled by (dx, dy).
    void scrolled(int dx, int dy);
    // As Qt's own caret: the input method hides it with a caret attribute of no length.
    void setHiddenByInputMethod(bool isHidden) { isHiddenByInputMethod = isHidden; }

private:
    ScriptTextView& view;
    CaretBlink blinking;
    // Where the caret was last asked to be painted.
    QRect shown;
    bool isHiddenByInputMethod = false;
};

}
