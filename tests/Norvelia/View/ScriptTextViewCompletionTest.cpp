/*
 * Checks the offers of names and snippets, first as computed from a text and then as a list in a
 * focused view. Marked text goes through computeSuggestions(), and candidateEdit() turns a chosen
 * option into an edit together with the selection to set after it. The view tests type the
 * triggers "@" and "·", steer the list with keys and read text and caret back through
 * markedText(). There, a null candidateList() means that no list is open.
 */
#include "ScriptInputTestSupport.h"

#include "Norvelia/View/SuggestionList.h"

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace Kestrine;
using namespace ScriptInputTestSupport;
using namespace ScriptViewTestSupport;

namespace {

std::optional<WritingSuggestions> suggestionsAt(const QString& marked, const QStringList& names = {})
{
    const MarkedText parsed = parseMarked(marked);
    // TextRange takes a start and a length, so a lone caret gives length 0.
    return computeSuggestions(parsed.text, TextRange{parsed.start, parsed.end - parsed.start}, names);
}

// No suggestions at all and suggestions without options both come out as an empty list here.
QStringList labels(const std::optional<WritingSuggestions>& suggestions)
{
    QStringList result;
    if (suggestions) {
        for (const WritingSuggestions::Option& option : suggestions->options)
            result << option.label;
    }
    return result;
}

TEST(WritingSuggestions, TriggersAndQueries)
{
    // The space in "李 四" does not count when a query is matched: "李四" is already the full name and
    // offers nothing, while "李" still offers it. "张三" likewise drops out once typed in full, but
    // leaves "张三丰".
    const QStringList names = {u"张三"_s, u"李 四"_s, u"张三丰"_s};
    const struct {
        const char* name;
        QString marked;
        QStringList expected;
        bool isInline;
    } cases[] = {
        {"NamesAtLineStart", u"@‸"_s, names, false},
        {"SelectionGivesNothing", u"«@»"_s, {}, false},
        {"GluedToAWordGivesNothing", u"你好@‸"_s, {}, false},
        {"AfterTextAndSpaceIsInline", u"你好 @‸"_s, names, true},
        {"LeadingSpacesAreNotInline", u"  @‸"_s, names, false},
        {"DigitInQueryGivesNothing", u"@张3‸"_s, {}, false},
        {"SpacesInNameAreIgnored", u"@李四‸"_s, {}, false},
        {"PartialNameMatches", u"@李‸"_s, {u"李 四"_s}, false},
        {"FullNameIsNoLongerOffered", u"@张三‸"_s, {u"张三丰"_s}, false},
        {"HintMatchesEveryName", u"@人物‸"_s, names, false},
        {"SnippetsInTableOrder", u"·‸"_s, {u"动作"_s, u"台词"_s, u"指示"_s, u"转场"_s, u"字幕"_s, u"分页"_s, u"备注"_s}, false},
        {"NoTriggerGivesNothing", u"你好‸"_s, {}, false},
    };
    for (const auto& row : cases) {
        const std::optional<WritingSuggestions> suggestions = suggestionsAt(row.marked, names);
        EXPECT_EQ(labels(suggestions), row.expected) << row.name;
        // Rows that expect no offer have nothing to read isInline from, so their value in the
        // table is not compared.
        if (suggestions) {
            EXPECT_EQ(suggestions->isInline, row.isInline) << row.name;
        }
    }
    // Text before the trigger is no part of the query: the "李" and the space here do not narrow
    // the names.
    EXPECT_EQ(labels(suggestionsAt(u"李 @‸"_s, {u"李四"_s})), QStringList{u"李四"_s});
    QStringList twelve;
    for (int index = 0; index < 12; ++index)
        twelve << u"人%1"_s.arg(QChar(u'甲' + index));
    // Twelve names match, but only the first ten are offered, in the order given.
    EXPECT_EQ(labels(suggestionsAt(u"@‸"_s, twelve)), twelve.mid(0, 10));
}

TEST(WritingSuggestions, AcceptingGivesTheLineOrTheBareLabel)
{
    const std::optional<WritingSuggestions> atStart = suggestionsAt(u"甲\n·‸"_s);
    ASSERT_TRUE(atStart);
    // The "·" stands at 2, after "甲" and the line break. Its replacement starts with "+ ", so the
    // placeholder "动作描写" begins at 2 + 2 = 4 and is 4 long. The row below has no placeholder:
    // "@分页" is 3 long, which puts a bare caret at 5.
    EXPECT_EQ(candidateEdit(0, *atStart), (TextEdit{TextRange{2, 1}, u"+ 动作描写。"_s, TextRange{4, 4}}));
    EXPECT_EQ(candidateEdit(5, *atStart), (TextEdit{TextRange{2, 1}, u"@分页"_s, TextRange{5, 0}}));
    // There are seven snippets, so 6 is the last valid index.
    EXPECT_EQ(candidateEdit(7, *atStart), std::nullopt);
    EXPECT_EQ(candidateEdit(-1, *atStart), std::nullopt);
    const std::optional<WritingSuggestions> inLine = suggestionsAt(u"甲 ·‸"_s);
    ASSERT_TRUE(inLine);
    // Within a line only the label goes in, without the "+ " or a placeholder, and the caret
    // follows it at 2 + 2 = 4.
    EXPECT_EQ(candidateEdit(0, *inLine), (TextEdit{TextRange{2, 1}, u"动作"_s, TextRange{4, 0}}));
}

class ScriptTextViewCompletion : public ::testing::Test {
protected:
    void SetUp() override
    {
        showFocused(view);
        view.setKnownCharacters({u"张三"_s, u"李四"_s, u"王五"_s});
    }

