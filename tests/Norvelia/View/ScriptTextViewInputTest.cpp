/*
 * Checks how keys, input methods and the clipboard change the script text. Texts are loaded with ‸
 * for the caret and «» for a selection, and are read back with the same marks, so one string
 * compares both text and caret. Typed keys may be rewritten into script prefixes, while composed
 * and pasted text must come in without that. A handler for the voice key sees key presses before
 * the view does, and the clean-up of inserted text is also tested alone, without a view.
 */
#include "ScriptInputTestSupport.h"

#include "Norvelia/View/InsertedText.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace ScriptInputTestSupport;
using namespace ScriptViewTestSupport;

namespace {

// One key press with the text before and after it; both texts carry the caret or selection marks.
struct KeyCase {
    const char* name;
    QString before;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString after;
};

class ScriptTextViewInput : public ::testing::Test {
protected:
    void SetUp() override { showFocused(view); }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&view, key, modifiers);
    }

    SteppedIdleTurns idle;
    ScriptTextView view{idle.turns};
};

// Return after a cue opens a dialogue line, and after a scene it also gives the heading its
// missing "! ". Tab and Shift+Tab change the line's role and leave the rewritten line selected, so
// that typing replaces it.
TEST_F(ScriptTextViewInput, ReturnAndTabRunTheScriptTransforms)
{
    const KeyCase cases[] = {
        {"ReturnAfterCueStartsDialogue", u"@张三‸"_s, Qt::Key_Return, Qt::NoModifier, u"@张三\n# ‸"_s},
        {"ReturnAfterSceneStartsAction", u"内 客厅 日‸"_s, Qt::Key_Return, Qt::NoModifier, u"! 内 客厅 日\n+ ‸"_s},
        {"ReturnMidLineIsAPlainBreak", u"你‸好"_s, Qt::Key_Return, Qt::NoModifier, u"你\n‸好"_s},
        {"ShiftReturnIsReturn", u"@张三‸"_s, Qt::Key_Return, Qt::ShiftModifier, u"@张三\n# ‸"_s},
        {"ShiftReturnMidLineAddsNoLineSeparator", u"你‸好"_s, Qt::Key_Return, Qt::ShiftModifier, u"你\n‸好"_s},
        {"TabCyclesForward", u"+ 走进来‸"_s, Qt::Key_Tab, Qt::NoModifier, u"«@走进来»"_s},
        {"ShiftTabCyclesBack", u"+ 走进来‸"_s, Qt::Key_Backtab, Qt::ShiftModifier, u"«! 内 走进来 - 时间»"_s},
    };
    for (const KeyCase& row : cases) {
        loadMarked(view, row.before);
        press(row.key, row.modifiers);
        EXPECT_EQ(markedText(view), row.after) << row.name;
        // Qt's text editing inserts U+2028 for Shift+Return by default. That character must not
        // get into a script, whose lines are split at line feeds.
        EXPECT_FALSE(view.toRawText().contains(QChar::LineSeparator)) << row.name;
    }
}

TEST_F(ScriptTextViewInput, NoteModeAndCodeViewKeepPlainKeys)
{
    for (const bool isNoteMode : {true, false}) {
        // The flags are opposites, so the loop runs once in note mode and once in code view. The
        // three keys then build on one another without a reload, and the marker typed at the end
        // must stay a bare "#".
        loadMarked(view, u"@张三‸"_s, !isNoteMode, isNoteMode);
        press(Qt::Key_Return);
        EXPECT_EQ(markedText(view), u"@张三\n‸"_s);
        press(Qt::Key_Tab);
        EXPECT_EQ(markedText(view), u"@张三\n\t‸"_s);
        typeText(view, u"#"_s);
        EXPECT_EQ(markedText(view), u"@张三\n\t#‸"_s);
    }
}

// A marker typed on an empty line gains its prefix and a space. One typed after a lone marker
// replaces it, so "+" followed by the full-width "！" gives "! ". After other text the character
// stays as it was typed.
TEST_F(ScriptTextViewInput, QuickMarkersBecomeTheirPrefixes)
{
    const struct {
        const char* name;
        QString before;
        QString typed;
        QString after;
    } cases[] = {
        {"DialogueOnAnEmptyLine", u"‸"_s, u"#"_s, u"# ‸"_s},
        {"NoteAfterACueLine", u"@张三\n‸"_s, u"/"_s, u"@张三\n// ‸"_s},
        {"FullWidthSceneMarkerReplacesAMarker", u"+‸"_s, u"！"_s, u"! ‸"_s},
        {"InsideTextStaysAsTyped", u"你好‸"_s, u"#"_s, u"你好#‸"_s},
    };
    for (const auto& row : cases) {
        loadMarked(view, row.before);
        typeText(view, row.typed);
        EXPECT_EQ(markedText(view), row.after) << row.name;
    }
}

