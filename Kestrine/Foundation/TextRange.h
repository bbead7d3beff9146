#pragma once

#include <QtGlobal>

namespace Kestrine {

// A range of UTF-16 code units in a text: the unit of every position the script model hands out.
struct TextRange {
    qsizetype location = 0;
    qsizetype length = 0;

    constexpr qsizetype end() const { return location + length; }
    constexpr bool contains(qsizetype position) const { return position >= location && position < end(); }
    friend constexpr bool operator==(const TextRange&, const TextRange&) = default;
};

}
