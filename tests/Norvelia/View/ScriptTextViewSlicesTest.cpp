#include "Norvelia/View/ScriptTextView.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/View/ScriptDocumentLayout.h"
#include "Norvelia/View/ScriptFindBar.h"
#include "Norvelia/View/ScriptLineLooks.h"
#include "Norvelia/View/ScriptStyleSheet.h"
#include "ScriptViewTestSupport.h"
#include "ManualClock.h"

#include <gmock/gmock.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>

#include <functional>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace Kestrine;
using namespace Norvelia;
using namespace ScriptViewTestSupport;

namespace {

// Every role, bold, a note line, tagged names and a centred cue, over and over: about 40 000 characters.
QString manuscript()
{
    return repeatedLines({u"---"_s, u"title: 回声"_s, u"---"_s, QString(), u"EP01 第01集"_s, QString()},
                         {u"! 内 旧码头仓库 - 夜"_s, QString(), u"+ **沈默** 推开生锈的铁门，@许听 跟在后面。"_s,
                          u"海雾漫过栈桥，木箱在灰白的水汽里若隐若现。"_s, QString(), u"@沈默"_s, u"¥ （压低声音）"_s,
                          u"# 有人吗？我是来取信的。"_s, u"// 这一场节奏还要再压一压"_s, u"【切至】"_s, QString()},
                         250);
}

const QList<ScriptEntity> taggedNames = {ScriptEntity{u"沈默"_s, ScriptEntityKind::character},
                                         ScriptEntity{u"木箱"_s, ScriptEntityKind::prop}};

// One stretch of equal character formats (position, length, format), or a paragraph's format (position, -1)
// or an empty line's format (position, -2).
using Look = std::tuple<int, int, QTextFormat>;

// Everything the document holds beyond its characters.
std::vector<Look> looksOf(const ScriptTextView& view)
{
    std::vector<Look> looks;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
        looks.emplace_back(block.position(), -1, block.blockFormat());
        // Only an empty line shows its paragraph's character format.
        if (block.length() == 1)
            looks.emplace_back(block.position(), -2, block.charFormat());
        for (QTextBlock::iterator fragments = block.begin(); !fragments.atEnd(); ++fragments) {
            const QTextFragment fragment = fragments.fragment();
            looks.emplace_back(fragment.position(), fragment.length(), fragment.charFormat());
        }
    }
    return looks;
}

enum class Mode { script, codeView, note };

void applyIndex(ScriptTextView& view, Mode mode, bool force = false)
{
    view.applyStyledIndex(ScriptIndex(view.toRawText()), mode == Mode::codeView, mode == Mode::note, force);
}

class ScriptTextViewSlices : public testing::Test {
protected:
    void SetUp() override
    {
        for (ScriptTextView* each : {&view, &reference}) {
            each->resize(900, 700);
            each->show();
            each->setTaggedEntities(taggedNames);
        }
        view.setStylingSliceLength(sliceLength);
        QObject::connect(&view, &ScriptTextView::stylingSliceDue, &view, [this] { ++slicesAsked; });
        QObject::connect(&view, &ScriptTextView::lineStyled, &view,
                         [this](TextRange line) { styledInSlice += line.length; });
        reference.setStylingSliceLength(std::numeric_limits<qsizetype>::max());
    }

    // Runs the slices until nothing waits, checking that none styles much more than a slice.
    void runSlices()
    {
        for (int slice = 0; view.hasPendingStyling(); ++slice) {
            ASSERT_LT(slice, 10000) << "the slices never end";
            styledInSlice = 0;
            view.styleNextSlice();
            EXPECT_LE(styledInSlice, sliceLength + longestLine);
        }
    }

    // The reference view holds the same text, styled in one pass.
    void expectLooksOfAFullStyling(Mode mode)
    {
        reference.setRawText(view.toRawText());
        putCaret(reference, view.textCursor().position());
        applyIndex(reference, mode, true);
        ASSERT_FALSE(reference.hasPendingStyling());
        const std::vector<Look> shown = looksOf(view);
        const std::vector<Look> wanted = looksOf(reference);
        const auto [differing, _] = std::mismatch(shown.cbegin(), shown.cend(), wanted.cbegin(), wanted.cend());
        EXPECT_TRUE(shown.size() == wanted.size() && differing == shown.cend())
            << "the looks differ from position " << (differing == shown.cend() ? -1 : std::get<0>(*differing))
            << ", entry " << (differing == shown.cend() ? -1 : std::get<1>(*differing));
    }

