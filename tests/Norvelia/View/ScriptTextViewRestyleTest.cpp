/*
 * Checks how the view brings character and paragraph looks up to date, both line by line after an
 * edit and over the whole text. The fixture records the range of each line the view reports as
 * styled, and a spy on the document layout shows whether formats were really written. Edits leave
 * a dirty range, a restyle with an index of the current text clears it, and an outdated index is
 * turned away. Looks belong to the shared document, whereas the caret line, dimming and flash
 * belong to each view.
 */
#include "Norvelia/View/ScriptTextView.h"

#include "Kestrine/Texts/BuiltInScriptTemplates.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/ViewFonts.h"
#include "ScriptViewTestSupport.h"

#include <gmock/gmock.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;
using namespace ScriptViewTestSupport;

namespace {

// A scene heading and then 100 exchanges of a cue, a dialogue line and a blank line.
QString longManuscript()
{
    return repeatedLines({u"! 内 电台直播间 - 凌晨"_s, QString()}, {u"@许听"_s, u"# 这里是雾港夜航，下一封信。"_s, QString()}, 100);
}

class ScriptTextViewRestyle : public testing::Test {
protected:
    void SetUp() override
    {
        view.resize(900, 700);
        view.show();
        view.setRawText(longManuscript());
        styleAll(view);
        // Connected after the first full styling, so `styled` starts empty and holds only what a
        // test brings about.
        QObject::connect(&view, &ScriptTextView::lineStyled, &view, [this](TextRange range) { styled.append(range); });
    }

    // The lines of the current text whose ranges were restyled.
    QList<qsizetype> styledLines() const
    {
        // Ranges are matched against an index of the text as it is now. One recorded before a
        // later edit may no longer equal a line and is then left out, so tests read this right
        // after the restyle. The numbers keep the order in which the lines were styled.
        const ScriptIndex index(view.toRawText());
        QList<qsizetype> numbers;
        for (TextRange range : styled) {
            for (qsizetype number = 0; number < index.lines().size(); ++number) {
                if (index.lines()[number].range == range)
                    numbers.append(number);
            }
        }
        return numbers;
    }

    // The start of the body of line `number` of the current text.
    qsizetype lineStart(qsizetype number) const
    {
        // The body still includes the marker: in a dialogue line offset 0 is the "#", and offset 3
        // is the second character of the speech.
        return ScriptIndex(view.toRawText()).lines()[number].bodyRange.location;
    }

