#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Kestrine/Screenplay/ScriptIndex.h"

#include <optional>

namespace Norvelia {

class ScriptTextView;

// Bringing a place of the script into view: where the body starts after front matter, where a line went
// after the text changed, and putting the caret there with the line at a height of the view.
namespace TextRevealing {

// The first line of the body, when the script opens with front matter and has a body.
std::optional<Kestrine::TextRange> bodyAfterFrontMatter(const Kestrine::ScriptIndex& index);
// The line of the index with the role and content of `line` nearest to `location`; none when no line has them.
std::optional<Kestrine::TextRange> nearestEqualLine(
    const Kestrine::ScriptLine& line, const Kestrine::ScriptIndex& index, qsizetype location);
void placeCaret(ScriptTextView& view, qsizetype position);
// Scrolls so that the range's first line stands this many pixels below the top of the view.
void scrollRangeTo(ScriptTextView& view, Kestrine::TextRange range, int offsetFromTop);
// Scrolls the range's first line to just below the top of the view.
void scrollRangeNearTop(ScriptTextView& view, Kestrine::TextRange range);

}

}
