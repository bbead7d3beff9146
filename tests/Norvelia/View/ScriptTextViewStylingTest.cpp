/*
 * Checks how the view turns raw script text into paragraph margins, fonts, colours and overlays.
 * The fixture loads one manuscript and styles it from a fresh index; the tests then find a line by
 * its text and read the formats at offsets counted from its marker. Character formats hold the
 * look away from the caret, while the caret's line is brought out by overlays laid on top, so the
 * two are read separately. A test that loads other text has to style again before it reads
 * formats.
 */
#include "Norvelia/View/ScriptTextView.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/ViewFonts.h"
#include "ScriptViewTestSupport.h"

#include <gmock/gmock.h>

#include <QAbstractTextDocumentLayout>
#include <QTextLayout>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;
using namespace ScriptViewTestSupport;

namespace {

// The markers are part of these strings and of the offsets: a marker and its space take 2 units,
// so the heading's own text starts at offset 2.
const QString scene = u"! 内 旧码头仓库 - 夜"_s;
const QString markedAction = u"+ **沈默** 推开生锈的铁门。"_s;
const QString plainAction = u"海雾漫过栈桥，航标灯在灰白的水汽里明灭不定。"_s;
const QString cue = u"@沈默"_s;
const QString paren = u"¥ （压低声音）"_s;
const QString dialogue = u"# 有人吗？我是来取信的。"_s;
const QString transition = u"【切至】"_s;

const QString manuscript = QStringList{scene, QString(), markedAction, plainAction, QString(), cue, paren, dialogue,
                                       transition}
                               .join(u'\n');

class ScriptTextViewStyling : public testing::Test {
protected:
    void SetUp() override
    {
        // Wide enough that the right margins of 136 and 108 leave room for text; shown and sized
        // before styling so that positions are measured at this width.
        view.resize(1000, 800);
        view.show();
        view.setRawText(manuscript);
        styleAll(view);
    }

    // Expected colours are resolved for the appearance the view's palette shows, so the tests hold
    // in light and dark alike.
    QColor ink(qreal alpha = 1.0) const { return AdaptivePalette::inkColor().resolved(appearance(), alpha); }
    QColor faint(qreal alpha) const { return AdaptivePalette::tertiaryInkColor().resolved(appearance(), alpha); }
    QColor accent(qreal alpha) const { return AdaptivePalette::accentColor().resolved(appearance(), alpha); }
    Appearance appearance() const { return appearanceShownBy(view.palette()); }

    // Where the character at `position` stands on its line, from the left edge of the text column.
    qreal xOf(qsizetype position)
    {
        const QTextBlock block = view.document()->findBlock(int(position));
        // The rectangle is not used. Asking for it makes the layout lay out this block, whose
        // lines are read next; a block without lines would give an invalid QTextLine.
        view.document()->documentLayout()->blockBoundingRect(block);
        const QTextLine line = block.layout()->lineForTextPosition(int(position - block.position()));
        return line.cursorToX(int(position - block.position()));
    }