    SteppedIdleTurns idle;
    ScriptTextView view{idle.turns};
    QList<TextRange> styled;
};

TEST_F(ScriptTextViewRestyle, TypingInOneLineRestylesOnlyThatLine)
{
    // Line 150 is a dialogue line in the middle of the text.
    putCaret(view, lineStart(150) + 6);
    QSignalSpy layoutUpdates(view.document()->documentLayout(), &QAbstractTextDocumentLayout::update);
    typeText(view, u"甲"_s);
    // Typing itself updates the layout, so the count is taken here and the restyle is judged only
    // by what it adds.
    const qsizetype updatesByTyping = layoutUpdates.count();

    restyle(view);
    EXPECT_THAT(styledLines(), testing::ElementsAre(150));
    // The typed character already wears its line's look, so the restyle writes nothing.
    EXPECT_EQ(layoutUpdates.count(), updatesByTyping);
    EXPECT_EQ(view.activeStyledLineIndex(), 150);
    EXPECT_EQ(view.dirtyRange(), std::nullopt);
}

TEST_F(ScriptTextViewRestyle, InsertingALineRestylesTheLinesAtTheEditOnly)
{
    const QTextBlock dialogueLine = view.document()->findBlock(int(lineStart(150)));
    // A block's length includes its separator, so one less is the end of the line's text.
    putCaret(view, dialogueLine.position() + dialogueLine.length() - 1);
    QTest::keyClick(&view, Qt::Key_Return);
    typeText(view, u"+ 他关掉了话筒。"_s);
    restyle(view);
    // The split line, the new line, and the blank line below, whose spacing above follows the new line.
    EXPECT_THAT(styledLines(), testing::ElementsAre(150, 151, 152));
    EXPECT_EQ(ScriptIndex(view.toRawText()).lines()[151].role, LineRole::action);
    EXPECT_DOUBLE_EQ(paragraphAt(view, lineStart(151)).leftMargin(), 28);
}

// Loading must already write the final looks. The full restyle afterwards still reports its lines
// but has nothing to change, which shows as no layout update at all.
TEST_F(ScriptTextViewRestyle, LoadedScriptComesInWithTheLooksOfAFullRestyle)
{
    view.setTaggedEntities({ScriptEntity{u"沈默"_s, ScriptEntityKind::character}, ScriptEntity{u"木箱"_s, ScriptEntityKind::prop}});
    const QString sample = BuiltInScriptTemplates::echoExcerpt() + u"\n"_s;
    view.setRawText(sample);
    ASSERT_TRUE(view.styledIndex());
    EXPECT_EQ(view.styledIndex()->source(), sample);
    EXPECT_EQ(view.dirtyRange(), std::nullopt);

    QSignalSpy layoutUpdates(view.document()->documentLayout(), &QAbstractTextDocumentLayout::update);
    styled.clear();
    styleAll(view);
    EXPECT_FALSE(styled.isEmpty());
    EXPECT_EQ(layoutUpdates.count(), 0);
    restyle(view);
    EXPECT_EQ(layoutUpdates.count(), 0);

    // A name tagged after the load is written in.
    view.setTaggedEntities({ScriptEntity{u"许听"_s, ScriptEntityKind::character}});
    styleAll(view);
    // Also proves that the spy notices written formats, without which the zero counts above would
    // mean little.
    EXPECT_GT(layoutUpdates.count(), 0);
    EXPECT_EQ(formatAt(view, offsetOf(view, u"许听"_s)).background().color(),
              AdaptivePalette::characterTintColor().in(view.palette(), 0.11));
}

TEST_F(ScriptTextViewRestyle, IndexOfAnEarlierTextIsIgnored)
{
    const ScriptIndex before(view.toRawText());
    putCaret(view, lineStart(150) + 6);
    typeText(view, u"甲"_s);
    // The index was built before the character was typed, so its ranges no longer fit the text.
    // Applying it must style nothing and keep the earlier index in place.
    view.applyStyledIndex(before, false, false, false);
    EXPECT_TRUE(styled.isEmpty());
    EXPECT_NE(view.styledIndex()->source(), view.toRawText());

    restyle(view);
    EXPECT_THAT(styledLines(), testing::ElementsAre(150));
    EXPECT_EQ(view.styledIndex()->source(), view.toRawText());
}

// Styling goes through the same document as typing, so it could easily pass for a change. The test
// watches the view's edit signal, Qt's text change signal, the modified flag and the document's
// undo history, first without and then with a real edit between the restyles.
TEST_F(ScriptTextViewRestyle, RestylingIsNeitherAnEditNorAModification)
{
    ScriptTextDocument& document = *view.scriptDocument();
    QSignalSpy edits(&view, &ScriptTextView::charactersEdited);
    QSignalSpy modifications(&document, &QTextDocument::modificationChanged);
    QSignalSpy undoSteps(&document, &QTextDocument::undoCommandAdded);
    QSignalSpy qtTextChanges(&view, &QTextEdit::textChanged);

    view.setRawText(longManuscript());
    EXPECT_EQ(edits.count(), 0);
    EXPECT_FALSE(document.isModified());
    // Loading may switch the modified flag back and forth; only what styling does is to be
    // counted.
    modifications.clear();
    styleAll(view);
    view.setFontScale(1.2);
    EXPECT_FALSE(document.isModified());
    EXPECT_EQ(modifications.count(), 0);
    EXPECT_EQ(edits.count(), 0);
    const qsizetype textChangesByLoading = qtTextChanges.count();

    putCaret(view, lineStart(10));
    typeText(view, u"甲"_s);
    ASSERT_EQ(edits.count(), 1);
    // The signal gives the place, the number of characters removed and the number added: one
    // character put in and none taken out.
    EXPECT_EQ(edits.first().at(0).toLongLong(), lineStart(10));
    EXPECT_EQ(edits.first().at(1).toLongLong(), 0);
    EXPECT_EQ(edits.first().at(2).toLongLong(), 1);
    EXPECT_TRUE(document.isModified());
    styleAll(view);
    restyle(view);
    EXPECT_TRUE(document.isModified());
    EXPECT_EQ(modifications.count(), 1);
    EXPECT_EQ(edits.count(), 1);
    EXPECT_EQ(qtTextChanges.count(), textChangesByLoading + 1);
    // Even the typed character adds nothing to the undo history of QTextDocument; the view keeps
    // its own undo stack.
    EXPECT_EQ(undoSteps.count(), 0);
    EXPECT_FALSE(document.isUndoAvailable());
}

TEST_F(ScriptTextViewRestyle, WindowsLineBreaksBecomeLineFeeds)
{
    // The stored text must have the same offsets as the string handed to the index. A carriage
    // return left in would shift the ranges of the lines after it.
    view.setRawText(u"! 内 码头 - 夜\r\n\r\n+ 海雾漫过栈桥。\r\n"_s);
    EXPECT_EQ(view.toRawText(), u"! 内 码头 - 夜\n\n+ 海雾漫过栈桥。\n"_s);
    styleAll(view);
    ASSERT_TRUE(view.styledIndex());
    EXPECT_EQ(ViewFonts::logicalSize(formatAt(view, 3).font()), 16.5);
    EXPECT_DOUBLE_EQ(paragraphAt(view, offsetOf(view, u"海雾"_s)).leftMargin(), 28);
}

TEST_F(ScriptTextViewRestyle, FontScaleIsClampedAndRestylesOnlyWhenItMoves)
{
    view.setFontScale(2);
    EXPECT_EQ(view.fontScale(), ScriptTextView::largestFontScale);
    const QList<ScriptLine> lines = ScriptIndex(view.toRawText()).lines();
    // A new scale styles each line once; lines with an empty range are not reported, so the
    // expected count leaves them out.
    EXPECT_EQ(styled.size(), std::count_if(lines.cbegin(), lines.cend(), [](const ScriptLine& line) {
                  return line.range.length > 0;
              }));
    // 17.5 x 1.45 = 25.375, to the nearest half.
    EXPECT_EQ(ViewFonts::logicalSize(formatAt(view, lineStart(3) + 3).font()), 25.5);

    view.setFontScale(0.5);
    EXPECT_EQ(view.fontScale(), ScriptTextView::smallestFontScale);
    view.setFontScale(1.0);
    styled.clear();
    // The small step is stored but changes no look: 17.5 x 1.0005 = 17.50875 still rounds to 17.5.
    view.setFontScale(1.0005);
    EXPECT_TRUE(styled.isEmpty());
    EXPECT_EQ(view.fontScale(), 1.0005);
}

TEST_F(ScriptTextViewRestyle, AppearanceSwitchRestylesWithTheOtherColours)
{
    const qsizetype dialogue = lineStart(3);
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    // Only the window colours are changed, to make the palette dark. The paper colour checked
    // below is one the view sets for itself, and the text is recoloured without a call to restyle.
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, Qt::white);
    // Qt hands the application palette to the windows through posted events.
    QApplication::setPalette(dark);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    EXPECT_EQ(appearanceShownBy(view.palette()), Appearance::dark);
    EXPECT_EQ(formatAt(view, dialogue + 3).foreground().color(), AdaptivePalette::inkColor().dark);
    EXPECT_EQ(formatAt(view, dialogue).foreground().color(),
              AdaptivePalette::tertiaryInkColor().resolved(Appearance::dark, 0.07));
    EXPECT_EQ(view.palette().color(QPalette::Base), AdaptivePalette::paperColor().dark);

