#pragma once

#include <pango/pango.h>

namespace Kestrine {

// Full justification of one laid-out line: the missing width is spread over the line's inner spaces, or,
// where it has none (Chinese text), evenly between its characters. Done on the line's shaped glyphs, so
// the text is never shaped again.
namespace LineJustification {

// Widens `line` of a layout over `text` (the layout's UTF-8 text) by `extraWidth` Pango units. Answers
// false and leaves the line unchanged when it has no gap to widen (a single character).
bool justify(PangoLayoutLine* line, const char* text, int extraWidth);

}

}
