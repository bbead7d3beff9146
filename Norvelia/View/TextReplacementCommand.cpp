/*
 * Records changes of the text so that the view can take them back and make them again. The view is
 * held weakly, so a step that outlives it does nothing. A step has one of two forms, a single
 * replacement or a list in `together`, and undo and redo look at the list first. Only typing steps
 * grow after they are made, through mergeWith.
 */
#include "Norvelia/View/TextReplacementCommand.h"

#include "Norvelia/View/ScriptTextView.h"

using namespace Kestrine;

namespace Norvelia {

namespace {

constexpr int typingId = 1;

}

TextReplacementCommand::TextReplacementCommand(DocumentUndoStack& stack, ScriptTextView& view, qsizetype position,
                                               QString removed, QString inserted, bool isTyping, bool startsRun)
    : DocumentUndoCommand(stack)
    , view(&view)
    , position(position)
    , removed(std::move(removed))
    , inserted(std::move(inserted))
    , isTyping(isTyping)
    , startsRun(startsRun)
{
}

TextReplacementCommand::TextReplacementCommand(DocumentUndoStack& stack, ScriptTextView& view,
                                               TextReplacements replacements)
    : DocumentUndoCommand(stack)
    , view(&view)
{
    if (replacements.size() == 1) {
        position = replacements.front().position;
        removed = std::move(replacements.front().removed);
        inserted = std::move(replacements.front().inserted);
    } else {
        together = std::move(replacements);
    }
}

// Qt offers a command for merging only when both ids are equal and not -1, so steps that are not
// typing stay separate.
int TextReplacementCommand::id() const
{
    return isTyping ? typingId : -1;
}

bool TextReplacementCommand::mergeWith(const QUndoCommand* other)
{
    // The cast holds only while no other class of command on the same stack returns this id.
    const auto* next = static_cast<const TextReplacementCommand*>(other);
    if (!next->isTyping || next->startsRun)
        return false;
    const qsizetype end = position + inserted.size();
    // Typing on at the end of the step: "ab" at 10 takes in "c" at 12 and becomes "abc".
    if (next->removed.isEmpty() && next->position == end) {
        inserted += next->inserted;
        return true;
    }
    if (!next->inserted.isEmpty())
        return false;
    // Deleting backwards from the end of the step: first what it typed, then what stood before it.
    if (next->position + next->removed.size() == end && next->removed.size() <= inserted.size()) {
        // "abc" at 10 that loses its character at 12 becomes "ab". With both strings empty the
        // step would change nothing, and marking it obsolete lets the stack drop it.
        inserted.chop(next->removed.size());
        setObsolete(inserted.isEmpty() && removed.isEmpty());
        return true;
    }
    if (inserted.isEmpty() && next->position + next->removed.size() == position) {
        // Nothing typed is left, so the deletion reaches older text: a step at 10 takes in the
        // character removed at 9 and moves to 9. Prepending keeps `removed` in the order of the
        // document.
        removed.prepend(next->removed);
        position = next->position;
        return true;
    }
    return false;
}

// Once the step is done the text holds `inserted` at `position`, so undoing replaces a range of
// that length; redoing finds `removed` there.
void TextReplacementCommand::undoChange()
{
    if (view && !together.isEmpty())
        view->replaceRecordedTexts(undoneReplacements(together));
    else if (view)
        view->replaceRecordedText(TextRange{position, inserted.size()}, removed, TextRange{position, removed.size()});
}

void TextReplacementCommand::redoChange()
{
    if (view && !together.isEmpty())
        view->replaceRecordedTexts(together);
    else if (view)
        view->replaceRecordedText(TextRange{position, removed.size()}, inserted,
                                  TextRange{position + inserted.size(), 0});
}

}
