#include "Norvelia/View/BlockLines.h"

#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace Norvelia::BlockLines {

namespace {

// Wide enough to hold any line.
constexpr qreal unbounded = 1e9;

}

qreal nextLineTop(const QTextLayout& layout, const QTextBlockFormat& format)
{
    if (layout.lineCount() == 0)
        return 0;
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    // As Qt's own layout: the line's height in whole pixels, then the format's line height on it.
    return last.y() + format.lineHeight(std::ceil(last.ascent() + last.descent() + last.leading()), 1);
}

int laidOutCharacters(const QTextLayout& layout)
{
    if (layout.lineCount() == 0)
        return 0;
    const QTextLine last = layout.lineAt(layout.lineCount() - 1);
    return last.textStart() + last.textLength();
}

bool addLine(QTextLayout& layout, const LineFrame& frame)
{
    // Each line's top is read back from the one above, so lines added in pieces stand where lines added at
    // once would.
    const qreal top = nextLineTop(layout, frame.format);
    const qreal indent = layout.lineCount() == 0 ? frame.format.textIndent() : 0;
    QTextLine line = layout.createLine();
    if (!line.isValid())
        return false;
    line.setLeadingIncluded(true);
    line.setLineWidth(std::max<qreal>(frame.width - indent, 0));
    line.setPosition(QPointF(frame.left + indent, top));
    return true;
}

int lineAtY(const QTextLayout& layout, qreal y)
{
    int first = 0;
    int last = layout.lineCount() - 1;
    while (first < last) {
        const int middle = (first + last + 1) / 2;
        if (layout.lineAt(middle).y() <= y)
            first = middle;
        else
            last = middle - 1;
    }
    return first;
}

qreal estimatedHeight(const QTextBlock& block, qreal textWidth, int sampleCharacters)
{
    // Closer than the estimate of a block of common length, since what is shown below it moves by the error.
    const QTextDocument* document = block.document();
    QString text;
    const int end = std::min(block.position() + sampleCharacters, block.position() + block.length() - 1);
    for (int position = block.position(); position < end; ++position)
        text += document->characterAt(position);
    QTextLayout sample(text, block.begin().fragment().charFormat().font().resolve(document->defaultFont()));
    sample.beginLayout();
    QTextLine line = sample.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(unbounded);
    sample.endLayout();
    const qreal advance = std::max<qreal>(line.naturalTextWidth() / std::max<qsizetype>(text.size(), 1), 1);
    const QTextBlockFormat format = block.blockFormat();
    const qreal left = format.leftMargin() + format.indent() * document->indentWidth();
    const qreal perLine = std::max<qreal>(std::floor((textWidth - left - format.rightMargin()) / advance), 1);
    const qreal lineHeight = format.lineHeight(std::ceil(line.ascent() + line.descent() + line.leading()), 1);
    return format.topMargin() + std::ceil(qreal(block.length() - 1) / perLine) * lineHeight + format.bottomMargin();
}

void draw(QPainter& painter, const QAbstractTextDocumentLayout::PaintContext& context, const QTextBlock& block,
          int caretWidth)
{
    QTextLayout* layout = block.layout();
    const int start = block.position();
    const int length = block.length();
    QList<QTextLayout::FormatRange> selections;
    for (const QAbstractTextDocumentLayout::Selection& range : context.selections) {
        const int selectionStart = range.cursor.selectionStart() - start;
        const int selectionEnd = range.cursor.selectionEnd() - start;
        if (selectionStart < length && selectionEnd > 0 && selectionEnd > selectionStart) {
            selections.append(QTextLayout::FormatRange{selectionStart, selectionEnd - selectionStart, range.format});
        } else if (!range.cursor.hasSelection() && range.format.hasProperty(QTextFormat::FullWidthSelection)
                   && block.contains(range.cursor.position())) {
            // A full-width selection without selected text marks the line of its position.
            const QTextLine line = layout->lineForTextPosition(range.cursor.position() - start);
            if (!line.isValid())
                continue;
            int lineLength = line.textLength();
            // The line break belongs to the last line.
            if (line.textStart() + lineLength == length - 1)
                ++lineLength;
            selections.append(QTextLayout::FormatRange{line.textStart(), lineLength, range.format});
        }
    }
    painter.setPen(context.palette.color(QPalette::Text));
    layout->draw(&painter, QPointF(), selections, context.clip);
    const bool isCaretHere = context.cursorPosition >= start && context.cursorPosition < start + length;
    const bool isPreeditCaretHere = context.cursorPosition < -1 && !layout->preeditAreaText().isEmpty();
    if (!isCaretHere && !isPreeditCaretHere)
        return;
    // Qt's text control hands the caret inside text being composed as -2 minus its offset there.
    const int caret = isCaretHere ? context.cursorPosition - start
                                  : layout->preeditAreaPosition() - (context.cursorPosition + 2);
    layout->drawCursor(&painter, QPointF(), caret, caretWidth);
}

}
