// The completion list of the script view: when it opens, where it goes and what accepting it does.

#include "Norvelia/View/ScriptTextView.h"

#include "Norvelia/View/SuggestionList.h"

#include <QTextBlock>

#include <algorithm>

using namespace Kestrine;

namespace Norvelia {

// Accepting a suggestion can get here from the list's own callback, so the list is hidden at once
// and left to the event loop to delete.
void ScriptTextView::dismissCandidates()
{
    if (suggestionBox) {
        suggestionBox->hide();
        suggestionBox->deleteLater();
        suggestionBox = nullptr;
    }
    shownSuggestions.reset();
}

void ScriptTextView::updateCandidates()
{
    // The old list goes before any check, so each early return below leaves no list open.
    dismissCandidates();
    if (sourceMode || noteMode || isComposing() || window()->focusWidget() != this)
        return;
    std::optional<WritingSuggestions> suggestions = caretSuggestions();
    if (!suggestions)
        return;
    const QRect caret = cursorRect();
    const QRect visible = viewport()->rect();
    if (visible.isEmpty() || !(visible.intersects(caret) || visible.contains(caret.topLeft())))
        return;
    // The callback holds a guarded pointer, which reads as null once the view is destroyed.
    QPointer<ScriptTextView> view(this);
    auto* list = new SuggestionList(suggestions->options, [view](int index) {
        if (view)
            view->acceptCandidate(index);
    }, viewport());
    const int width = list->width();
    const int height = list->height();
    // In a viewport 400 wide, a list 150 wide with the caret at 300 goes to 400 - 150 - 3 = 247; a
    // list too wide to fit starts at the left edge.
    const int x = std::max(visible.left(), std::min(caret.left(), visible.left() + visible.width() - width - 3));
    int y = caret.top() + caret.height() + 3;
    // Without room below, the list goes above: in a viewport 300 high, a caret at 280 and a list
    // 100 high give 280 - 100 - 3 = 177.
    if (visible.top() + visible.height() < y + height)
        y = std::max(visible.top(), caret.top() - height - 3);
    list->move(x, y);
    list->show();
    shownSuggestions = std::move(suggestions);
    suggestionBox = list;
}

std::optional<WritingSuggestions> ScriptTextView::caretSuggestions() const
{
    const TextRange selection = selectionRange();
    if (selection.length != 0)
        return std::nullopt;
    // The view's lines are its blocks: the block's text is the line without its line break.
    const QTextBlock block = textDocument->findBlock(int(selection.location));
    const QString line = block.text();
    return computeLineSuggestions(QStringView(line).first(selection.location - block.position()), block.position(),
                                  characterNames);
}

void ScriptTextView::acceptCandidate(int index)
{
    if (!isComposing() && shownSuggestions) {
        const std::optional<WritingSuggestions> current = caretSuggestions();
        // An index means something just for the suggestions it was picked from, so they are
        // computed again and must still cover the same range; otherwise the list closes and the
        // text stays as it is.
        if (current && current->range == shownSuggestions->range) {
            if (const std::optional<TextEdit> edit = candidateEdit(index, *shownSuggestions)) {
                applyTextEdit(*edit);
                return;
            }
        }
    }
    dismissCandidates();
}

}
