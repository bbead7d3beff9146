/*
 * Checks that dictated text still being recognised is shown in a paler ink, and that this look
 * goes once the text becomes final, is edited or is undone. The fixture loads a short script, puts
 * partial text at its end and compares colours by position, taking an overlay before the
 * character's own format. Two tests also grab the painted viewport and compare grey levels. The
 * last test repeats the checks on two pages that show one text, each with its own overlays.
 * Partial text is put in first, since the checks need the live range it returns.
 */
#include "ScriptInputTestSupport.h"

#include "Norvelia/Kit/AdaptivePalette.h"

#include <array>
#include <functional>

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace Kestrine;
using namespace ScriptInputTestSupport;
using namespace ScriptViewTestSupport;

namespace {

// The ink of partial dictated text in the appearance the view shows now.
QColor paleInk(const ScriptTextView& view)
{
    return AdaptivePalette::inkColor().in(view.palette(), 0.58);
}

// The colour the view paints the character at `position` in: Qt paints the first overlay that covers it,
// else the character's own format.
QColor shownColorAt(const ScriptTextView& view, qsizetype position)
{
    return overlayColorAt(view, position).value_or(formatAt(view, position).foreground().color());
}

// The darkest pixel of the live text is well lighter than that of the typed text before it on its line: ink
// at 0.58 on paper lies over a third of the way from typed text to the paper.
void expectPaintedPale(const ScriptTextView& view, const QImage& image, TextRange live)
{
    // The darkest pixel of a stretch of text on one line, the caret after it left out.
    const auto darkestIn = [&](TextRange range) {
        // This is a copy of the view's cursor, so measuring moves neither the caret nor the
        // selection.
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(int(range.location));
        const QRect first = view.cursorRect(cursor);
        cursor.setPosition(int(range.end()));
        const QRect last = view.cursorRect(cursor);
        int darkest = 255;
        for (int y = first.top(); y <= last.bottom(); ++y) {
            // The scan keeps two pixels away from both ends, so that a neighbouring glyph or the
            // caret is not taken for ink of the range. Both ends must lie on one line, or the
            // rectangle between the two cursor positions would not enclose the text.
            for (int x = first.left() + 2; x < last.left() - 2; ++x)
                darkest = std::min(darkest, qGray(image.pixel(x, y)));
        }
        return darkest;
    };
    const int paper = qGray(view.palette().color(QPalette::Base).rgb());
    const int typed = darkestIn(TextRange{offsetOf(view, u"她说道"_s), 3});
    const int dictated = darkestIn(live);
    // With paper at 255 and typed ink at 30, for example, the difference must exceed 75, so the
    // darkest dictated pixel must be above 105. Ink at 0.58 would give about 124 there. The
    // comparison needs dark ink on light paper; the next check makes sure that something was
    // painted at all.
    EXPECT_GT(dictated - typed, (paper - typed) / 3) << typed << " " << dictated << " " << paper;
    EXPECT_LT(dictated, paper);
}

class ScriptTextViewDictationLook : public ::testing::Test {
protected:
    // Tests call this again inside their loops to load the script afresh into the same view. It
    // resets the text and `start`, which is 12 for this script, but not the font scale or the
    // dimming.
    void SetUp() override
    {
        showFocused(view);
        loadMarked(view, u"# 第一场\n林夏\n她说道‸"_s);
        start = view.toRawText().size();
    }