    static constexpr qsizetype sliceLength = 2000;
    // The longest line of the text.
    qsizetype longestLine = 40;
    SteppedIdleTurns idle;
    ScriptTextView view{idle.turns};
    ScriptTextView reference{idle.turns};
    int slicesAsked = 0;
    qsizetype styledInSlice = 0;
};

TEST_F(ScriptTextViewSlices, LoadStylesTheTopAtOnceAndTheRestInSlices)
{
    const QString text = manuscript();
    view.setRawText(text);
    putCaret(view, 0);
    // Styled on screen before any slice: the scene heading at the top, from an index of the text's head.
    const qsizetype scene = text.indexOf(u"! 内"_s);
    reference.setRawText(text);
    applyIndex(reference, Mode::script);
    EXPECT_EQ(paragraphAt(view, scene), paragraphAt(reference, scene));
    EXPECT_EQ(formatAt(view, scene + 2), formatAt(reference, scene + 2));
    const qsizetype lastScene = text.lastIndexOf(u"! 内"_s);
    EXPECT_NE(paragraphAt(view, lastScene), paragraphAt(reference, lastScene));

    // The window's index of the whole text styles the screen again and asks for the rest in slices.
    applyIndex(view, Mode::script);
    EXPECT_TRUE(view.hasPendingStyling());
    EXPECT_GT(slicesAsked, 0);
    EXPECT_EQ(view.activeStyledLineIndex(), 0);
    runSlices();
    expectLooksOfAFullStyling(Mode::script);
    EXPECT_EQ(view.currentCharFormat(), reference.currentCharFormat());
    EXPECT_EQ(overlayColorAt(view, 2), overlayColorAt(reference, 2));
}

// Each look at the clock takes a millisecond: a slice as long as the text styles a few lines a millisecond
// of its budget and leaves the rest, which ends styled as one pass would.
TEST_F(ScriptTextViewSlices, ASliceEndsWhenItsTimeIsSpentAndTheSlicesEndAsOnePass)
{
    view.setRawText(manuscript());
    putCaret(view, 0);
    applyIndex(view, Mode::script);
    ASSERT_TRUE(view.hasPendingStyling());
    const qsizetype waiting = view.stylingBacklog().size();
    view.setStylingSliceLength(waiting);
    const ManualClock clock(1ms);
    styledInSlice = 0;
    view.styleNextSlice(SliceBudget(clock, 3ms));
    EXPECT_GT(styledInSlice, 0);
    EXPECT_LT(styledInSlice, waiting / 3);
    EXPECT_TRUE(view.hasPendingStyling());
    view.setStylingSliceLength(sliceLength);
    runSlices();
    expectLooksOfAFullStyling(Mode::script);
}

class ScriptTextViewSlicesInMode : public ScriptTextViewSlices, public testing::WithParamInterface<Mode> { };

TEST_P(ScriptTextViewSlicesInMode, FullRestylesAfterAFontStepOrNewNamesEndAsOnePassWould)
{
    const Mode mode = GetParam();
    view.setRawText(manuscript());
    applyIndex(view, mode);
    runSlices();
    expectLooksOfAFullStyling(mode);

    view.setFontScale(1.2);
    reference.setFontScale(1.2);
    EXPECT_TRUE(view.hasPendingStyling());
    runSlices();
    expectLooksOfAFullStyling(mode);

    // Names tagged while the slices of another restyle still wait.
    view.setFontScale(1.0);
    reference.setFontScale(1.0);
    view.styleNextSlice();
    ASSERT_TRUE(view.hasPendingStyling());
    view.setTaggedEntities({ScriptEntity{u"许听"_s, ScriptEntityKind::character}});
    reference.setTaggedEntities({ScriptEntity{u"许听"_s, ScriptEntityKind::character}});
    applyIndex(view, mode, true);
    runSlices();
    expectLooksOfAFullStyling(mode);
}

