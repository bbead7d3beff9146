#pragma once

#include <QTextBlockFormat>

namespace Norvelia {

// How one line of the script view is set as a paragraph, in logical pixels: the measures the styling is
// written in, turned into a Qt block format by blockFormat.
struct ParagraphStyle {
    enum class Alignment { natural, left, centre, right };

    Alignment alignment = Alignment::natural;
    // Space added below every line of the paragraph, its last line too.
    qreal lineSpacing = 0;
    qreal spacingBefore = 0;
    qreal spacingAfter = 0;
    // Left edge of the first line and of the lines after it.
    qreal firstLineHeadIndent = 0;
    qreal headIndent = 0;
    // Distance of the right edge from the right margin.
    qreal tailIndent = 0;

    // The block format of a paragraph that follows one whose spacing after is `spacingAfterPrevious`. Qt
    // collapses the bottom margin of a block with the top margin of the next one, so both spacings go into
    // the top margin: the gap between two paragraphs is their sum.
    QTextBlockFormat blockFormat(qreal spacingAfterPrevious) const;

    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

}
