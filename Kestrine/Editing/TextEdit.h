#pragma once

#include "Kestrine/Foundation/TextRange.h"

#include <QString>

namespace Kestrine {

// The result of an editing transform: replace `range` (UTF-16 units of the text given to the transform)
// with `replacement`, then select `selection` (UTF-16 units of the new text). The caller applies it as one
// undoable change.
struct TextEdit {
    TextRange range;
    QString replacement;
    TextRange selection;

    friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

}