    // Going back tests the other direction and also leaves the application palette as later tests
    // expect it.
    QApplication::setPalette(light);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    EXPECT_EQ(appearanceShownBy(view.palette()), Appearance::light);
    EXPECT_EQ(formatAt(view, dialogue + 3).foreground().color(), AdaptivePalette::inkColor().light);
}

TEST_F(ScriptTextViewRestyle, SecondPageShowsOnlyItsOwnCaretLineAndDimming)
{
    // Built on the first view's document, so both show the same text and formats while each has
    // its own caret and overlays.
    ScriptTextView secondPage(view.scriptDocument());
    secondPage.setSecondaryMirror(true);
    secondPage.setDualPagePane(true);
    secondPage.resize(900, 700);
    QList<TextRange> styledBySecondPage;
    QObject::connect(&secondPage, &ScriptTextView::lineStyled, &secondPage,
                     [&](TextRange range) { styledBySecondPage.append(range); });
    styleAll(secondPage);
    // The formats are already in the shared document. As a mirror, the second page leaves them to
    // the first and reports no styled line.
    EXPECT_TRUE(styledBySecondPage.isEmpty());

    const qsizetype firstPageLine = lineStart(3);
    const qsizetype secondPageLine = lineStart(6);
    putCaret(view, firstPageLine + 3);
    putCaret(secondPage, secondPageLine + 3);
    EXPECT_NE(overlayColorAt(view, firstPageLine), std::nullopt);
    EXPECT_EQ(overlayColorAt(view, secondPageLine), std::nullopt);
    EXPECT_NE(overlayColorAt(secondPage, secondPageLine), std::nullopt);
    EXPECT_EQ(overlayColorAt(secondPage, firstPageLine), std::nullopt);

    view.setImmersiveDimmingEnabled(true);
    const QColor faintInk = AdaptivePalette::inkColor().in(view.palette(), 0.3);
    EXPECT_EQ(overlayColorAt(view, lineStart(100)), faintInk);
    // Dimming was switched on for the first page alone, so the same place on the second page must
    // have no overlay.
    EXPECT_EQ(overlayColorAt(secondPage, lineStart(100)), std::nullopt);

    view.flashLine(firstPageLine);
    EXPECT_TRUE(view.lineFlash().isShown());
    EXPECT_FALSE(secondPage.lineFlash().isShown());
}