    SteppedIdleTurns idle;
    ScriptTextView view{idle.turns};
};

TEST_F(ScriptTextViewCompletion, ListKeysWrapAndAcceptANameAsACue)
{
    loadMarked(view, u"‸"_s);
    typeText(view, u"@"_s);
    // "@" on an empty line is a quick marker first: "@ ", which offers every name.
    ASSERT_NE(view.candidateList(), nullptr);
    EXPECT_EQ(view.candidateList()->items().size(), 3);
    EXPECT_EQ(view.candidateList()->size(), QSize(214, 91));
    EXPECT_EQ(view.candidateList()->rowRect(2).top(), 59);
    // The list opens on row 0, so Up wraps to the last row, 2, and Down wraps back to 0. One more
    // Down reaches row 1, "李四", which Return accepts in place of the whole "@ ".
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(view.candidateList()->current(), 2);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.candidateList()->current(), 0);
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.candidateList(), nullptr);
    EXPECT_EQ(markedText(view), u"@李四‸"_s);
}

TEST_F(ScriptTextViewCompletion, SnippetIsAcceptedWithItsPlaceholderSelected)
{
    // The view reads the offer from the caret's line alone: on a later line its range must still be the
    // text's own.
    const struct {
        // In the second row the typed "·" stands at 16 in the text but at 0 in its own line. An
        // edit that used the line's offset would change the heading instead.
        const char* row;
        QString marked;
        QString accepted;
    } cases[] = {
        {"FirstLine", u"‸"_s, u"+ «动作描写»。"_s},
        {"LaterLine", u"! 内 客厅 - 夜\n\n甲 乙\n‸\n# 丙"_s, u"! 内 客厅 - 夜\n\n甲 乙\n+ «动作描写»。\n# 丙"_s},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.row);
        loadMarked(view, test.marked);
        typeText(view, u"·"_s);
        ASSERT_NE(view.candidateList(), nullptr);
        QTest::keyClick(&view, Qt::Key_Tab);
        EXPECT_EQ(markedText(view), test.accepted);
    }
}

TEST_F(ScriptTextViewCompletion, EscapeOnlyClosesAndOtherKeysCloseAndGoOn)
{
    loadMarked(view, u"甲 ‸"_s);
    typeText(view, u"·"_s);
    ASSERT_NE(view.candidateList(), nullptr);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(view.candidateList(), nullptr);
    EXPECT_EQ(markedText(view), u"甲 ·‸"_s);

    // Escape dismissed only that list: typing on after the trigger makes a new offer, here for the
    // query "动".
    typeText(view, u"动"_s);
    ASSERT_NE(view.candidateList(), nullptr);
    // Left closes the list and still moves the caret. It now stands right after the "·", yet
    // moving there opens no new list.
    QTest::keyClick(&view, Qt::Key_Left);
    EXPECT_EQ(view.candidateList(), nullptr);
    EXPECT_EQ(markedText(view), u"甲 ·‸动"_s);
}

TEST_F(ScriptTextViewCompletion, NoListInNoteModeOrCodeView)
{
    for (const bool isNoteMode : {true, false}) {
        // Each round turns on just one of the two modes: note mode first, then the code view.
        loadMarked(view, u"‸"_s, !isNoteMode, isNoteMode);
        typeText(view, u"·"_s);
        EXPECT_EQ(view.candidateList(), nullptr);
    }
}

TEST_F(ScriptTextViewCompletion, ChangedTextBeforeAcceptingOnlyCloses)
{
    loadMarked(view, u"‸"_s);
    typeText(view, u"·"_s);
    ASSERT_NE(view.candidateList(), nullptr);
    // Copied before the edit, because the edit closes the list.
    const WritingSuggestions offered = *view.candidate();
    // A new cursor on the document stands at 0, so "甲" goes in before the "·" without passing
    // through the view's key handling.
    QTextCursor cursor(view.document());
    cursor.insertText(u"甲"_s);
    EXPECT_EQ(view.candidateList(), nullptr);
    // The old range {0, 1} now covers "甲" rather than the "·", so accepting must leave the text
    // alone.
    view.acceptCandidate(0);
    EXPECT_EQ(view.toRawText(), u"甲·"_s);
    EXPECT_EQ(offered.range, (TextRange{0, 1}));
}

}
