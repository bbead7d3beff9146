/*
 * Checks which edits share an undo step and what undo and redo bring back, for typing, dictation,
 * two pages and a document. Tests send real key events to a focused view, then compare its text
 * and the number of steps on its stack. In the marked strings "‸" stands for the caret and is not
 * part of the text. Dictation calls form a chain: the range one call returns is the range the next
 * one replaces.
 */
#include "ScriptInputTestSupport.h"

#include "Norvelia/Document/ManuscriptDocument.h"

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace Kestrine;
using namespace ScriptInputTestSupport;
using namespace ScriptViewTestSupport;

namespace {

class ScriptTextViewUndo : public ::testing::Test {
protected:
    // Keys are handled by the widget that has the focus, so the view is shown and focused before
    // anything is typed.
    void SetUp() override { showFocused(view); }

    void undo() { QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier); }
    void redo() { QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }

    SteppedIdleTurns idle;
    ScriptTextView view{idle.turns};
};

TEST_F(ScriptTextViewUndo, TypingCoalescesIntoOneStep)
{
    loadMarked(view, u"+ 甲‸"_s);
    typeText(view, u"乙丙"_s);
    // The deletion joins the run as well: two characters typed and one taken back are still one
    // step, and undo returns to the text before the run.
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_EQ(view.toRawText(), u"+ 甲乙"_s);
    EXPECT_EQ(view.undoStack()->count(), 1);
    undo();
    EXPECT_EQ(view.toRawText(), u"+ 甲"_s);
    redo();
    EXPECT_EQ(markedText(view), u"+ 甲乙‸"_s);
}

TEST_F(ScriptTextViewUndo, CaretMovesByKeysEndARunOfTyping)
{
    const struct {
        const char* row;
        QList<QPair<Qt::Key, Qt::KeyboardModifiers>> moves;
    } cases[] = {
        {"LeftAndBack", {{Qt::Key_Left, Qt::NoModifier}, {Qt::Key_Right, Qt::NoModifier}}},
        {"HomeAndEnd", {{Qt::Key_Home, Qt::NoModifier}, {Qt::Key_End, Qt::NoModifier}}},
        {"UpAndDown", {{Qt::Key_Up, Qt::NoModifier}, {Qt::Key_Down, Qt::NoModifier}}},
        {"SelectionAndBack", {{Qt::Key_Left, Qt::ShiftModifier}, {Qt::Key_Right, Qt::ShiftModifier}}},
    };
    for (const auto& row : cases) {
        // The view and its stack serve all the rows, so steps of the previous row are cleared to
        // keep the count of 3 exact.
        view.undoStack()->clear();
        loadMarked(view, u"+ 丁\n+ 甲‸"_s);
        typeText(view, u"乙"_s);
        // The moves of a row bring the caret back to where it was, so the run ends because the
        // caret moved and not because it stands elsewhere. The line above exists to give Up
        // somewhere to go.
        for (const auto& [key, modifiers] : row.moves)
            QTest::keyClick(&view, key, modifiers);
        typeText(view, u"丙"_s);
        QTest::keyClick(&view, Qt::Key_Left);
        QTest::keyClick(&view, Qt::Key_Right);
        QTest::keyClick(&view, Qt::Key_Backspace);
        // One step for the first character, one for the second and one for the Backspace, split by
        // the caret moves between them. The first undo restores the deleted character, the second
        // removes it again together with its step.
        EXPECT_EQ(view.undoStack()->count(), 3) << row.row;
        undo();
        EXPECT_EQ(view.toRawText(), u"+ 丁\n+ 甲乙丙"_s) << row.row;
        undo();
        EXPECT_EQ(view.toRawText(), u"+ 丁\n+ 甲乙"_s) << row.row;
    }
}

TEST_F(ScriptTextViewUndo, KeysThatMoveNothingKeepTheRun)
{
    loadMarked(view, u"+ 甲‸"_s);
    typeText(view, u"a"_s);
    QTest::keyClick(&view, Qt::Key_Shift);
    // The caret is already at the end of the text, so Right has nowhere to go, and Shift alone
    // moves nothing; the run goes on.
    QTest::keyClick(&view, Qt::Key_Right);
    typeText(view, u"B"_s);
    EXPECT_EQ(view.undoStack()->count(), 1);
}

TEST_F(ScriptTextViewUndo, ATransformIsOneStepOfItsOwnAndRedoSurvivesARestyle)
{
    loadMarked(view, u"‸"_s);
    typeText(view, u"#"_s);
    typeText(view, u"你好"_s);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(markedText(view), u"# 你好\n+ ‸"_s);
    // The steps are "#" turned into "# ", the typed words, and Return, which adds the line break
    // and a new "+ " in one step.
    EXPECT_EQ(view.undoStack()->count(), 3);
    undo();
    EXPECT_EQ(markedText(view), u"# 你好‸"_s);
    // Restyling changes formats only. Were that to land on the stack as a step, it would discard
    // what can be redone, and the two redos below would not reach the last text.
    restyle(view);
    undo();
    EXPECT_EQ(view.toRawText(), u"# "_s);
    restyle(view);
    redo();
    redo();
    EXPECT_EQ(markedText(view), u"# 你好\n+ ‸"_s);
}

