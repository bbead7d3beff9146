#pragma once

// Typing into a text view as the typing benchmarks do: the caret in a middle line, one character per key.
// The view is a QTextEdit, a QPlainTextEdit or the script view.

#include "Kestrine/Screenplay/ScriptIndex.h"

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTextCursor>

namespace TypingSupport {

// The middle of the first dialogue line at or after the middle of the text.
inline int middleLineCaret(const QString& text)
{
    const Kestrine::ScriptIndex index(text);
    for (const Kestrine::ScriptLine& line : index.lines()) {
        if (line.range.location >= text.size() / 2 && line.role == Kestrine::LineRole::dialogue
            && line.bodyRange.length > 8)
            return int(line.bodyRange.location + line.bodyRange.length / 2);
    }
    return int(text.size() / 2);
}

template <typename Edit>
void putCaret(Edit& edit, int position)
{
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(position);
    edit.setTextCursor(cursor);
}

// A key press and release that give one Chinese character, as a keyboard or an input method's commit.
template <typename Edit>
void typeCharacter(Edit& edit)
{
    using namespace Qt::StringLiterals;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, u"甲"_s);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, u"甲"_s);
    QApplication::sendEvent(&edit, &press);
    QApplication::sendEvent(&edit, &release);
}

}