INSTANTIATE_TEST_SUITE_P(Modes, ScriptTextViewSlicesInMode, testing::Values(Mode::script, Mode::codeView, Mode::note));

TEST_F(ScriptTextViewSlices, EditsWhileSlicesWaitAreStyledAsTheirLines)
{
    view.setRawText(manuscript());
    applyIndex(view, Mode::script);
    view.styleNextSlice();
    ASSERT_TRUE(view.hasPendingStyling());
    // Near the end, where nothing is styled yet: a new cue and its dialogue line.
    const qsizetype late = view.toRawText().lastIndexOf(u"海雾"_s);
    putCaret(view, late);
    typeText(view, u"甲"_s);
    QTest::keyClick(&view, Qt::Key_Return);
    typeText(view, u"@许听"_s);
    QTest::keyClick(&view, Qt::Key_Return);
    typeText(view, u"# 走吧。"_s);
    // At the top, where the lines are styled: a scene heading turned into an action line.
    const qsizetype early = view.toRawText().indexOf(u"! 内"_s);
    view.applyTextEdit(TextEdit{TextRange{early, 1}, u"+"_s, TextRange{early + 1, 0}});
    applyIndex(view, Mode::script);
    runSlices();
    expectLooksOfAFullStyling(Mode::script);
    EXPECT_EQ(view.activeStyledLineIndex(), reference.activeStyledLineIndex());
}

TEST_F(ScriptTextViewSlices, ScrolledTextIsStyledFirstAndKeepsItsPlaceOnScreen)
{
    view.setRawText(manuscript());
    applyIndex(view, Mode::script);
    // Laid out in full, the scroll range is the text's own height, not an estimate that shrinks under the
    // view as the lines are laid out (near the end no view could then keep its place).
    qobject_cast<ScriptDocumentLayout*>(view.document()->documentLayout())->layOutEverything();
    QScrollBar* scroller = view.verticalScrollBar();
    scroller->setValue(scroller->maximum() / 2);
    const QTextCursor top = view.cursorForPosition(QPoint(0, 0));
    const int topOnScreen = view.cursorRect(top).top();

    view.styleNextSlice();
    reference.setRawText(view.toRawText());
    applyIndex(reference, Mode::script);
    const qsizetype shown = top.block().next().position();
    EXPECT_EQ(paragraphAt(view, shown), paragraphAt(reference, shown));
    EXPECT_EQ(formatAt(view, shown), formatAt(reference, shown));
    // The lines above it change their height as they are styled; the text on screen stays where it was.
    runSlices();
    EXPECT_EQ(view.cursorRect(top).top(), topOnScreen);
}

TEST_F(ScriptTextViewSlices, LineTooLongToStyleStaysPlainAndItsNeighboursAreStyled)
{
    const QString longLine = u"+ "_s + QString(ScriptLineLooks::longestStyledLine, u'雾');
    const QString text = u"! 内 旧码头仓库 - 夜\n"_s + longLine + u"\n@沈默\n# 有人吗？"_s;
    longestLine = longLine.size() + 1;
    view.setRawText(text);
    applyIndex(view, Mode::script);
    runSlices();
    const qsizetype start = text.indexOf(longLine);
    const QTextCharFormat plain = ScriptLineLooks::plainCharacters(
        ScriptStyleSheet(1.0, appearanceShownBy(view.palette())), false, false);
    EXPECT_EQ(formatAt(view, start), plain);
    EXPECT_EQ(formatAt(view, start + longLine.size() - 2), plain);
    EXPECT_EQ(paragraphAt(view, start), QTextBlockFormat());
    expectLooksOfAFullStyling(Mode::script);

    // A character typed into it in its line's role look goes back to the plain look.
    putCaret(view, start + 10);
    typeText(view, u"甲"_s);
    applyIndex(view, Mode::script);
    EXPECT_EQ(formatAt(view, start + 9), plain);
    EXPECT_NE(paragraphAt(view, text.indexOf(u"@沈默"_s) + 1), QTextBlockFormat());
}

