#pragma once

#include "Norvelia/View/LineFlash.h"

#include <QtGlobal>

class QPainter;
class QPaintEvent;

namespace Norvelia {

class ScriptTextView;

// What a script view draws over its text beyond the caret: scene numbers in its margin (in script mode, when
// the margin has room for them), a placeholder while the text is empty, and a flash over a jump target.
class ScriptViewDrawing {
public:
    // The flash fades on `clock`.
    ScriptViewDrawing(ScriptTextView& view, Clock& clock);

    // Briefly highlights the line that holds `position`.
    void flashLine(qsizetype position);
    const LineFlash& lineFlash() const { return flash; }

    void paint(QPainter& painter, const QPaintEvent& event);

private:
    ScriptTextView& view;
    LineFlash flash;
};

}