TEST_F(ScriptTextViewUndo, PartialDictationLeavesNoStepAndTheFinalMakesOne)
{
    loadMarked(view, u"+ 甲‸"_s);
    const qsizetype end = view.toRawText().size();
    // `end` is 3. Partial texts replace one another through the returned ranges: {3, 0} gives {3,
    // 1}, then {3, 2}, and an empty text brings it back to {3, 0}. The text changes while the
    // stack stays empty.
    EXPECT_EQ(view.replaceTextForDictation(u"你"_s, TextRange{end, 0}, false), (TextRange{end, 1}));
    EXPECT_EQ(view.replaceTextForDictation(u"你好"_s, TextRange{end, 1}, false), (TextRange{end, 2}));
    EXPECT_EQ(view.toRawText(), u"+ 甲你好"_s);
    EXPECT_EQ(view.replaceTextForDictation(QString(), TextRange{end, 2}, false), (TextRange{end, 0}));
    EXPECT_EQ(view.undoStack()->count(), 0);
    EXPECT_EQ(view.replaceTextForDictation(u"你好。"_s, TextRange{end, 0}, true), (TextRange{end, 3}));
    EXPECT_EQ(view.undoStack()->count(), 1);
    undo();
    EXPECT_EQ(view.toRawText(), u"+ 甲"_s);
}

TEST_F(ScriptTextViewUndo, UndoDropsLiveDictatedTextFirst)
{
    loadMarked(view, u"+ 甲‸"_s);
    typeText(view, u"乙"_s);
    // Offset 4 is the end of the text after the typed character. A single undo removes the live
    // words and also takes back the typing, since live words have no step of their own to undo.
    view.replaceTextForDictation(u"说话中"_s, TextRange{4, 0}, false);
    undo();
    EXPECT_EQ(view.toRawText(), u"+ 甲"_s);
}

TEST_F(ScriptTextViewUndo, OutOfRangeDictationChangesNothing)
{
    loadMarked(view, u"+ 甲‸"_s);
    // The text is 3 units long: a negative start, a range ending at 5, and an empty range starting
    // at 4 are all refused, whereas an empty range at 3 is the end of the text and valid.
    for (const TextRange range : {TextRange{-1, 0}, TextRange{3, 2}, TextRange{4, 0}}) {
        EXPECT_EQ(view.replaceTextForDictation(u"乙"_s, range, true), std::nullopt);
        EXPECT_EQ(view.toRawText(), u"+ 甲"_s);
    }
    EXPECT_EQ(view.undoStack()->count(), 0);
}

TEST(ScriptTextViewUndoPages, TypingOnTheSecondPageCoalescesAndEitherPageUndoes)
{
    DualPages dualPages;
    auto* firstPage = dualPages.firstPage;
    auto* secondPage = dualPages.secondPage;
    loadMarked(*firstPage, u"+ 甲‸"_s);
    putCaret(*secondPage, 3);
    secondPage->setFocus();
    // Both pages have to work on one stack; the undos below are sent to either page and read from
    // the other.
    ASSERT_EQ(firstPage->undoStack(), secondPage->undoStack());

    typeText(*secondPage, u"乙丙丁"_s);
    EXPECT_EQ(secondPage->undoStack()->count(), 1);
    // Ending a run by caret moves works on the second page too, so the last character becomes step
    // 2 and can be undone without the three before it.
    QTest::keyClick(secondPage, Qt::Key_Left);
    QTest::keyClick(secondPage, Qt::Key_Right);
    typeText(*secondPage, u"戊"_s);
    EXPECT_EQ(secondPage->undoStack()->count(), 2);

    QTest::keyClick(secondPage, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(firstPage->toRawText(), u"+ 甲乙丙丁"_s);
    QTest::keyClick(firstPage, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(secondPage->toRawText(), u"+ 甲"_s);
    QTest::keyClick(secondPage, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(firstPage->toRawText(), u"+ 甲乙丙丁"_s);
}

TEST_F(ScriptTextViewUndo, DocumentCountsUndoneAndRedoneSteps)
{
    ManuscriptDocument document;
    view.setUndoStack(&document.undoStack());
    loadMarked(view, u"‸"_s);
    // Connected after the load, so only the edits that follow reach the document this way. Undo
    // and redo have to emit the signal as well, or the document's text would lag behind the
    // view's.
    QObject::connect(&view, &ScriptTextView::charactersEdited, &document,
                     [&] { document.updateText(view.toRawText()); });
    typeText(view, u"甲"_s);
    EXPECT_TRUE(document.isEdited());
    undo();
    // Undoing the only step returns the document to its unedited state; redoing it makes the
    // document edited again.
    EXPECT_FALSE(document.isEdited());
    redo();
    EXPECT_TRUE(document.isEdited());
    EXPECT_EQ(document.buffer().snapshot().file.text(), u"甲"_s);
}

}

TEST_F(ScriptTextViewUndo, FinalTextOverTheLiveTextIsOneStepOfItsOwn)
{
    loadMarked(view, u"+ 甲‸"_s);
    const qsizetype end = view.toRawText().size();
    const std::optional<TextRange> live = view.replaceTextForDictation(u"你好"_s, TextRange{end, 0}, false);
    ASSERT_TRUE(live);
    // The final text replaces the live range {3, 2} with 3 units. Undo must go back to the text
    // before dictation, not to the live words, and no live range remains.
    EXPECT_EQ(view.replaceTextForDictation(u"你好。"_s, *live, true), (TextRange{end, 3}));
    EXPECT_EQ(view.liveDictationRange(), std::nullopt);
    EXPECT_EQ(view.undoStack()->count(), 1);
    undo();
    EXPECT_EQ(view.toRawText(), u"+ 甲"_s);
}
