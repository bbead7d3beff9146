#pragma once

#include "Kestrine/Foundation/TextRange.h"
#include "Kestrine/Screenplay/LineRole.h"

#include <QString>

namespace Kestrine {

// One classified line of a manuscript. `range` covers the line with its terminator, `bodyRange` the same
// line without it; `content` is the line's text without its marker, normalised for its role.
struct ScriptLine {
    LineRole role = LineRole::blank;
    QString content;
    TextRange range;
    TextRange bodyRange;

    friend bool operator==(const ScriptLine&, const ScriptLine&) = default;
};

// The two ranges of one line: with (`full`) and without (`body`) its line terminator.
struct LineBounds {
    TextRange full;
    TextRange body;

    friend constexpr bool operator==(const LineBounds&, const LineBounds&) = default;
};

}