    // Declared before the view because members are built in this order and the view's constructor
    // takes `idle.turns`; it is also destroyed after the view.
    SteppedIdleTurns idle;
    ScriptTextView view{idle.turns};
};

TEST_F(ScriptTextViewStyling, RolesSetTheirParagraphs)
{
    struct Row {
        const char* name;
        QString line;
        Qt::Alignment alignment;
        qreal leftMargin;
        qreal rightMargin;
        // Spacing before plus the spacing after the line above.
        qreal topMargin;
    };
    // In `topMargin` the second term comes from the line above in the manuscript: 2 after a blank
    // line, a cue or a parenthetical, 7 after an action, 6.5 after a dialogue. The transition
    // follows the dialogue, so it expects 8 + 6.5 = 14.5.
    const Row rows[] = {
        {"MarkedActionHangsItsMarker", markedAction, Qt::AlignLeft, 28, 0, 0 + 2},
        {"PlainActionLinesUpWithMarkedText", plainAction, Qt::AlignLeft, 28, 0, 0 + 7},
        {"CueIsCentred", cue, Qt::AlignHCenter, 0, 0, 11 + 2},
        {"ParentheticalStandsInItsColumn", paren, Qt::AlignLeft, 136, 136, 0 + 2},
        {"DialogueStandsInItsColumn", dialogue, Qt::AlignLeft, 108, 108, 0 + 2},
        {"TransitionIsRightAligned", transition, Qt::AlignRight, 0, 0, 8 + 6.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTextBlockFormat paragraph = paragraphAt(view, offsetOf(view, row.line));
        // The mask drops vertical alignment flags, which would otherwise make the comparison fail.
        EXPECT_EQ(paragraph.alignment() & Qt::AlignHorizontal_Mask, row.alignment);
        EXPECT_DOUBLE_EQ(paragraph.leftMargin(), row.leftMargin);
        EXPECT_DOUBLE_EQ(paragraph.rightMargin(), row.rightMargin);
        EXPECT_DOUBLE_EQ(paragraph.topMargin(), row.topMargin);
    }
}

TEST_F(ScriptTextViewStyling, MarkersHangLeftOfTheirText)
{
    struct Row {
        const char* name;
        QString line;
        qsizetype markerLength;
        qreal textX;
    };
    // `textX` equals the left margin of the same role, 28, 136 or 108: the text starts on the
    // margin and the marker hangs outside it. The cue is left out because it is centred together
    // with its marker.
    const Row rows[] = {
        {"SceneHeading", scene, 2, 28},
        {"Action", markedAction, 2, 28},
        {"Parenthetical", paren, 2, 136},
        {"Dialogue", dialogue, 2, 108},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const qsizetype start = offsetOf(view, row.line);
        // Glyph advances are fractional and depend on the font, hence the tolerance of half a
        // pixel.
        EXPECT_NEAR(xOf(start + row.markerLength), row.textX, 0.5);
        EXPECT_LT(xOf(start), xOf(start + row.markerLength));
    }
}

TEST_F(ScriptTextViewStyling, CueKeepsItsMarkerInTheCentredText)
{
    const qsizetype start = offsetOf(view, cue);
    const QTextBlockFormat paragraph = paragraphAt(view, start);
    // No indent and no margin: a hanging marker would shift the centred line. The marker also
    // carries no letter spacing of its own, which would change the width being centred.
    EXPECT_DOUBLE_EQ(paragraph.textIndent(), 0);
    EXPECT_DOUBLE_EQ(paragraph.leftMargin(), 0);
    EXPECT_EQ(formatAt(view, start).foreground().color(), faint(0.07));
    EXPECT_FALSE(formatAt(view, start).hasProperty(QTextFormat::FontLetterSpacing));
}

TEST_F(ScriptTextViewStyling, MarkersAreFaintAwayFromTheCaretAndShowOnItsLine)
{
    const qsizetype dialogueStart = offsetOf(view, dialogue);
    const qsizetype sceneStart = offsetOf(view, scene);
    // With a marker length of 2, offset 0 is the "#" in its small faint look and offset 2 is the
    // first character of the speech in full ink.
    EXPECT_EQ(formatAt(view, dialogueStart).foreground().color(), faint(0.07));
    EXPECT_EQ(ViewFonts::logicalSize(formatAt(view, dialogueStart).font()), 12.5);
    EXPECT_EQ(formatAt(view, dialogueStart + 2).foreground().color(), ink());
    EXPECT_EQ(formatAt(view, sceneStart).foreground().color(), accent(0.14));
    EXPECT_EQ(ViewFonts::logicalSize(formatAt(view, sceneStart).font()), 16.5);

    // Moving the caret is enough to change the overlays; nothing is restyled here. Offset 5 lies
    // in the text, so the marker shows for a caret anywhere on its line and not just beside it.
    putCaret(view, dialogueStart + 5);
    EXPECT_EQ(view.activeStyledLineIndex(), 7);
    EXPECT_EQ(overlayColorAt(view, dialogueStart), faint(0.88));
    EXPECT_EQ(overlayColorAt(view, sceneStart), std::nullopt);
    // The stored format keeps its faint colour under the overlay, so nothing has to be restored
    // when the caret leaves.
    EXPECT_EQ(formatAt(view, dialogueStart).foreground().color(), faint(0.07));

    putCaret(view, sceneStart + 4);
    EXPECT_EQ(overlayColorAt(view, sceneStart), accent(1.0));
    EXPECT_EQ(overlayColorAt(view, dialogueStart), std::nullopt);
}

TEST_F(ScriptTextViewStyling, BoldMarkupShowsBoldTextAndFaintMarkers)
{
    const qsizetype start = offsetOf(view, markedAction);
    // From the line's start, 2 and 3 are the opening asterisks, 4 and 5 the name, 6 and 7 the
    // closing ones. So `opening + 2` is bold text, `opening + 4` the closing marker, and `start +
    // 10` plain text after it.
    const qsizetype opening = start + 2;
    EXPECT_GE(formatAt(view, opening + 2).font().weight(), QFont::Bold);
    EXPECT_EQ(formatAt(view, opening).foreground().color(), faint(0.06));
    EXPECT_EQ(ViewFonts::logicalSize(formatAt(view, opening).font()), 12);
    EXPECT_LT(formatAt(view, start + 10).font().weight(), QFont::Bold);

    // The caret is on the line but outside the bold part. Both pairs of asterisks get an overlay,
    // and the name between them gets none.
    putCaret(view, start + 12);
    EXPECT_EQ(overlayColorAt(view, opening), faint(0.55));
    EXPECT_EQ(overlayColorAt(view, opening + 4), faint(0.55));
    EXPECT_EQ(overlayColorAt(view, opening + 2), std::nullopt);
}

TEST_F(ScriptTextViewStyling, LongerTaggedNameWinsWhereNamesOverlap)
{
    view.setRawText(u"+ 张三丰和张三，+张三\n@张三"_s);
    // The shorter name is listed before the longer one, so the result cannot come from the order
    // of the list. The "+" entity tests a name that looks like a marker.
    view.setTaggedEntities({ScriptEntity{u"张三"_s, ScriptEntityKind::character}, ScriptEntity{u"+"_s, ScriptEntityKind::scene},
                            ScriptEntity{u"张三丰"_s, ScriptEntityKind::prop}});
    styleAll(view);
    const auto tint = [&](qsizetype position) { return formatAt(view, position).background().color(); };
    const QColor prop = AdaptivePalette::propTintColor().resolved(appearance(), 0.11);
    const QColor character = AdaptivePalette::characterTintColor().resolved(appearance(), 0.11);
    const QColor sceneTint = AdaptivePalette::sceneTintColor().resolved(appearance(), 0.11);
    // Offsets 2 to 4 are the three-character name, 5 is the word between, 6 and 7 the
    // two-character name, 9 the "+" inside the text. The short name also fits at 2 and 3 but must
    // not take them from the longer one.
    for (qsizetype position : {2, 3, 4})
        EXPECT_EQ(tint(position), prop) << position;
    EXPECT_EQ(formatAt(view, 5).background().style(), Qt::NoBrush);
    EXPECT_EQ(tint(6), character);
    EXPECT_EQ(tint(7), character);
    // The "+" of the marker is not searched; the one inside the text is a name.
    EXPECT_EQ(formatAt(view, 0).background().style(), Qt::NoBrush);
    EXPECT_EQ(tint(9), sceneTint);
    EXPECT_EQ(formatAt(view, 6).underlineStyle(), QTextCharFormat::SingleUnderline);
    EXPECT_EQ(formatAt(view, 6).underlineColor(), AdaptivePalette::characterTintColor().resolved(appearance(), 0.38));
    // The cue's name is highlighted after its marker.
    EXPECT_EQ(tint(offsetOf(view, u"@张三"_s) + 1), character);
}

TEST_F(ScriptTextViewStyling, TaggedNamesAreTintedInAnySpellingOfTheirCharacters)
{
    // The first spelling writes the accented letter as "e" plus a combining accent, 5 units; the
    // second as one character, 4 units. The tagged name uses the second and has to match both.
    view.setRawText(u"+ 走进Cafe\u0301，点了Caf\u00e9\n+ 张三\u0301和张三"_s);
    view.setTaggedEntities({ScriptEntity{u"Caf\u00e9"_s, ScriptEntityKind::prop},
                            ScriptEntity{u"张三"_s, ScriptEntityKind::character}});
    styleAll(view);
    const auto isTinted = [&](qsizetype position) {
        return formatAt(view, position).background().style() != Qt::NoBrush;
    };
    const QColor prop = AdaptivePalette::propTintColor().resolved(appearance(), 0.11);
    const qsizetype decomposed = offsetOf(view, u"Cafe\u0301"_s);
    // The tint covers the matched text's own length, 5 units here and not the 4 of the tagged
    // name, so the combining accent is tinted too.
    for (qsizetype position = decomposed; position < decomposed + 5; ++position)
        EXPECT_EQ(formatAt(view, position).background().color(), prop) << position;
    const qsizetype composed = offsetOf(view, u"Caf\u00e9"_s);
    for (qsizetype position = composed; position < composed + 4; ++position)
        EXPECT_EQ(formatAt(view, position).background().color(), prop) << position;
    // The name with a mark on its last ideograph is another name; the one after it is tinted.
    const qsizetype marked = offsetOf(view, u"张三\u0301"_s);
    EXPECT_FALSE(isTinted(marked));
    EXPECT_FALSE(isTinted(marked + 1));
    // From `marked`, 0 and 1 are the ideographs, 2 the combining mark, 3 the word between, and 4
    // and 5 the plain name.
    EXPECT_TRUE(isTinted(marked + 4));
    EXPECT_TRUE(isTinted(marked + 5));
}

TEST_F(ScriptTextViewStyling, NoteModeStylesHeadingsAndBody)
{
    view.setRawText(u"## 人物小传\n沈默，**三十岁**，守灯人。\n"_s);
    // Overlays and the active range follow the caret, so it is put on the heading before they are
    // read.
    putCaret(view, 0);
    styleAll(view, false, true);
    EXPECT_TRUE(view.isNoteMode());
    EXPECT_EQ(ViewFonts::logicalSize(formatAt(view, 4).font()), 20);
    EXPECT_EQ(formatAt(view, 0).foreground().color(), faint(0.08));
    EXPECT_EQ(overlayColorAt(view, 0), faint(0.85));
    // Two hashes, a space, four characters and the line break make 8: the range includes the
    // break.
    EXPECT_EQ(view.activeNoteLineRange(), (TextRange{0, 8}));
    const qsizetype body = offsetOf(view, u"沈默"_s);
    EXPECT_EQ(ViewFonts::logicalSize(formatAt(view, body).font()), 17.5);
    EXPECT_DOUBLE_EQ(paragraphAt(view, body).topMargin(), 6);
    EXPECT_GE(formatAt(view, offsetOf(view, u"三十岁"_s)).font().weight(), QFont::Bold);
}

TEST_F(ScriptTextViewStyling, CodeViewShowsEveryLineInOneMonospacedLook)
{
    // In the styled script this caret would light up the dialogue's marker; the code view must
    // show no overlay and no active line in spite of it.
    putCaret(view, offsetOf(view, dialogue));
    styleAll(view, true, false);
    EXPECT_TRUE(view.extraSelections().isEmpty());
    EXPECT_EQ(view.activeStyledLineIndex(), std::nullopt);
    for (const QString& line : {scene, markedAction, cue, dialogue}) {
        const QTextCharFormat format = formatAt(view, offsetOf(view, line));
        EXPECT_EQ(format.foreground().color(), ink()) << line.toStdString();
        EXPECT_EQ(ViewFonts::logicalSize(format.font()), 14) << line.toStdString();
        EXPECT_DOUBLE_EQ(paragraphAt(view, offsetOf(view, line)).leftMargin(), 0);
    }
    EXPECT_EQ(view.textContainerInset().vertical, 24);
}

}
