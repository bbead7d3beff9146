#pragma once

#include "Kestrine/Editing/TextEdit.h"
#include "Kestrine/Editing/TextReplacements.h"
#include "Kestrine/Foundation/TextRange.h"
#include "Kestrine/Screenplay/LineRole.h"

#include <QString>
#include <QUndoStack>

#include <optional>

namespace Norvelia {

class ScriptTextView;

// The character edits of a script view: edits and the commands on the selected lines go in as single steps
// of the undo history. Every character edit of the document, from either page, goes into the history as a
// text replacement (the first page records them all), typing coalesced into runs; undo and redo put the steps
// back into the text on the page that asked for them. QTextDocument's own history is off. Another program's
// version of the file goes in where it differs, the replacements made in place as one step. Replacements of
// megabytes, or undoing them, are made by loading the whole text again a head at a time, as at opening, and
// recorded as the edit they stand for.
class ScriptViewEditing {
public:
    explicit ScriptViewEditing(ScriptTextView& view);

    // See ScriptTextView::applyTextEdit.
    void apply(const Kestrine::TextEdit& edit);
    // See ScriptTextView::replaceWholeTextAsEdit.
    bool replaceWholeText(const QString& text);
    void toggleNote();
    void toggleBold();
    void applyLineRole(Kestrine::LineRole role);

    // `removed` at `position` became `inserted` in the document.
    void record(qsizetype position, const QString& removed, const QString& inserted);
    // Runs undo or redo of the history: the hook first (voice writing commits its live text there), then
    // live dictated text still left is dropped, since the history's positions do not count it.
    void runStep(void (QUndoStack::*step)());
    // Puts a step of the history into the text (see ScriptTextView::replaceRecordedText).
    void replaceRecorded(Kestrine::TextRange range, const QString& text, Kestrine::TextRange selection);
    // Puts a step of replacements made together into the text (see ScriptTextView::replaceRecordedTexts).
    void replaceRecorded(const Kestrine::TextReplacements& replacements);

private:
    // The replacements are too long or too many to make in place, or reach into text still waiting to be
    // appended: they are made by a load.
    bool isLoadDue(const Kestrine::TextReplacements& replacements) const;
    // Makes `replacements` in the document's text, recording nothing, and selects `selection` on `target`.
    void replaceInPlace(ScriptTextView& target, const Kestrine::TextReplacements& replacements,
                        Kestrine::TextRange selection);
    // Reports the replacements to the view's listeners as one edit, from the first change to the end of the
    // last.
    void reportAsOneEdit(const Kestrine::TextReplacements& replacements);
    // Loads `lines` into the document as opening does and selects `selection` on `target`, its caret's line
    // where it stood on screen. The caret's line goes in at once when a load reaches it at once; else the
    // text is shown from `firstChange` and the selection waits for its text.
    void loadWholeText(ScriptTextView& target, const QString& lines, Kestrine::TextRange selection,
                       qsizetype firstChange);
    void applyIfAny(const std::optional<Kestrine::TextEdit>& edit);

    ScriptTextView& view;
};

}
