#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Kestrine/Screenplay/ScriptIndex.h"

#include <optional>

namespace Norvelia {

class ScriptTextView;

// Bringing a place of the script into view: where a line went after the text changed, and putting the caret
// there.
namespace TextRevealing {

// How far below the top of the view a script opened at its start shows the first line of its body.
inline constexpr int nearTopOffset = 20;

// The line of the index with the role and content of `line` nearest to `location`; none when no line has them.
std::optional<Kestrine::TextRange> nearestEqualLine(
    const Kestrine::ScriptLine& line, const Kestrine::ScriptIndex& index, qsizetype location);
void placeCaret(ScriptTextView& view, qsizetype position);

}

}