TEST_F(ScriptTextViewSlices, SecondPageStylesNothingAndShowsTheSlicesOfTheFirst)
{
    ScriptTextView companion(view.scriptDocument());
    companion.setSecondaryMirror(true);
    companion.resize(900, 700);
    companion.show();
    view.setRawText(manuscript());
    applyIndex(companion, Mode::script);
    applyIndex(view, Mode::script);
    EXPECT_FALSE(companion.hasPendingStyling());
    companion.styleNextSlice();
    EXPECT_TRUE(view.hasPendingStyling());
    runSlices();
    expectLooksOfAFullStyling(Mode::script);
    EXPECT_TRUE(companion.styledIndex().has_value());
}

// A text longer than a head goes into the document a head at a time; the appending steps are run by hand.
class ScriptTextViewChunkedLoad : public ScriptTextViewSlices {
protected:
    void SetUp() override
    {
        ScriptTextViewSlices::SetUp();
        view.setLoadLengths(headLength, headLength);
        view.scriptDocument()->setAppendSliceLength(appendSliceLength);
        useAppendClock(stillClock);
    }

    // The appending steps are timed on `clock`.
    void useAppendClock(const ManualClock& clock)
    {
        view.scriptDocument()->setIdleScheduler(
            [this](std::function<void()> step) { appendSteps.schedule(std::move(step)); }, clock);
    }

    // Runs the next appending step; false when none waits.
    bool appendNext() { return appendSteps.runNext(); }

    // Appends the rest a step at a time, styling in between what the view asks to be styled.
    void loadTheRest()
    {
        do {
            while (std::exchange(slicesAsked, 0) > 0)
                view.styleNextSlice();
        } while (appendNext());
    }

    // The text the document holds.
    QString shownText() const { return view.document()->toPlainText(); }

    static constexpr qsizetype headLength = 3000;
    static constexpr qsizetype appendSliceLength = 2500;
    const ManualClock stillClock;
    HandRunSteps appendSteps;
};

TEST_F(ScriptTextViewChunkedLoad, EveryReaderGetsTheWholeTextAtEveryStep)
{
    const QString text = manuscript();
    view.setRawText(text);
    ASSERT_TRUE(view.scriptDocument()->hasPendingText());
    EXPECT_LT(shownText().size(), headLength + 100);
    int steps = 0;
    do {
        ++steps;
        const QString shown = shownText();
        ASSERT_TRUE(text.startsWith(shown));
        // Whole lines only: the document ends where a line of the text ends.
        ASSERT_TRUE(shown.size() == text.size() || text[shown.size()] == u'\n');
        EXPECT_EQ(view.toRawText(), text);
        EXPECT_EQ(view.scriptDocument()->wholeTextLength(), text.size());
        EXPECT_FALSE(view.document()->isModified());
        EXPECT_EQ(view.undoStack()->count(), 0);
    } while (appendNext());
    EXPECT_GT(steps, text.size() / appendSliceLength / 2);
    EXPECT_EQ(shownText(), text);
    EXPECT_FALSE(view.scriptDocument()->hasPendingText());
    EXPECT_EQ(view.toRawText(), text);
}

// Each look at the clock takes three milliseconds: a step as long as the text appends a few lines of it, and
// the steps still bring in the whole text.
TEST_F(ScriptTextViewChunkedLoad, AnAppendingStepEndsWhenItsTimeIsSpent)
{
    const QString text = manuscript();
    const ManualClock clock(3ms);
    useAppendClock(clock);
    view.scriptDocument()->setAppendSliceLength(text.size());
    view.setRawText(text);
    const qsizetype head = shownText().size();
    ASSERT_TRUE(appendNext());
    const qsizetype appended = shownText().size() - head;
    EXPECT_GT(appended, 0);
    EXPECT_LT(appended, (text.size() - head) / 2);
    EXPECT_TRUE(view.scriptDocument()->hasPendingText());
    loadTheRest();
    EXPECT_EQ(shownText(), text);
    EXPECT_EQ(view.toRawText(), text);
}

TEST_F(ScriptTextViewChunkedLoad, TextWithinTheLimitOrWithoutALaterLineBreakLoadsInOneStep)
{
    const QString oneLine = QString(headLength * 3, u'雾');
    for (const QString& text : {manuscript().first(headLength), oneLine}) {
        view.setRawText(text);
        EXPECT_FALSE(view.scriptDocument()->hasPendingText());
        EXPECT_EQ(shownText(), text);
        EXPECT_TRUE(appendSteps.steps.empty());
    }
}

