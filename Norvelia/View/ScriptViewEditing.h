#pragma once

#include "Kestrine/Editing/TextEdit.h"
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
// back into the text on the page that asked for them. QTextDocument's own history is off. A replacement of
// megabytes, such as another program's version of the file or the undo of one, is made by loading the whole
// text again a head at a time, as at opening, and recorded as the edit it stands for.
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

private:
    // A replacement of `range` by `insertedLength` characters is too long to make in place, or reaches into
    // text still waiting to be appended: it is made by a load.
    bool isLoadDue(Kestrine::TextRange range, qsizetype insertedLength) const;
    // Loads `lines` into the document as opening does, the head through the selection at once, and selects
    // `selection` on `target`, its caret's line where it stood on screen.
    void loadWholeText(ScriptTextView& target, const QString& lines, Kestrine::TextRange selection);
    void applyIfAny(const std::optional<Kestrine::TextEdit>& edit);

    ScriptTextView& view;
};

}
