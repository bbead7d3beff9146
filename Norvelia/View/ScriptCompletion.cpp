/*
 * Opens, places and steers one list of suggestions at the caret. update drops the open list and
 * computes the offer afresh, routeKey gives the list first use of the keys, and accept applies an
 * edit only if a newly computed offer still covers the same range. box and shown are set together
 * at the end of update and cleared together by dismiss, so an open list has the suggestions it was
 * built from.
 */
#include "Norvelia/View/ScriptCompletion.h"

#include "Norvelia/View/ScriptTextView.h"
#include "Norvelia/View/SuggestionList.h"

#include <QTextBlock>

#include <algorithm>

using namespace Kestrine;

namespace Norvelia {

ScriptCompletion::ScriptCompletion(ScriptTextView& view)
    : view(view)
{
}

void ScriptCompletion::dismiss()
{
    if (box) {
        box->hide();
        // accept can run inside the list's own picked signal and end up here, so deleting the list
        // at once would destroy the sender while it is still emitting.
        box->deleteLater();
        box = nullptr;
    }
    shown.reset();
}

void ScriptCompletion::update()
{
    dismiss();
    if (view.isSourceMode() || view.isNoteMode() || view.isComposing() || view.window()->focusWidget() != &view)
        return;
    std::optional<WritingSuggestions> suggestions = caretSuggestions();
    if (!suggestions)
        return;
    const QRect caret = view.cursorRect();
    const QRect visible = view.viewport()->rect();
    // A rectangle without width can fail to intersect at the left edge, so the caret's corner is
    // tested too.
    if (visible.isEmpty() || !(visible.intersects(caret) || visible.contains(caret.topLeft())))
        return;
    auto* list = new SuggestionList(suggestions->options, view.viewport());
    QObject::connect(list, &SuggestionList::picked, &view, [this](int index) { accept(index); });
    const int width = list->width();
    const int height = list->height();
    // In a viewport 400 wide, a list of 150 for a caret at 300 is pulled left to 247. A list wider
    // than the viewport starts at its left edge.
    const int x = std::max(visible.left(), std::min(caret.left(), visible.left() + visible.width() - width - 3));
    int y = caret.top() + caret.height() + 3;
    if (visible.top() + visible.height() < y + height)
        y = std::max(visible.top(), caret.top() - height - 3);
    list->move(x, y);
    list->show();
    shown = std::move(suggestions);
    box = list;
}

std::optional<WritingSuggestions> ScriptCompletion::caretSuggestions() const
{
    const TextRange selection = view.selectionRange();
    if (selection.length != 0)
        return std::nullopt;
    // The view's lines are its blocks: the block's text is the line without its line break.
    const QTextBlock block = view.scriptDocument()->findBlock(int(selection.location));
    const QString line = block.text();
    // Only the text before the caret is passed on; what follows it on the line has no say in the
    // offer.
    return computeLineSuggestions(QStringView(line).first(selection.location - block.position()), block.position(),
                                  view.knownCharacters());
}

void ScriptCompletion::accept(int index)
{
    if (!view.isComposing() && shown) {
        const std::optional<WritingSuggestions> current = caretSuggestions();
        // If the caret or text has moved on, the old range would replace the wrong characters. The
        // edit is taken from shown, because the index counts into the options on display.
        if (current && current->range == shown->range) {
            if (const std::optional<TextEdit> edit = candidateEdit(index, *shown)) {
                view.applyTextEdit(*edit);
                return;
            }
        }
    }
    dismiss();
}

bool ScriptCompletion::routeKey(ScriptKeyInput::Command command)
{
    using Command = ScriptKeyInput::Command;
    if (!box)
        return false;
    const int count = int(box->items().size());
    switch (command) {
    case Command::moveDown:
        box->setCurrent((box->current() + 1 + count) % count);
        return true;
    case Command::moveUp:
        // count is added because the remainder of a negative number is negative: from 0 of 5
        // entries, 4 % 5 selects the last.
        box->setCurrent((box->current() - 1 + count) % count);
        return true;
    case Command::newline:
    case Command::tab:
        accept(box->current());
        return true;
    case Command::cancel:
        dismiss();
        return true;
    default:
        // Other commands close the list but are reported as unused, so the caller can still carry
        // them out.
        dismiss();
        return false;
    }
}

}