enum class Place { start, middle, end };

class ScriptTextViewChunkedTyping : public ScriptTextViewChunkedLoad, public testing::WithParamInterface<Place> { };

TEST_P(ScriptTextViewChunkedTyping, TypingWhileTheRestWaitsKeepsEveryCharacterAndOneUndoStep)
{
    const QString text = manuscript();
    view.setRawText(text);
    appendNext();
    const qsizetype shown = view.scriptDocument()->textLength();
    ASSERT_TRUE(view.scriptDocument()->hasPendingText());
    const qsizetype position = GetParam() == Place::start ? 0 : GetParam() == Place::middle ? shown / 2 : shown;
    putCaret(view, position);
    typeText(view, u"甲乙"_s);
    QString typed = text;
    typed.insert(position, u"甲乙"_s);
    EXPECT_EQ(view.toRawText(), typed);
    loadTheRest();
    EXPECT_EQ(view.toRawText(), typed);
    EXPECT_EQ(shownText(), typed);
    // The caret stays after what was typed, even at the end of the text the rest was appended to.
    EXPECT_EQ(view.textCursor().position(), position + 2);
    EXPECT_EQ(view.undoStack()->count(), 1);
    view.undoStep();
    EXPECT_EQ(view.toRawText(), text);
    EXPECT_EQ(shownText(), text);
}

INSTANTIATE_TEST_SUITE_P(Places, ScriptTextViewChunkedTyping, testing::Values(Place::start, Place::middle, Place::end));

class ScriptTextViewChunkedLoadInMode : public ScriptTextViewChunkedLoad, public testing::WithParamInterface<Mode> { };

TEST_P(ScriptTextViewChunkedLoadInMode, AppendedLinesEndStyledAsAOneStepLoad)
{
    const Mode mode = GetParam();
    view.setRawText(manuscript());
    // The index of the whole text comes while most of it still waits to be appended.
    applyIndex(view, mode);
    ASSERT_TRUE(view.scriptDocument()->hasPendingText());
    loadTheRest();
    EXPECT_FALSE(view.hasPendingStyling());
    expectLooksOfAFullStyling(mode);
}

INSTANTIATE_TEST_SUITE_P(Modes, ScriptTextViewChunkedLoadInMode,
                         testing::Values(Mode::script, Mode::codeView, Mode::note));

TEST_F(ScriptTextViewChunkedLoad, ShowingThroughAPositionAppendsItsWholeLineAtOnce)
{
    const QString text = manuscript();
    view.setRawText(text);
    const qsizetype late = text.lastIndexOf(u"海雾"_s);
    view.showTextThrough(late);
    const qsizetype lineEnd = text.indexOf(u'\n', late);
    EXPECT_EQ(shownText(), text.first(lineEnd));
    EXPECT_EQ(view.toRawText(), text);
    loadTheRest();
    EXPECT_EQ(shownText(), text);
}

// While someone waits for a far part of the waiting text, an appending step goes on for longer, yet within
// its time; once that part is in, the steps go back to their pace.
TEST_F(ScriptTextViewChunkedLoad, AppendingHurriesWithinItsTimeWhileSomeoneWaits)
{
    const QString text = manuscript() + u'\n' + manuscript();
    const ManualClock slowClock{std::chrono::milliseconds(5)};
    useAppendClock(slowClock);
    view.setRawText(text);
    const auto appendedByNextStep = [this] {
        const qsizetype before = view.scriptDocument()->textLength();
        appendNext();
        return view.scriptDocument()->textLength() - before;
    };
    ASSERT_LE(appendedByNextStep(), appendSliceLength + 100);

    const qsizetype near = view.scriptDocument()->textLength() + 3 * appendSliceLength;
    view.scriptDocument()->hurryAppendingThrough(near);
    appendedByNextStep();
    EXPECT_GE(view.scriptDocument()->textLength(), near);
    EXPECT_LE(appendedByNextStep(), appendSliceLength + 100);

    view.scriptDocument()->hurryAppendingThrough(text.size());
    EXPECT_GT(appendedByNextStep(), 3 * appendSliceLength);
    EXPECT_LT(view.scriptDocument()->textLength(), text.size());
    loadTheRest();
    EXPECT_EQ(shownText(), text);
}

