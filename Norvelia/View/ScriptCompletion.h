#pragma once

#include "Norvelia/View/ScriptKeyInput.h"
#include "Norvelia/View/WritingSuggestions.h"

#include <optional>

namespace Norvelia {

class ScriptTextView;
class SuggestionList;

// The completion list of a script view: when it opens (character names after "@", snippets, read from the
// caret's line alone), where it goes (below the caret, above it when there is no room), which keys it takes
// while open, and what accepting an offer does (one edit, as long as the caret still stands at the offer).
class ScriptCompletion {
public:
    explicit ScriptCompletion(ScriptTextView& view);

    const std::optional<WritingSuggestions>& suggestions() const { return shown; }
    SuggestionList* list() const { return box; }
    void update();
    void dismiss();
    void accept(int index);
    // Handles the open list's keys; true when the key was used up.
    bool routeKey(ScriptKeyInput::Command command);

private:
    // The completion offer at the caret, read from the caret's line alone.
    std::optional<WritingSuggestions> caretSuggestions() const;

    ScriptTextView& view;
    std::optional<WritingSuggestions> shown;
    SuggestionList* box = nullptr;
};

}
