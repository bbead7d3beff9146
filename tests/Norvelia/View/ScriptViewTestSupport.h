#pragma once

// Shared pieces of the script view tests: a view loaded with a manuscript and styled from its index, and
// readers of the formats and overlays it shows.

#include "Kestrine/Screenplay/ScriptIndex.h"
#include "KestrinePrinters.h"
#include "Norvelia/View/IdleWork.h"
#include "Norvelia/View/ScriptTextView.h"
#include "ManualClock.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <functional>
#include <optional>
#include <vector>

namespace ScriptViewTestSupport {

// Idle turns of a test's own, their budget counted in reads of a stepping clock: what a turn gets done never
// depends on the machine's load.
struct SteppedIdleTurns {
    ManualClock clock{std::chrono::milliseconds(1)};
    Norvelia::IdleTurns turns{clock};
};

// Idle steps that the test runs by hand, one at a time, in the order they were scheduled.
struct HandRunSteps {
    void schedule(std::function<void()> step) { steps.push_back(std::move(step)); }
    // Runs the next step; false when none waits.
    bool runNext()
    {
        if (steps.empty())
            return false;
        const std::function<void()> step = std::move(steps.front());
        steps.erase(steps.begin());
        step();
        return true;
    }

    std::vector<std::function<void()>> steps;
};

// The lines of `head`, then `count` times the lines of `block`, joined by "\n".
inline QString repeatedLines(const QStringList& head, const QStringList& block, int count)
{
    QStringList lines = head;
    for (int time = 0; time < count; ++time)
        lines << block;
    return lines.join(u'\n');
}

// The offset of the first occurrence of `part` in the view's text.
inline qsizetype offsetOf(const Norvelia::ScriptTextView& view, const QString& part)
{
    const qsizetype offset = view.toRawText().indexOf(part);
    EXPECT_GE(offset, 0) << part.toStdString();
    return offset;
}

// The format of the character at `position`.
inline QTextCharFormat formatAt(const Norvelia::ScriptTextView& view, qsizetype position)
{
    QTextCursor cursor(view.document());
    cursor.setPosition(int(position + 1));
    return cursor.charFormat();
}

inline QTextBlockFormat paragraphAt(const Norvelia::ScriptTextView& view, qsizetype position)
{
    return view.document()->findBlock(int(position)).blockFormat();
}

// The colour the view's overlays give the character at `position`, if any does.
inline std::optional<QColor> overlayColorAt(const Norvelia::ScriptTextView& view, qsizetype position)
{
    for (const QTextEdit::ExtraSelection& overlay : view.extraSelections()) {
        if (overlay.cursor.selectionStart() <= position && position < overlay.cursor.selectionEnd())
            return overlay.format.foreground().color();
    }
    return std::nullopt;
}

// Styles the view's whole text from a fresh index.
inline void styleAll(Norvelia::ScriptTextView& view, bool isSourceMode = false, bool isNoteMode = false)
{
    view.applyStyledIndex(Kestrine::ScriptIndex(view.toRawText()), isSourceMode, isNoteMode, true);
}

// Restyles the view from a fresh index as the editor window does after an edit.
inline void restyle(Norvelia::ScriptTextView& view)
{
    view.applyStyledIndex(Kestrine::ScriptIndex(view.toRawText()), view.isSourceMode(), view.isNoteMode(), false);
}

// Types the text key by key, as a keyboard whose keys give these characters would.
inline void typeText(QWidget& widget, const QString& text)
{
    for (QChar character : text)
        QTest::sendKeyEvent(QTest::Click, &widget, Qt::Key_unknown, QString(character), Qt::NoModifier);
}

inline void putCaret(Norvelia::ScriptTextView& view, qsizetype position)
{
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(int(position));
    view.setTextCursor(cursor);
}

}