// Finding while the rest waits counts the matches of the whole text without appending any of it, and a match
// in the part still waiting is selected once the appending steps have brought it in.
TEST_F(ScriptTextViewChunkedLoad, FindingCountsTheWholeTextAndAppendsOnlyThroughTheMatch)
{
    const QString text = manuscript();
    view.setRawText(text);
    const QString head = shownText();
    ScriptFindBar bar(&view);
    bar.findField()->setText(u"海雾"_s);
    bar.showFind();
    EXPECT_EQ(bar.matchCountText(), u"%1 处匹配"_s.arg(text.count(u"海雾"_s)));
    EXPECT_EQ(shownText(), head);
    putCaret(view, 0);
    bar.findNext();
    EXPECT_EQ(view.textCursor().selectionStart(), text.indexOf(u"海雾"_s));
    EXPECT_EQ(shownText(), head);

    // Backwards from the start, around to the last match of the whole text.
    putCaret(view, 0);
    bar.findPrevious();
    const qsizetype last = text.lastIndexOf(u"海雾"_s);
    ASSERT_GT(last, head.size());
    EXPECT_EQ(shownText(), head);
    EXPECT_FALSE(view.textCursor().hasSelection());
    loadTheRest();
    EXPECT_EQ(shownText(), text);
    EXPECT_EQ(view.textCursor().selectionStart(), last);
    EXPECT_EQ(view.textCursor().selectedText(), u"海雾"_s);
}

// A command that needs the text still waiting to be appended hurries the appending rather than appending it at
// once: the steps stay bounded in time, and the command's result is there once the text it needs is in.
TEST_F(ScriptTextViewChunkedLoad, CommandsOnTheWholeTextWaitForTheRestInBoundedSteps)
{
    const QString text = manuscript() + u'\n' + manuscript();
    const qsizetype caret = 7;
    QString replaced = text;
    replaced.replace(u"海雾"_s, u"晨光"_s);
    const struct {
        const char* row;
        std::function<void(ScriptTextView&, ScriptFindBar&)> command;
        // The text, the anchor and the caret afterwards.
        QString wantedText;
        qsizetype anchor;
        qsizetype position;
    } cases[] = {
        {"CtrlEnd", [](ScriptTextView& page, ScriptFindBar&) { QTest::keyClick(&page, Qt::Key_End, Qt::ControlModifier); },
         text, text.size(), text.size()},
        {"ShiftCtrlEnd",
         [](ScriptTextView& page, ScriptFindBar&) {
             QTest::keyClick(&page, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
         },
         text, caret, text.size()},
        {"CtrlA", [](ScriptTextView& page, ScriptFindBar&) { QTest::keyClick(&page, Qt::Key_A, Qt::ControlModifier); },
         text, 0, text.size()},
        {"SelectAllCommand", [](ScriptTextView& page, ScriptFindBar&) { page.selectWholeText(); }, text, 0, text.size()},
        {"ReplaceAll",
         [](ScriptTextView&, ScriptFindBar& bar) {
             bar.findField()->setText(u"海雾"_s);
             bar.replaceField()->setText(u"晨光"_s);
             bar.replaceAll();
         },
         replaced, replaced.lastIndexOf(u"晨光"_s) + 2, replaced.lastIndexOf(u"晨光"_s) + 2},
    };
    const ManualClock slowClock{std::chrono::milliseconds(5)};
    useAppendClock(slowClock);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.row);
        view.setRawText(text);
        ScriptFindBar bar(&view);
        putCaret(view, caret);
        const qsizetype head = view.scriptDocument()->textLength();
        test.command(view, bar);
        EXPECT_EQ(view.scriptDocument()->textLength(), head);
        EXPECT_EQ(view.textCursor().position(), caret);
        int steps = 0;
        for (qsizetype before = head; appendNext(); before = view.scriptDocument()->textLength()) {
            ++steps;
            EXPECT_LT(view.scriptDocument()->textLength() - before, text.size() / 3);
        }
        EXPECT_GT(steps, 2);
        EXPECT_EQ(view.toRawText(), test.wantedText);
        EXPECT_EQ(shownText(), test.wantedText);
        EXPECT_EQ(view.textCursor().anchor(), test.anchor);
        EXPECT_EQ(view.textCursor().position(), test.position);
        EXPECT_EQ(view.undoStack()->count(), test.wantedText == text ? 0 : 1);
        view.undoStack()->clear();
    }
}