    void TearDown() override
    {
        QApplication::setPalette(original);
        // Qt hands the application palette to the windows through posted events.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    }

    // Shows partial text at the end of the script and restyles it, as the editor window does after each
    // partial result.
    TextRange putPartial(const QString& text, qsizetype replaced = 0)
    {
        // `replaced` is the length of the previous partial text, which always begins at `start`.
        // The last argument, false, says that the text is not final yet, so the returned range
        // stays live.
        const std::optional<TextRange> live = view.replaceTextForDictation(text, TextRange{start, replaced}, false);
        EXPECT_TRUE(live);
        restyle(view);
        return live.value_or(TextRange{});
    }

    void expectShownIn(TextRange range, const QColor& color, const char* row)
    {
        for (qsizetype position = range.location; position < range.end(); ++position)
            EXPECT_EQ(shownColorAt(view, position), color) << row << " at " << position;
    }

    // Read while the fixture is built, before a test can set another palette, so TearDown has the
    // right one to put back.
    const QPalette original = QApplication::palette();
    // Declared before the view because the view is built from its turns; members are also
    // destroyed in reverse order, so it outlasts the view.
    SteppedIdleTurns idle;
    ScriptTextView view{idle.turns};
    qsizetype start = 0;
};

}

// Runs each way of restyling over live text and compares colours before and after. The expected
// ink is read from the view's palette each time, so in the appearance row the second check asks
// for the dark variant.
TEST_F(ScriptTextViewDictationLook, LiveTextStaysPaleThroughEveryRestyle)
{
    const struct {
        const char* row;
        std::function<void(ScriptTextView&)> restyleBy;
    } cases[] = {
        {"incremental", [](ScriptTextView& shown) { restyle(shown); }},
        {"full", [](ScriptTextView& shown) { styleAll(shown); }},
        {"font step", [](ScriptTextView& shown) { shown.setFontScale(1.2); }},
        {"appearance", [](ScriptTextView&) {
             QApplication::setPalette(applicationPalette(Appearance::dark));
             QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
         }},
        {"focus mode", [](ScriptTextView& shown) {
             // Dimming brings overlays of its own. Since the first overlay over a character wins,
             // the live text must still come out in its own pale ink.
             shown.setImmersiveDimmingEnabled(true);
             restyle(shown);
         }},
    };
    for (const auto& testCase : cases) {
        // Google Test has already run SetUp once; this call and the TearDown at the end of the
        // loop give each row a fresh script and the original palette. If the assertion below
        // leaves the loop early, the framework's own TearDown still restores the palette.
        SetUp();
        const TextRange live = putPartial(u"你好"_s);
        expectShownIn(live, paleInk(view), testCase.row);
        testCase.restyleBy(view);
        ASSERT_EQ(view.liveDictationRange(), live) << testCase.row;
        expectShownIn(live, paleInk(view), testCase.row);
        // The name on the line above was typed, not dictated. It guards against a restyle that
        // turns the whole text pale and so passes the checks on the live range.
        EXPECT_NE(shownColorAt(view, offsetOf(view, u"林夏"_s)), paleInk(view)) << testCase.row;
        // SetUp leaves these two settings alone, so they would carry over from their rows into the
        // next one.
        view.setImmersiveDimmingEnabled(false);
        view.setFontScale(1.0);
        TearDown();
    }
}

TEST_F(ScriptTextViewDictationLook, EachPartialResultReplacesThePaleText)
{
    putPartial(u"你"_s);
    // The second result replaces the one character of the first: range {12, 1} becomes {12, 3}.
    // With a length of 0 the text would read 你 twice.
    const TextRange live = putPartial(u"你好吗"_s, 1);
    EXPECT_EQ(view.toRawText().mid(start), u"你好吗"_s);
    expectShownIn(live, paleInk(view), "longer partial");
}

// Each row ends the live text in a different way and names what must be left after `start`. The
// colours are checked once before a restyle and once after it, because the pale look must not wait
// for the next styling pass to go.
TEST_F(ScriptTextViewDictationLook, ThePaleLookEndsWithTheLiveText)
{
    const struct {
        const char* row;
        std::function<void(ScriptTextView&, TextRange)> end;
        QString left;
    } cases[] = {
        {"final text over it",
         [](ScriptTextView& shown, TextRange live) { shown.replaceTextForDictation(u"你好。"_s, live, true); },
         u"你好。"_s},
        {"final text after it is taken away",
         [](ScriptTextView& shown, TextRange live) {
             // Empty text takes the partial result out, and the final text then goes in at the
             // same place over an empty range. The live state must not survive the gap between the
             // two calls.
             shown.replaceTextForDictation(QString(), live, false);
             shown.replaceTextForDictation(u"你好。"_s, TextRange{live.location, 0}, true);
         },
         u"你好。"_s},
        {"an edit that touches it", [](ScriptTextView& shown, TextRange) { QTest::keyClick(&shown, Qt::Key_Backspace); },
         u"你"_s},
        {"undo", [](ScriptTextView& shown, TextRange) { shown.undoStep(); }, QString()},
    };
    for (const auto& testCase : cases) {
        SetUp();
        const TextRange live = putPartial(u"你好"_s);
        testCase.end(view, live);
        EXPECT_EQ(view.liveDictationRange(), std::nullopt) << testCase.row;
        EXPECT_EQ(view.toRawText().mid(start), testCase.left) << testCase.row;
        // At once, before any restyle, and after one.
        for (qsizetype position = start; position < start + testCase.left.size(); ++position)
            EXPECT_NE(shownColorAt(view, position), paleInk(view)) << testCase.row;
        // Looks at the overlays themselves, since one left behind with an empty or shifted range
        // would escape the check by position. In the undo row nothing is left after `start`, so
        // this is the check that counts.
        for (const QTextEdit::ExtraSelection& overlay : view.extraSelections())
            EXPECT_NE(overlay.format.foreground().color(), paleInk(view)) << testCase.row;
        restyle(view);
        for (qsizetype position = start; position < start + testCase.left.size(); ++position)
            EXPECT_EQ(shownColorAt(view, position), formatAt(view, position).foreground().color()) << testCase.row;
    }
}

TEST_F(ScriptTextViewDictationLook, PaleTextIsPaintedPale)
{
    // Focus mode is tried as well because its dimming also works through overlays, and only the
    // painted pixels show which of them wins.
    for (const bool isFocusMode : {false, true}) {
        SCOPED_TRACE(isFocusMode ? "focus mode" : "plain");
        SetUp();
        const TextRange live = putPartial(u"说话中说话中"_s);
        view.setImmersiveDimmingEnabled(isFocusMode);
        styleAll(view);
        const QImage image = view.viewport()->grab().toImage();
        // The picture is there for a person to look at. The result of saving is not checked, so a
        // failed write does not fail the test.
        image.save(u"/tmp/live-dictation-look%1.png"_s.arg(isFocusMode ? u"-focus"_s : QString()));
        expectPaintedPale(view, image, live);
    }
}

TEST(ScriptTextViewDictationLookPages, LiveTextIsPaleOnBothPagesWhereverItMovesUntilItEnds)
{
    DualPages pages;
    const std::array<ScriptTextView*, 2> both {pages.firstPage, pages.secondPage};
    loadMarked(*pages.firstPage, u"# 第一场\n林夏\n她说道‸"_s);
    styleAll(*pages.secondPage);
    const qsizetype start = pages.firstPage->toRawText().size();
    // Overlays belong to a view and not to the document, so the colours are read from each page
    // and compared with that page's own palette.
    const auto expectPaleOnBothPages = [&](TextRange live, const char* row) {
        for (ScriptTextView* page : both) {
            SCOPED_TRACE(page == pages.firstPage ? "first page" : "second page");
            for (qsizetype position = live.location; position < live.end(); ++position)
                EXPECT_EQ(shownColorAt(*page, position), paleInk(*page)) << row << " at " << position;
            EXPECT_NE(shownColorAt(*page, offsetOf(*page, u"林夏"_s)), paleInk(*page)) << row;
        }
    };

    // Dictated into the first page; the window restyles both pages after each partial result.
    const std::optional<TextRange> live =
        pages.firstPage->replaceTextForDictation(u"说话中说话中"_s, TextRange{start, 0}, false);
    // The range is dereferenced from here on, so the test has to stop if the text was refused.
    ASSERT_TRUE(live);
    expectPaleOnBothPages(*live, "put in");
    for (ScriptTextView* page : both)
        restyle(*page);
    expectPaleOnBothPages(*live, "restyled");
    pages.window.grab().save(u"/tmp/live-dictation-two-pages.png"_s);
    for (ScriptTextView* page : both) {
        SCOPED_TRACE(page == pages.firstPage ? "first page painted" : "second page painted");
        expectPaintedPale(*page, page->viewport()->grab().toImage(), *live);
    }

    // An edit on the second page above it moves it on both pages.
    QTextCursor above = pages.secondPage->textCursor();
    // One character at the very start shifts the live range from {12, 6} to {13, 6}. The edit is
    // made on the page that was not dictated into, so the range has to follow changes of the
    // shared text and not only those of its own page.
    above.setPosition(0);
    above.insertText(u"甲"_s);
    const TextRange moved {live->location + 1, live->length};
    ASSERT_EQ(pages.firstPage->liveDictationRange(), moved);
    for (ScriptTextView* page : both)
        restyle(*page);
    expectPaleOnBothPages(moved, "moved");

    // The final text must replace the moved range; the old one would cut into the typed text
    // before it. No restyle follows, so both pages have to drop their pale overlays by themselves.
    pages.firstPage->replaceTextForDictation(u"说话中。"_s, moved, true);
    for (ScriptTextView* page : both) {
        SCOPED_TRACE(page == pages.firstPage ? "first page at the end" : "second page at the end");
        for (const QTextEdit::ExtraSelection& overlay : page->extraSelections())
            EXPECT_NE(overlay.format.foreground().color(), paleInk(*page));
    }
}
