#pragma once

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextBlockFormat>

class QPainter;
class QTextLayout;

namespace Norvelia {

// The lines of one block as the script view's layout sets them: added one below the other, each read back
// from the one above, so that lines added in pieces stand where lines added at once would; the estimate of a
// long block's height; and the drawing of a block with its selections and caret.
namespace BlockLines {

// Where a block's lines go: their left edge and width, and the format that indents the first and spaces them.
struct LineFrame {
    QTextBlockFormat format;
    qreal left = 0;
    qreal width = 0;
};

// The top of the line after the layout's last one, from the top of its first.
qreal nextLineTop(const QTextLayout& layout, const QTextBlockFormat& format);
// The characters the layout's lines hold.
int laidOutCharacters(const QTextLayout& layout);
// Adds a line below the others; false when the text has none left.
bool addLine(QTextLayout& layout, const LineFrame& frame);
// The last line whose top is at or above `y`; the first when none is.
int lineAtY(const QTextLayout& layout, qreal y);
// The height of a block too long to lay out at once, from its length: lines as wide and as tall as a line of
// its first `sampleCharacters` characters in its font, fallback fonts and format, in `textWidth`.
qreal estimatedHeight(const QTextBlock& block, qreal textWidth, int sampleCharacters);
// Draws the laid-out block with the context's selections, and the caret `caretWidth` wide when it is in it.
void draw(QPainter& painter, const QAbstractTextDocumentLayout::PaintContext& context, const QTextBlock& block,
          int caretWidth);

}

}