// While a command waits for the rest of the text, the view goes on taking keys and clicks, and what the author
// does meanwhile wins over the command: typing goes where the caret stands and stays there, and a command
// given later replaces the one waiting. A modifier pressed alone does nothing to it.
TEST_F(ScriptTextViewChunkedLoad, WhatTheAuthorDoesWhileACommandWaitsWinsOverIt)
{
    const QString text = manuscript();
    const qsizetype caret = 7;
    const auto ctrlEnd = [](ScriptTextView& page) { QTest::keyClick(&page, Qt::Key_End, Qt::ControlModifier); };
    const auto ctrlA = [](ScriptTextView& page) { QTest::keyClick(&page, Qt::Key_A, Qt::ControlModifier); };
    const auto typeTwo = [](ScriptTextView& page) { typeText(page, u"甲乙"_s); };
    const QString typed = QString(text).insert(caret, u"甲乙"_s);
    const struct {
        const char* row;
        std::function<void(ScriptTextView&)> command;
        std::function<void(ScriptTextView&)> laterAction;
        QString wantedText;
        qsizetype anchor;
        qsizetype position;
    } cases[] = {
        {"TypingAfterCtrlEnd", ctrlEnd, typeTwo, typed, caret + 2, caret + 2},
        {"TypingAfterCtrlA", ctrlA, typeTwo, typed, caret + 2, caret + 2},
        {"TypingAfterSelectAllCommand", [](ScriptTextView& page) { page.selectWholeText(); }, typeTwo, typed,
         caret + 2, caret + 2},
        {"ArrowAfterCtrlEnd", ctrlEnd, [](ScriptTextView& page) { QTest::keyClick(&page, Qt::Key_Right); }, text,
         caret + 1, caret + 1},
        {"ClickAfterCtrlEnd", ctrlEnd,
         [](ScriptTextView& page) {
             const QPoint start = page.cursorRect(QTextCursor(page.document())).center();
             QTest::mouseClick(page.viewport(), Qt::LeftButton, {}, start);
         },
         text, 0, 0},
        {"CtrlEndAfterCtrlA", ctrlA, ctrlEnd, text, text.size(), text.size()},
        {"CtrlAloneAfterCtrlEnd", ctrlEnd,
         [](ScriptTextView& page) { QTest::keyClick(&page, Qt::Key_Control, Qt::ControlModifier); }, text,
         text.size(), text.size()},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.row);
        view.setRawText(text);
        putCaret(view, caret);
        test.command(view);
        ASSERT_TRUE(view.scriptDocument()->hasPendingText());
        test.laterAction(view);
        // Taken at once, before the rest of the text is in.
        EXPECT_EQ(view.toRawText(), test.wantedText);
        EXPECT_TRUE(view.scriptDocument()->hasPendingText());
        loadTheRest();
        EXPECT_EQ(view.toRawText(), test.wantedText);
        EXPECT_EQ(shownText(), test.wantedText);
        EXPECT_EQ(view.textCursor().anchor(), test.anchor);
        EXPECT_EQ(view.textCursor().position(), test.position);
        EXPECT_FALSE(view.isCommandWaiting());
    }
}

// The selection is offered to the clipboard and the primary selection as the text itself, with "\n" line
// breaks: all of a long text without a copy of it, a short part as its own text.
TEST_F(ScriptTextViewChunkedLoad, TheSelectionIsOfferedAsItsTextWithoutCopyingALongText)
{
    const QString text = manuscript() + u'\n' + manuscript() + u'\n' + u"末\u00a0行"_s;
    view.setRawText(text);
    loadTheRest();
    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    view.copy();
    const QMimeData* whole = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->text(), text);
    EXPECT_TRUE(whole->text().isSharedWith(view.toRawText()));

    const qsizetype start = text.indexOf(u"海雾"_s);
    const qsizetype end = text.indexOf(u"有人吗"_s, start);
    view.selectRange(TextRange{start, end - start});
    view.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text.mid(start, end - start));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(u'\n'));
}

}