// With the caret in a dialogue line, the line directly above stays in full ink too, so the speaker
// can still be read. Other lines go faint.
TEST_F(ScriptTextViewRestyle, DimmingKeepsTheCueOfADialogueLine)
{
    view.setRawText(u"@沈默\n# 有人吗？\n\n@许听\n¥ （画外）\n# 信早就寄出去了。\n\n+ 海雾。"_s);
    styleAll(view);
    const Appearance appearance = appearanceShownBy(view.palette());
    const QColor fullInk = AdaptivePalette::inkColor().resolved(appearance);
    const QColor faintInk = AdaptivePalette::inkColor().resolved(appearance, 0.3);
    view.setImmersiveDimmingEnabled(true);

    putCaret(view, offsetOf(view, u"有人吗"_s));
    EXPECT_EQ(overlayColorAt(view, offsetOf(view, u"沈默"_s)), fullInk);
    EXPECT_EQ(overlayColorAt(view, offsetOf(view, u"有人吗"_s)), fullInk);
    EXPECT_EQ(overlayColorAt(view, offsetOf(view, u"海雾"_s)), faintInk);

    // Here the direction stands between cue and dialogue. It is the line kept in full ink, and the
    // cue two lines up is dimmed.
    putCaret(view, offsetOf(view, u"信早就"_s));
    EXPECT_EQ(overlayColorAt(view, offsetOf(view, u"画外"_s)), fullInk);
    EXPECT_EQ(overlayColorAt(view, offsetOf(view, u"许听"_s)), faintInk);

    view.setImmersiveDimmingEnabled(false);
    EXPECT_EQ(overlayColorAt(view, offsetOf(view, u"海雾"_s)), std::nullopt);
}

}
