#pragma once

// Texts with the caret written into them, for the script view's input tests: "‸" marks the caret, "«" and
// "»" a selection.

#include "ScriptViewTestSupport.h"

#include <QApplication>
#include <QBoxLayout>

namespace ScriptInputTestSupport {

struct MarkedText {
    QString text;
    qsizetype start = 0;
    qsizetype end = 0;
};

inline MarkedText parseMarked(const QString& marked)
{
    MarkedText result;
    result.text = marked;
    if (const qsizetype caret = marked.indexOf(u'‸'); caret >= 0) {
        result.text.remove(caret, 1);
        result.start = result.end = caret;
        return result;
    }
    result.start = result.text.indexOf(u'«');
    result.text.remove(result.start, 1);
    result.end = result.text.indexOf(u'»');
    result.text.remove(result.end, 1);
    return result;
}

// The view's text with its caret or selection marked the same way.
inline QString markedText(const Norvelia::ScriptTextView& view)
{
    QString text = view.toRawText();
    const QTextCursor cursor = view.textCursor();
    if (!cursor.hasSelection())
        return text.insert(cursor.position(), u'‸');
    text.insert(cursor.selectionEnd(), u'»');
    return text.insert(cursor.selectionStart(), u'«');
}

// Loads the marked text, styles it as the editor window would, and puts the caret or selection in place.
inline void loadMarked(Norvelia::ScriptTextView& view, const QString& marked, bool isSourceMode = false,
                       bool isNoteMode = false)
{
    const MarkedText parsed = parseMarked(marked);
    view.setRawText(parsed.text);
    ScriptViewTestSupport::styleAll(view, isSourceMode, isNoteMode);
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(int(parsed.start));
    cursor.setPosition(int(parsed.end), QTextCursor::KeepAnchor);
    view.setTextCursor(cursor);
}

// Shows the view in an active window with the keyboard focus, as when the author types into it.
inline void showFocused(Norvelia::ScriptTextView& view)
{
    view.resize(700, 400);
    view.show();
    view.activateWindow();
    view.setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
}

// The two pages of the dual-page layout side by side in an active window: the second a mirror view on the
// first one's document.
struct DualPages {
    DualPages()
        : firstPage(new Norvelia::ScriptTextView(idle.turns, &window))
        , secondPage(new Norvelia::ScriptTextView(firstPage->scriptDocument(), &window))
    {
        secondPage->setSecondaryMirror(true);
        auto* pages = new QHBoxLayout(&window);
        pages->addWidget(firstPage);
        pages->addWidget(secondPage);
        window.resize(900, 400);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    ScriptViewTestSupport::SteppedIdleTurns idle;
    QWidget window;
    Norvelia::ScriptTextView* firstPage;
    Norvelia::ScriptTextView* secondPage;
};

}
