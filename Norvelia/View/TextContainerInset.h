#pragma once

#include <QtGlobal>

namespace Norvelia {

// The blank space between the edges of the script view and its text: wide margins that centre a column of
// text on a wide view and shrink on a narrow one, narrower in the code view and in a page of the dual-page
// layout. In logical pixels.
struct TextContainerInset {
    qreal horizontal = 0;
    qreal vertical = 0;

    friend bool operator==(const TextContainerInset&, const TextContainerInset&) = default;
};

// The room between the inset and the first character of a line.
inline constexpr qreal lineFragmentPadding = 2;

// The inset for a view `width` wide.
TextContainerInset textContainerInsetForWidth(qreal width, bool isSourceMode, bool isDualPagePane);

}