// A composed "#" looks just like a quick marker, but it arrives through input method events and
// not as a key. It must stay out of the text while composing and come in unchanged on commit,
// without the space that a typed marker gains.
TEST_F(ScriptTextViewInput, InputMethodTextIsNeverTransformed)
{
    loadMarked(view, u"‸"_s);
    QInputMethodEvent composing(u"#"_s, {});
    QApplication::sendEvent(&view, &composing);
    EXPECT_TRUE(view.hasMarkedText());
    EXPECT_EQ(view.toRawText(), QString());
    // Return while composing belongs to the input method, not to the script transform.
    press(Qt::Key_Return);
    EXPECT_EQ(view.toRawText(), QString());

    QInputMethodEvent commit;
    commit.setCommitString(u"#"_s);
    QApplication::sendEvent(&view, &commit);
    EXPECT_FALSE(view.hasMarkedText());
    EXPECT_EQ(markedText(view), u"#‸"_s);
}

TEST_F(ScriptTextViewInput, ComposedTextIsNotPartOfTheText)
{
    loadMarked(view, u"甲‸"_s);
    QSignalSpy edited(&view, &ScriptTextView::charactersEdited);
    QInputMethodEvent composing(u"zhang"_s, {});
    QApplication::sendEvent(&view, &composing);
    EXPECT_EQ(view.toRawText(), u"甲"_s);
    EXPECT_TRUE(edited.isEmpty());
    QInputMethodEvent commit;
    // The commit string carries a control character, which must be dropped, and the whole commit
    // must be reported as a single edit. The composing step before it must report none.
    commit.setCommitString(u"张\u0001"_s);
    QApplication::sendEvent(&view, &commit);
    EXPECT_EQ(view.toRawText(), u"甲张"_s);
    EXPECT_EQ(edited.size(), 1);
}

TEST_F(ScriptTextViewInput, PasteBringsInCleanPlainText)
{
    loadMarked(view, u"‸"_s);
    // The clipboard takes the data over.
    auto* rich = new QMimeData;
    rich->setHtml(u"<b>加粗</b>"_s);
    // HTML and plain text are both offered, and only the plain one holds the "#", so the result
    // shows which was taken. The surrogate pair of the emoji must survive although the lone half
    // right after it is dropped.
    rich->setText(u"#加粗\u0007\r\n第二行\U0001F600"_s + QChar(0xD800) + u"\u007F完"_s);
    QApplication::clipboard()->setMimeData(rich, QClipboard::Clipboard);
    press(Qt::Key_V, Qt::ControlModifier);
    // No quick marker for a pasted "#", no control characters, no lone surrogate, one line break.
    EXPECT_EQ(markedText(view), u"#加粗\n第二行\U0001F600完‸"_s);
    EXPECT_EQ(view.candidateList(), nullptr);
    QTextCursor cursor(view.document());
    // A cursor reports the format of the character before it, so position 1 gives that of the
    // first pasted character.
    cursor.setPosition(1);
    EXPECT_FALSE(cursor.charFormat().font().bold());
}

// Calls the clean-up directly. Tabs, line feeds, carriage returns and form feeds stay, while other
// control characters and unpaired surrogates go. U+FDD0, which Qt uses inside a document to mark a
// frame, turns into a line break. The literals know their own length, so the embedded U+0000
// really reaches the function.
TEST(InsertedText, DropsWhatWouldBlockSaving)
{
    const struct {
        const char* name;
        QString text;
        QString clean;
    } cases[] = {
        {"KeepsTabsAndBreaks", u"a\tb\nc\rd\u000Ce"_s, u"a\tb\nc\rd\u000Ce"_s},
        {"DropsControls", u"a\u0000b\u0008c\u000Bd\u000Ee\u001Ff\u007Fg"_s, u"abcdefg"_s},
        {"DropsLoneSurrogates", u"a"_s + QChar(0xDC00) + u"b"_s + QChar(0xD83D), u"ab"_s},
        {"KeepsPairs", u"\U0001F600"_s, u"\U0001F600"_s},
        {"FrameMarksBecomeBreaks", u"a\uFDD0b"_s, u"a\nb"_s},
    };
    for (const auto& row : cases)
        EXPECT_EQ(cleanInsertedText(row.text), row.clean) << row.name;
}

TEST_F(ScriptTextViewInput, VoiceKeyHandlerGetsKeysFirst)
{
    loadMarked(view, u"‸"_s);
    int heard = 0;
    // Returning true keeps the key from the view, so the space never reaches the text, while "a"
    // is heard and still typed. The count of 2 also shows that the release half of each click is
    // not offered to the handler.
    view.voiceKeyHandler = [&heard](QKeyEvent* event) {
        ++heard;
        return event->key() == Qt::Key_Space;
    };
    press(Qt::Key_Space);
    typeText(view, u"a"_s);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(view.toRawText(), u"a"_s);
}

}
