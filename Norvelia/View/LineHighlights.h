#pragma once

#include "Kestrine/Foundation/TextRange.h"

#include <optional>

namespace Norvelia {

class ScriptTextView;

// What a script view paints over its text as its extra selections, never written into the document, so that
// moving the caret changes nothing there: the caret's line (a line of the index in script mode, a line of
// the text in note mode), focus dimming of everything but the caret's paragraph, and the pale look of live
// dictated text, which shows on both pages. Each page keeps its own.
class LineHighlights {
public:
    explicit LineHighlights(ScriptTextView& view);

    // Script mode: the number of the line shown as the caret's line.
    std::optional<qsizetype> activeLine() const { return scriptLine; }
    // Note mode: the range of the line shown as the caret's line.
    std::optional<Kestrine::TextRange> activeNoteLine() const { return noteLine; }
    bool isDimmingEnabled() const { return isDimming; }
    void setDimmingEnabled(bool isEnabled);

    // Takes the caret's line as it stands in the index or text just shown, without painting it yet.
    void takeCaretLine();
    // Forgets the caret's line until it is refreshed.
    void forgetCaretLine();
    // Forgets the lines, as for a text just loaded, and takes every look away.
    void clear();

    // Shows the caret's line as the active one, after the caret moved.
    void refreshActiveLine();
    // In focus mode dims everything but the caret's paragraph (with the cue of a dialogue line); out of it
    // takes the dimming away.
    void applyDimming();
    // Puts the looks on the view.
    void refresh();

private:
    ScriptTextView& view;
    std::optional<qsizetype> scriptLine;
    std::optional<Kestrine::TextRange> noteLine;
    std::optional<Kestrine::TextRange> dimmingFocus;
    bool isDimming = false;
};

}
