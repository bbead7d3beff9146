/*
 * Checks the commands of ScriptEditing as functions from a text and a selection to an optional
 * edit, with most cases written as before and after strings that carry the selection inside them.
 * Such a case goes through expectEdits, which unmarks the text, runs a Transform and lets outcome
 * apply the edit and mark the result again. An empty optional means that the command declines. The
 * tests near the end compare TextEdit values directly where it matters how much of the text is
 * replaced, since marked text shows only the result. Positions and lengths count UTF-16 units, so
 * an emoji takes two.
 */
#include "Kestrine/Editing/ScriptEditing.h"
#include "Kestrine/Editing/ScriptEditingLines.h"
#include "Kestrine/Screenplay/FrontMatter.h"
#include "Kestrine/Screenplay/ScriptText.h"

#include "KestrinePrinters.h"

#include <gmock/gmock.h>

#include <functional>
#include <limits>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Kestrine {

// In the namespace of TextEdit, so that GoogleTest finds it for an optional edit too.
inline void PrintTo(const TextEdit& edit, std::ostream* out)
{
    *out << "replace ";
    PrintTo(edit.range, out);
    *out << " with ";
    ::PrintTo(edit.replacement, out);
    *out << " select ";
    PrintTo(edit.selection, out);
}

}

namespace {

// Cases write the selection into the text: "‸" is a caret, "«" and "»" enclose a selection.
constexpr char16_t caretMark = u'‸';
constexpr char16_t selectionOpen = u'«';
constexpr char16_t selectionClose = u'»';

// The text with its marks taken out, and the selection they described in positions of that cleaned
// text.
struct MarkedText {
    QString text;
    TextRange selection;
};

// Looks for a caret first, so a text with a caret mark is not searched for selection marks as
// well. For "«@张三»" the marks stand at 0 and 4, which gives the text "@张三" and the selection {0,
// 3}.
MarkedText unmark(const QString& marked)
{
    MarkedText result{marked, {}};
    if (const qsizetype caret = marked.indexOf(QChar(caretMark)); caret >= 0) {
        result.text.remove(caret, 1);
        result.selection = TextRange{caret, 0};
        return result;
    }
    const qsizetype open = marked.indexOf(QChar(selectionOpen));
    const qsizetype close = marked.indexOf(QChar(selectionClose));
    // A missing closing mark gives -1, which is below any valid opening position, so this one test
    // covers a missing mark and marks in the wrong order. The failure is recorded without stopping
    // the test, and the text comes back as it was with an empty selection.
    if (open < 0 || close < open) {
        ADD_FAILURE() << "case without a selection: " << marked.toStdString();
        return result;
    }
    // The later mark goes first, so that the position of the opening mark still holds for the
    // second removal. The length then loses one more unit for the opening mark itself.
    result.text.remove(close, 1);
    result.text.remove(open, 1);
    result.selection = TextRange{open, close - open - 1};
    return result;
}

// The inverse of unmark. A selection of length zero becomes a caret, so "«»" in a case is read as
// a caret and comes back as "‸".
QString mark(QString text, TextRange selection)
{
    if (selection.length == 0)
        return text.insert(selection.location, QChar(caretMark));
    // Inserting the closing mark first keeps the location valid for the opening one. In the other
    // order the end would have to move by one.
    text.insert(selection.end(), QChar(selectionClose));
    return text.insert(selection.location, QChar(selectionOpen));
}

// True when the position lies between the two halves of a surrogate pair or between CR and LF. The
// start and the end of the text split nothing, and returning early for them also keeps both index
// accesses in bounds.
bool splitsUnitPair(const QString& text, qsizetype position)
{
    if (position <= 0 || position >= text.size())
        return false;
    return (text[position - 1].isHighSurrogate() && text[position].isLowSurrogate())
        || (text[position - 1] == u'\r' && text[position] == u'\n');
}

// A range is sound when it lies inside the text and neither of its ends splits a pair. In "甲😀" the
// range {0, 2} fails, because its end falls between the two halves of the emoji, while {0, 3} and
// {1, 2} pass.
bool isSoundRange(const QString& text, TextRange range)
{
    return range.location >= 0 && range.length >= 0 && range.end() <= text.size()
        && !splitsUnitPair(text, range.location) && !splitsUnitPair(text, range.end());
}

// Applies the edit and gives the new text with its selection marked; checks on the way that neither the
// replaced range nor the new selection splits a surrogate pair or a CR LF pair, and that the replacement
// forms no pair with what lies beside it.
std::optional<QString> outcome(const QString& text, const std::optional<TextEdit>& edit)
{
    // A declined command passes through unchanged, so a case can expect it with std::nullopt as
    // its second value.
    if (!edit)
        return std::nullopt;
    EXPECT_TRUE(isSoundRange(text, edit->range)) << testing::PrintToString(*edit);
    // EXPECT_TRUE records a failure but lets the function run on, so the check is repeated here to
    // keep an unsound range from reaching replace.
    if (!isSoundRange(text, edit->range))
        return std::nullopt;
    const QString result = QString(text).replace(edit->range.location, edit->range.length, edit->replacement);
    // This looks at the bounds of the replacement within the new text. An LF written directly
    // after a lone CR makes the location fall inside a CR LF pair and fails here, although the
    // range was sound in the old text.
    EXPECT_TRUE(isSoundRange(result, TextRange{edit->range.location, edit->replacement.size()}))
        << testing::PrintToString(*edit);
    EXPECT_TRUE(isSoundRange(result, edit->selection)) << testing::PrintToString(*edit);
    if (!isSoundRange(result, edit->selection))
        return std::nullopt;
    return mark(result, edit->selection);
}

// One row of a table: the marked text before the command, and the marked text after it, or nothing
// where the command must decline.
struct EditCase {
    QString before;
    std::optional<QString> after;
};

using Transform = std::function<std::optional<TextEdit>(const QString&, TextRange)>;

// Runs each case through the same steps. The trace names the marked input, so a failure inside
// outcome can be matched to its row.
void expectEdits(const std::vector<EditCase>& cases, const Transform& transform)
{
    for (const EditCase& testCase : cases) {
        SCOPED_TRACE(testCase.before.toStdString());
        const MarkedText input = unmark(testCase.before);
        EXPECT_EQ(outcome(input.text, transform(input.text, input.selection)), testCase.after);
    }
}

Transform quickMarkerOf(const QString& typed)
{
    // The typed text is captured by value because the returned function outlives this call. The
    // same holds for the captures of the factories below.
    return [typed](const QString& text, TextRange selection) {
        return ScriptEditing::quickMarker(typed, text, selection);
    };
}

// The defaults insert a plain LF and pass no indexed line, so enter has to work out the role from
// the text alone.
Transform enterWith(const QString& newline = u"\n"_s, std::optional<ScriptLine> indexedLine = std::nullopt)
{
    return [newline, indexedLine](const QString& text, TextRange selection) {
        return ScriptEditing::enter(text, selection, newline, indexedLine);
    };
}

Transform cycleBy(bool reverse)
{
    return [reverse](const QString& text, TextRange selection) {
        return ScriptEditing::cycle(text, selection, reverse);
    };
}

Transform formatAs(LineRole role)
{
    return [role](const QString& text, TextRange selection) { return ScriptEditing::format(role, text, selection); };
}

const Transform toggleNote = [](const QString& text, TextRange selection) {
    return ScriptEditing::toggleNote(text, selection);
};

const Transform bold = [](const QString& text, TextRange selection) {
    return ScriptEditing::bold(text, selection);
};

// Halves of a surrogate pair, each alone in its string. Joined with nothing between them they
// become one character, which the tests on joined pairs rely on.
const QString loneHigh(1, QChar(char16_t(0xD800)));
const QString loneLow(1, QChar(char16_t(0xDC00)));

}

TEST(QuickMarker, KeysAreTheElevenMarkers)
{
    // Half-width and full-width forms are both accepted for "!", "+", "¥" and "%", while "@", "#"
    // and "/" count only in half width. The second list holds the full-width forms that are
    // refused, along with the empty string and texts of more than one character.
    for (const QString& typed : {u"!"_s, u"！"_s, u"+"_s, u"＋"_s, u"@"_s, u"#"_s, u"¥"_s, u"￥"_s,
                                 u"%"_s, u"％"_s, u"/"_s})
        EXPECT_TRUE(ScriptEditing::supportsQuickMarker(typed)) << typed.toStdString();
    for (const QString& typed : {QString(), u"＃"_s, u"＠"_s, u"／"_s, u"//"_s, u"##"_s, u"a"_s, u"! "_s})
        EXPECT_FALSE(ScriptEditing::supportsQuickMarker(typed)) << typed.toStdString();
}

TEST(QuickMarker, WritesTheCanonicalPrefixOnAnEmptyLine)
{
    // The marker typed is "#" in all of these rows. On a line of white space alone the whole line
    // is replaced, whichever side of the caret the white space is on, but after an existing marker
    // only the part up to the caret is rewritten.
    expectEdits({
                    {u"‸"_s, u"# ‸"_s},
                    {u"   ‸"_s, u"# ‸"_s},
                    {u" ‸  "_s, u"# ‸"_s},
                    {u"‸ \t"_s, u"# ‸"_s},
                    {u"@张三\n‸\n下一行"_s, u"@张三\n# ‸\n下一行"_s},
                    // A marker already typed is swapped; white space after the caret stays.
                    {u"!‸"_s, u"# ‸"_s},
                    {u"  ！‸"_s, u"# ‸"_s},
                    {u"//‸"_s, u"# ‸"_s},
                    {u"!‸  "_s, u"# ‸  "_s},
                    // Text after the caret, text before it, or a selection: typed as is.
                    {u"‸你好"_s, std::nullopt},
                    {u"你好‸"_s, std::nullopt},
                    {u"!!‸"_s, std::nullopt},
                    {u"«  »"_s, std::nullopt},
                    {u"«!»"_s, std::nullopt},
                },
                quickMarkerOf(u"#"_s));
    // A finished "//" is swapped for the canonical form with its space. A single slash is ordinary
    // text before the caret, so a second slash typed after it gives no edit.
    expectEdits({{u"‸"_s, u"// ‸"_s}, {u"//‸"_s, u"// ‸"_s}, {u"/‸"_s, std::nullopt}}, quickMarkerOf(u"/"_s));
    // The full-width key writes the half-width marker, and the same goes for "￥" in the next row.
    expectEdits({{u"+‸"_s, u"! ‸"_s}, {u"‸"_s, u"! ‸"_s}}, quickMarkerOf(u"！"_s));
    expectEdits({{u"‸"_s, u"¥ ‸"_s}}, quickMarkerOf(u"￥"_s));
    expectEdits({{u"‸"_s, u"@ ‸"_s}, {u"邮件 a‸"_s, std::nullopt}}, quickMarkerOf(u"@"_s));
    expectEdits({{u"‸"_s, std::nullopt}}, quickMarkerOf(u"x"_s));
}

TEST(QuickMarker, WorksOnEveryLineBreakAndNeverInTheFrontMatter)
{
    // The line of the caret is found after LF, CR LF, a lone CR and U+2028 alike. In the
    // front-matter rows the caret may stand on an empty line or right before the closing "---",
    // and both are declined; the line after the block is ordinary again.
    expectEdits({
                    {u"@张三\r\n‸\r\n"_s, u"@张三\r\n# ‸\r\n"_s},
                    {u"@张三\r\n!‸\r\n"_s, u"@张三\r\n# ‸\r\n"_s},
                    {u"甲\r‸"_s, u"甲\r# ‸"_s},
                    {u"甲\u2028‸"_s, u"甲\u2028# ‸"_s},
                    // Between CR and LF is no caret position.
                    {u"甲\r‸\n"_s, std::nullopt},
                    {u"---\n‸\n---\n"_s, std::nullopt},
                    {u"---\ntitle: 甲\n‸---\n"_s, std::nullopt},
                    {u"---\ntitle: 甲\n---\n‸"_s, u"---\ntitle: 甲\n---\n# ‸"_s},
                    // An unclosed block is no front matter.
                    {u"---\n‸"_s, u"---\n# ‸"_s},
                },
                quickMarkerOf(u"#"_s));
}

TEST(Enter, StartsTheNextLineWithTheMarkerOfTheRole)
{
    // Two things happen in one edit: a line without its marker gets the one for its role, and the
    // next line starts with the marker that follows that role. "@张三\n你好" shows both, as "你好"
    // becomes "# 你好" and the new line starts with "+ ". Forms that already show their role, such
    // as "EP01 归来" or "【切至】", stay as typed.
    expectEdits({
                    {u"@张三‸"_s, u"@张三\n# ‸"_s},
                    {u"@张三\n你好‸"_s, u"@张三\n# 你好\n+ ‸"_s},
                    {u"内 客厅 日‸"_s, u"! 内 客厅 日\n+ ‸"_s},
                    {u"// 想法‸"_s, u"// 想法\n// ‸"_s},
                    {u"+ 走进来‸"_s, u"+ 走进来\n+ ‸"_s},
                    {u"¥（笑）‸"_s, u"¥（笑）\n# ‸"_s},
                    {u"@张三\n(笑)‸"_s, u"@张三\n¥ (笑)\n# ‸"_s},
                    {u"走进来‸"_s, u"+ 走进来\n+ ‸"_s},
                    {u"! 客厅‸"_s, u"! 客厅\n+ ‸"_s},
                    {u"EP01 归来‸"_s, u"EP01 归来\n+ ‸"_s},
                    {u"【切至】‸"_s, u"【切至】\n+ ‸"_s},
                    {u"% 三年后‸"_s, u"% 三年后\n+ ‸"_s},
                    {u"# 你好‸"_s, u"# 你好\n+ ‸"_s},
                    {u"@场景 内 客厅‸"_s, u"@场景 内 客厅\n+ ‸"_s},
                    // Trailing white space after the caret is replaced; before it, it stays.
                    {u"@张三‸  "_s, u"@张三\n# ‸"_s},
                    {u"@张三  ‸"_s, u"@张三  \n# ‸"_s},
                    // The line is rewritten from its start, leading white space included.
                    {u"@张三\n  你好‸"_s, u"@张三\n#   你好\n+ ‸"_s},
                    {u"@张三\n你好‸\n下一行"_s, u"@张三\n# 你好\n+ ‸\n下一行"_s},
                },
                enterWith());
}

TEST(Enter, IsOrdinaryWhereItDoesNotApply)
{
    // No edit means an ordinary Enter. That covers a selection, a caret with text after it, an
    // empty line, a page break, front matter and a caret between CR and LF.
    expectEdits({
                    {u"«@张三»"_s, std::nullopt},
                    {u"你‸好"_s, std::nullopt},
                    {u"‸@张三"_s, std::nullopt},
                    {u"‸"_s, std::nullopt},
                    {u"   ‸"_s, std::nullopt},
                    {u"@张三\n‸"_s, std::nullopt},
                    {u"@分页‸"_s, std::nullopt},
                    {u"---\ntitle: 甲‸\n---\n正文"_s, std::nullopt},
                    {u"---‸\ntitle: 甲\n---\n"_s, std::nullopt},
                    {u"甲\r‸\n"_s, std::nullopt},
                },
                enterWith());
}

TEST(Enter, TakesTheDialogueContextFromTheLinesAbove)
{
    // An unmarked line is dialogue if it follows a cue or a "¥" line, directly or through other
    // unmarked lines. A blank line, a line of spaces, a note or an explicit "#" line ends that
    // run, and the next unmarked line is action. The inserted break is the LF passed in, even in a
    // text with CR LF.
    expectEdits({
                    {u"@张三\n你好\n再见‸"_s, u"@张三\n你好\n# 再见\n+ ‸"_s},
                    {u"@张三\n\n再见‸"_s, u"@张三\n\n+ 再见\n+ ‸"_s},
                    {u"@张三\n   \n再见‸"_s, u"@张三\n   \n+ 再见\n+ ‸"_s},
                    {u"@张三\n# 你好\n再见‸"_s, u"@张三\n# 你好\n+ 再见\n+ ‸"_s},
                    {u"¥ 笑\n再见‸"_s, u"¥ 笑\n# 再见\n+ ‸"_s},
                    {u"@张三\n// 注\n再见‸"_s, u"@张三\n// 注\n+ 再见\n+ ‸"_s},
                    {u"@张三\r\n你好\r\n再见‸\r\n"_s, u"@张三\r\n你好\r\n# 再见\n+ ‸\r\n"_s},
                    {u"@张三\r你好‸"_s, u"@张三\r# 你好\n+ ‸"_s},
                    {u"@张三\u2029你好‸"_s, u"@张三\u2029# 你好\n+ ‸"_s},
                },
                enterWith());
}

TEST(Enter, InsertsTheGivenLineBreak)
{
    expectEdits({
                    {u"@张三\r\n你好‸\r\n"_s, u"@张三\r\n# 你好\r\n+ ‸\r\n"_s},
                    {u"@张三‸"_s, u"@张三\r\n# ‸"_s},
                },
                enterWith(u"\r\n"_s));
    // The caret counts the inserted units: position 3, plus one for the CR and two for "# ", gives
    // 6.
    const std::optional<TextEdit> edit = ScriptEditing::enter(u"@张三"_s, {3, 0}, u"\r"_s, std::nullopt);
    EXPECT_EQ(edit, (TextEdit{{3, 0}, u"\r# "_s, {6, 0}}));
}

TEST(Enter, TrustsOnlyAnIndexedLineWithTheSameBody)
{
    // The last two ranges are the line with its break and the line without it; they are equal here
    // because the text has no break. Without the index "你好" would be action, so the "#" in the
    // result shows that the indexed role was used.
    const ScriptLine current{LineRole::dialogue, u"你好"_s, {0, 2}, {0, 2}};
    expectEdits({{u"你好‸"_s, u"# 你好\n+ ‸"_s}}, enterWith(u"\n"_s, current));
    // A stale line (another body range) is ignored: without a cue above, the line is action.
    const ScriptLine stale{LineRole::dialogue, u"你"_s, {0, 1}, {0, 1}};
    expectEdits({{u"你好‸"_s, u"+ 你好\n+ ‸"_s}}, enterWith(u"\n"_s, stale));
    // The marker of the line wins over the index's role.
    const ScriptLine cue{LineRole::dialogue, u"张三"_s, {0, 3}, {0, 3}};
    expectEdits({{u"@张三‸"_s, u"@张三\n# ‸"_s}}, enterWith(u"\n"_s, cue));
    // A front-matter line of the index is ordinary; a stale index falls back on the text's own front matter.
    const ScriptLine meta{LineRole::meta, u"title: 甲"_s, {0, 9}, {0, 8}};
    // The text alone has no front matter, so only the indexed role can make this line decline. The
    // body {0, 8} matches the text, and the ninth unit of the full range is the LF.
    expectEdits({{u"title: 甲‸\n"_s, std::nullopt}}, enterWith(u"\n"_s, meta));
    expectEdits({{u"---\ntitle: 甲‸\n---\n"_s, std::nullopt}}, enterWith(u"\n"_s, stale));
}

TEST(Cycle, WalksTheCycleOrderFromTheFirstLine)
{
    // Forward, the order is scene, action, character, dialogue, paren, transition, subtitle and
    // back to scene. Notes and episodes stand outside it and enter at scene. An empty line counts
    // as action, so it moves on to the character placeholder.
    expectEdits({
                    {u"‸"_s, u"@«人物名»"_s},
                    {u"% 字幕‸"_s, u"«! 内 字幕 - 时间»"_s},
                    {u"// 注‸"_s, u"«! 内 注 - 时间»"_s},
                    {u"EP01 归来‸"_s, u"«! 内 EP01 归来 - 时间»"_s},
                    {u"! 客厅‸"_s, u"«+ 客厅»"_s},
                    {u"+ 走进来‸"_s, u"«@走进来»"_s},
                    {u"@张三‸"_s, u"«# 张三»"_s},
                    {u"# 你好‸"_s, u"«¥ （你好）»"_s},
                    {u"¥ （小声）‸"_s, u"«【小声】»"_s},
                    {u"【切至】‸"_s, u"«% 切至»"_s},
                    // Unmarked lines and page breaks count as action.
                    {u"@张三\n你好‸"_s, u"@张三\n«@你好»"_s},
                    {u"@分页‸"_s, u"«@人物名»"_s},
                    // Every selected line takes the role of the first line's successor.
                    {u"«+ 甲\n# 乙»"_s, u"«@甲\n@乙»"_s},
                    {u"«+ 甲\r\n\r\n# 乙»\r\n"_s, u"«@甲\r\n\r\n@乙»\r\n"_s},
                    {u"😀«»"_s, u"«@😀»"_s},
                },
                cycleBy(false));
    // Backwards, a scene wraps round to a subtitle, and a note enters at the subtitle end. An
    // empty line still counts as action, so it steps back to a scene, with only the place name
    // selected for typing over.
    expectEdits({
                    {u"! 内 客厅‸"_s, u"«% 内 客厅»"_s},
                    {u"// 注‸"_s, u"«% 注»"_s},
                    {u"+ 走进来‸"_s, u"«! 内 走进来 - 时间»"_s},
                    {u"‸"_s, u"! 内 «地点» - 时间"_s},
                },
                cycleBy(true));
}

TEST(Format, GivesAnEmptyLineThePlaceholderOfTheRole)
{
    // The selection in each result covers the part to type over, not the marker or brackets around
    // it. For a page break there is nothing to fill in, so the whole line is selected.
    const std::vector<std::pair<LineRole, QString>> cases = {
        {LineRole::episode, u"EP01 «单集标题»"_s}, {LineRole::scene, u"! 内 «地点» - 时间"_s},
        {LineRole::action, u"+ «动作描写。»"_s},    {LineRole::character, u"@«人物名»"_s},
        {LineRole::dialogue, u"# «台词。»"_s},      {LineRole::paren, u"¥ （«轻声»）"_s},
        {LineRole::transition, u"【«转场»】"_s},    {LineRole::subtitle, u"% «字幕内容»"_s},
        {LineRole::note, u"// «备注»"_s},           {LineRole::pagebreak, u"«@分页»"_s},
    };
    for (const auto& [role, expected] : cases) {
        SCOPED_TRACE(lineRoleRawValue(role).toStdString());
        // White space around the caret is dropped, so both inputs lead to the same text and
        // selection.
        expectEdits({{u"‸"_s, expected}, {u"  ‸ "_s, expected}}, formatAs(role));
    }
    // A bare marker counts as empty.
    expectEdits({{u"#‸"_s, u"! 内 «地点» - 时间"_s}, {u"甲\n‸//\n乙"_s, u"甲\n! 内 «地点» - 时间\n乙"_s}},
                formatAs(LineRole::scene));
    expectEdits({{u"＋‸"_s, u"«@分页»"_s}}, formatAs(LineRole::pagebreak));
}

TEST(Format, RewritesOneLineInTheRole)
{
    // Each row takes the old marker or wrapping off the line and puts on the form of the new role.
    // Missing parts are filled in: "! 客厅" gains "内" and a time, "归来" gains "EP01", and "¥ (笑"
    // gains a closing bracket. Parts already there are kept, so "内 客厅 日" receives only the marker.
    const struct {
        LineRole role;
        QString line;
        std::optional<QString> expected;
    } cases[] = {
        {LineRole::scene, u"! 客厅"_s, u"! 内 客厅 - 时间"_s},
        {LineRole::scene, u"## 客厅"_s, u"! 内 客厅 - 时间"_s},
        {LineRole::scene, u"内 客厅 日"_s, u"! 内 客厅 日"_s},
        {LineRole::scene, u"+ 外　街道"_s, u"! 外　街道"_s},
        {LineRole::scene, u"@场景"_s, u"! 内 地点 - 时间"_s},
        {LineRole::action, u"¥ （小声）"_s, u"+ 小声"_s},
        {LineRole::action, u"¥ (笑"_s, u"+ 笑"_s},
        {LineRole::action, u"【切至】"_s, u"+ 切至"_s},
        {LineRole::action, u"[CUT TO]"_s, u"+ CUT TO"_s},
        {LineRole::action, u"@指示 （小声）"_s, u"+ 小声"_s},
        {LineRole::action, u"@分页"_s, u"+ 动作描写。"_s},
        {LineRole::action, u"  你好\t"_s, u"+ 你好"_s},
        {LineRole::action, u"// 想法"_s, u"+ 想法"_s},
        {LineRole::character, u"张三"_s, u"@张三"_s},
        {LineRole::character, u"# 张三（画外）"_s, u"@张三（画外）"_s},
        {LineRole::dialogue, u"@张三"_s, u"# 张三"_s},
        {LineRole::dialogue, u"(笑)"_s, u"# (笑)"_s},
        {LineRole::paren, u"小声"_s, u"¥ （小声）"_s},
        {LineRole::paren, u"¥ (笑"_s, u"¥ (笑）"_s},
        {LineRole::paren, u"【切至】"_s, u"¥ （切至）"_s},
        {LineRole::paren, u"@指示 小声"_s, u"¥ （小声）"_s},
        {LineRole::transition, u"切至"_s, u"【切至】"_s},
        {LineRole::transition, u"¥ （小声）"_s, u"【小声】"_s},
        {LineRole::transition, u"@转场 切至"_s, u"【切至】"_s},
        // A keyword form whose text already is written out keeps that text, and with it the role.
        {LineRole::transition, u"@转场 【切至】"_s, u"【切至】"_s},
        {LineRole::transition, u"@transition [CUT TO]"_s, u"[CUT TO]"_s},
        {LineRole::transition, u"@转场 @转场 切至"_s, u"【@转场 切至】"_s},
        {LineRole::subtitle, u"+ 三年后"_s, u"% 三年后"_s},
        {LineRole::note, u"你好"_s, u"// 你好"_s},
        {LineRole::episode, u"ep 3：归来"_s, u"EP3 归来"_s},
        {LineRole::episode, u"归来"_s, u"EP01 归来"_s},
        {LineRole::episode, u"@单集 第一集"_s, u"EP01 第一集"_s},
        {LineRole::episode, u"@ep"_s, u"EP01 单集标题"_s},
        {LineRole::episode, u"@单集 EP02 归来"_s, u"EP02 归来"_s},
        // Lines that already read that way: nothing changes.
        {LineRole::scene, u"! 内 客厅 - 时间"_s, std::nullopt},
        {LineRole::action, u"+ 甲"_s, std::nullopt},
        {LineRole::episode, u"EP01 归来"_s, std::nullopt},
        {LineRole::transition, u"[CUT TO]"_s, std::nullopt},
        {LineRole::character, u"@张三（画外）"_s, std::nullopt},
        {LineRole::paren, u"¥ （小声）"_s, std::nullopt},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(lineRoleRawValue(testCase.role).toStdString() + " " + testCase.line.toStdString());
        // The expected text is built with the whole rewritten line selected. The following line is
        // there to show that the edit stops at the line break.
        const std::optional<QString> expected =
            testCase.expected ? std::optional(u"«"_s + *testCase.expected + u"»\n下一行"_s) : std::nullopt;
        expectEdits({{testCase.line + u"‸\n下一行"_s, expected}}, formatAs(testCase.role));
    }
}

TEST(Format, RewritesEverySelectedLineAndKeepsTheirLineBreaks)
{
    expectEdits({
                    {u"«甲\n\n乙»"_s, u"«// 甲\n\n// 乙»"_s},
                    {u"«甲\n  \n乙»"_s, u"«// 甲\n  \n// 乙»"_s},
                    {u"«甲\r\n乙»\r\n丙"_s, u"«// 甲\r\n// 乙»\r\n丙"_s},
                    {u"前\n甲«\r乙\u2028丙»后"_s, u"前\n«// 甲\r// 乙\u2028// 丙后»"_s},
                    // The last selected line is the one that holds the selection's last unit.
                    {u"«甲\n»乙"_s, u"«// 甲»\n乙"_s},
                    {u"«甲\r\n»乙"_s, u"«// 甲»\r\n乙"_s},
                    // Several lines are never a placeholder case: a bare marker keeps its content.
                    {u"«+\n甲»"_s, u"«// 动作描写。\n// 甲»"_s},
                },
                formatAs(LineRole::note));
    expectEdits({{u"«// 甲\n// 乙»"_s, std::nullopt}}, formatAs(LineRole::note));
}

TEST(Format, InsertsAPageBreakBeforeALineWithText)
{
    // The existing line is left alone and the caret lands before its text, after the inserted
    // line. The break is taken from the text where it has one, so a lone CR or a CR LF is used
    // again, and LF serves for a text of one line. With several lines selected, a single page
    // break goes before the first.
    expectEdits({
                    {u"你好‸"_s, u"@分页\n‸你好"_s},
                    {u"你‸好\n乙"_s, u"@分页\n‸你好\n乙"_s},
                    {u"你好‸\r\n乙"_s, u"@分页\r\n‸你好\r\n乙"_s},
                    {u"甲\r\n乙‸"_s, u"甲\r\n@分页\r\n‸乙"_s},
                    {u"甲\r乙‸"_s, u"甲\r@分页\r‸乙"_s},
                    {u"«甲\n乙»\n丙"_s, u"@分页\n‸甲\n乙\n丙"_s},
                    {u"@分页‸"_s, u"@分页\n‸@分页"_s},
                },
                formatAs(LineRole::pagebreak));
}

TEST(Format, RefusesMetaBlankAndTheFrontMatter)
{
    // Meta and blank are not roles that a line can be given, whether it has text or not.
    expectEdits({{u"你好‸"_s, std::nullopt}, {u"‸"_s, std::nullopt}}, formatAs(LineRole::meta));
    expectEdits({{u"你好‸"_s, std::nullopt}, {u"‸"_s, std::nullopt}}, formatAs(LineRole::blank));
    // One selected line inside the block is enough to decline, at whichever end the selection
    // enters it. Blank lines before the opening "---" are outside the block, so the caret there
    // gets the action placeholder.
    expectEdits({
                    {u"---\ntitle: 甲‸\n---\n正文"_s, std::nullopt},
                    {u"---\ntitle: 甲\n«---\n正»文"_s, std::nullopt},
                    {u"\n«\n---»\ntitle: 甲\n---\n"_s, std::nullopt},
                    {u"\n‸\n---\ntitle: 甲\n---\n"_s, u"\n+ «动作描写。»\n---\ntitle: 甲\n---\n"_s},
                    {u"---\ntitle: 甲\n---\n正‸文"_s, u"---\ntitle: 甲\n---\n«+ 正文»"_s},
                },
                formatAs(LineRole::action));
}

TEST(ToggleNote, AddsOrRemovesTheNotePrefix)
{
    // The prefix is removed only if all selected lines with text are notes; otherwise it is added
    // to those without it. Blank lines do not count in that decision and stay blank on removal,
    // but on adding they receive the placeholder note. White space at the start of a line stays
    // when the prefix goes, and on adding ends up after the prefix, as in "//   你好".
    expectEdits({
                    {u"‸"_s, u"«// 备注»"_s},
                    {u"«//备注\n// 备注»"_s, u"«备注\n备注»"_s},
                    {u"«// 想法\n你好»"_s, u"«// 想法\n// 你好»"_s},
                    {u"  // 想法‸"_s, u"«  想法»"_s},
                    {u"  你好‸"_s, u"«//   你好»"_s},
                    {u"«// 甲\n\n// 乙»"_s, u"«甲\n\n乙»"_s},
                    {u"«\n\n»"_s, u"«// 备注\n// 备注»\n"_s},
                    {u"«你好\n  »"_s, u"«// 你好\n// 备注»"_s},
                    // Only one white-space character after "//" goes with it.
                    {u"//\t甲‸"_s, u"«甲»"_s},
                    {u"//\u3000甲‸"_s, u"«甲»"_s},
                    {u"//  甲‸"_s, u"« 甲»"_s},
                    {u"// 甲 // 乙‸"_s, u"«甲 // 乙»"_s},
                    {u"«// 甲\r\n// 乙»\r\n"_s, u"«甲\r\n乙»\r\n"_s},
                    {u"«甲\r\n乙»\r\n"_s, u"«// 甲\r\n// 乙»\r\n"_s},
                    {u"---\n‸\n---\n"_s, std::nullopt},
                },
                toggleNote);
}

TEST(Bold, AddsOrRemovesTheMarkers)
{
    // Markers are removed whether they lie just outside the selection or just inside it, and a
    // single asterisk on each side is not enough to count. A caret inserts a placeholder and
    // selects it. "«****»" holds two markers with nothing between them, so a bare caret remains.
    expectEdits({
                    {u"‸"_s, u"**«重点»**"_s},
                    {u"说‸话"_s, u"说**«重点»**话"_s},
                    {u"**«重点»**"_s, u"«重点»"_s},
                    {u"«**重点**»"_s, u"«重点»"_s},
                    {u"«*重点*»"_s, u"**«*重点*»**"_s},
                    {u"*«重点»*"_s, u"***«重点»***"_s},
                    {u"«重点»"_s, u"**«重点»**"_s},
                    {u"a«b»c"_s, u"a**«b»**c"_s},
                    {u"«****»"_s, u"‸"_s},
                    {u"«😀»"_s, u"**«😀»**"_s},
                    {u"😀‸"_s, u"😀**«重点»**"_s},
                    {u"«甲\r\n乙»"_s, u"**«甲\r\n乙»**"_s},
                },
                bold);
    // The edit reaches beyond the selection {2, 2} to take in both markers, hence the range {0,
    // 6}, and the new selection moves back to 0.
    EXPECT_EQ(ScriptEditing::bold(u"**重点**"_s, {2, 2}), (TextEdit{{0, 6}, u"重点"_s, {0, 2}}));
}

TEST(ScriptEditing, NoEditSplitsASurrogatePairOrACrLfPairOrLeavesTheText)
{
    const std::vector<Transform> transforms = {
        quickMarkerOf(u"#"_s), enterWith(), cycleBy(false), formatAs(LineRole::action),
        formatAs(LineRole::pagebreak), toggleNote, bold,
    };
    const QString emoji = u"甲😀乙"_s;
    const QString crlf = u"甲\r\n乙"_s;
    const qsizetype huge = std::numeric_limits<qsizetype>::max();
    // In the emoji text the pair takes units 1 and 2, and in the other text CR and LF do, so a
    // start or an end at 2 splits it. The remaining ranges are negative or run past the four
    // units. With the largest length, adding it to the location 1 would overflow, so that range
    // has to be refused as well.
    const std::vector<std::pair<QString, TextRange>> cases = {
        {emoji, {2, 0}}, {emoji, {0, 2}}, {emoji, {2, 2}}, {crlf, {2, 0}}, {crlf, {0, 2}}, {crlf, {2, 1}},
        {u"😀"_s, {1, 0}}, {crlf, {-1, 0}}, {crlf, {0, -1}}, {crlf, {5, 0}}, {crlf, {3, 3}}, {crlf, {1, huge}},
    };
    for (const auto& [text, selection] : cases) {
        SCOPED_TRACE(testing::PrintToString(text) + " " + testing::PrintToString(selection));
        for (const Transform& transform : transforms)
            EXPECT_EQ(transform(text, selection), std::nullopt);
    }
}

TEST(ScriptEditing, FrontMatterAgreesWithTheClassifier)
{
    // Blocks that are closed, unclosed, preceded by text or blank lines, or written with other
    // breaks and spacing. The outcome for each is not spelled out; only agreement with
    // frontMatterRange is tested.
    const QStringList texts = {
        u"---\ntitle: 甲\n---\n正文"_s,
        u"\n\n---\ntitle: 甲\n---\n正文\n"_s,
        u"---\n甲\n乙"_s,
        u"甲\n---\nb\n---\n"_s,
        u"--- \r\nx\r\n ---\r\n甲"_s,
        u"---\n----\n- - -\nx---\n---\n甲"_s,
        u"\uFEFF---\na\n---\nb"_s,
        u"---\r---\r"_s,
        u"---"_s,
        u"---\n---"_s,
        u"title: X\n---\na\n---\n"_s,
        u"\n"_s,
        QString(),
    };
    for (const QString& text : texts) {
        const std::optional<TextRange> block = Screenplay::frontMatterRange(text);
        Screenplay::forEachLine(text, [&](const LineBounds& line) {
            SCOPED_TRACE(testing::PrintToString(text) + " line at " + std::to_string(line.full.location));
            const bool isInBlock = block && block->contains(line.full.location);
            // toggleNote serves as a probe, since it gives an edit for an empty line, a note and
            // plain text alike, and so declines here only on account of front matter. It is asked
            // once with a caret at the start of the line and once with the whole body selected.
            EXPECT_EQ(ScriptEditing::toggleNote(text, {line.full.location, 0}).has_value(), !isInBlock);
            EXPECT_EQ(ScriptEditing::toggleNote(text, line.body).has_value(), !isInBlock);
        });
    }
}

TEST(ScriptEditing, EditsReplaceOnlyWhatTheyChange)
{
    // Only the "!" is replaced, and the two spaces after the caret lie outside the range.
    EXPECT_EQ(ScriptEditing::quickMarker(u"#", u"!  "_s, {1, 0}), (TextEdit{{0, 1}, u"# "_s, {2, 0}}));
    EXPECT_EQ(ScriptEditing::enter(u"@张三  "_s, {3, 0}, u"\n"_s, std::nullopt),
              (TextEdit{{3, 2}, u"\n# "_s, {6, 0}}));
    // The line needs a marker, so the range starts at 0 and not at the caret, but the LF after it
    // is left out. The caret follows from four units for "+ 你好", one for the break and two for the
    // next marker.
    EXPECT_EQ(ScriptEditing::enter(u"你好\n"_s, {2, 0}, u"\n"_s, std::nullopt),
              (TextEdit{{0, 2}, u"+ 你好\n+ "_s, {7, 0}}));
    EXPECT_EQ(ScriptEditing::format(LineRole::pagebreak, u"甲\n乙"_s, {2, 0}),
              (TextEdit{{2, 0}, u"@分页\n"_s, {6, 0}}));
    // A caret on the first line touches that line's one character and nothing of the CR LF or the
    // line below.
    EXPECT_EQ(ScriptEditing::toggleNote(u"甲\r\n乙"_s, {1, 0}), (TextEdit{{0, 1}, u"// 甲"_s, {0, 4}}));
}

TEST(ScriptEditing, RefusesAnEditThatJoinsALoneCrWithAnLfOrTwoLoneSurrogates)
{
    // The refused rows would all remove the last thing that keeps a CR from an LF, or a high
    // surrogate from a low one. Removing the note from "a\r//\nb" would leave "a\r\nb", where two
    // line breaks have become one. Rows with several lines show that the same can happen between
    // two lines inside the replacement.
    const struct {
        const char* name;
        Transform transform;
        QString before;
        std::optional<QString> after;
    } cases[] = {
        {"BoldAroundLfAfterLoneCr", bold, u"\r**«\n»**"_s, std::nullopt},
        {"BoldAroundCrBeforeLf", bold, u"**«\r»**\n"_s, std::nullopt},
        {"BoldInsideLfAfterLoneCr", bold, u"\r«**\n**»"_s, std::nullopt},
        {"BoldInsideCrBeforeLf", bold, u"«**\r**»\n"_s, std::nullopt},
        {"BoldAroundLowAfterLoneHigh", bold, loneHigh + u"**«"_s + loneLow + u"»**"_s, std::nullopt},
        {"BoldAroundHighBeforeLoneLow", bold, u"**«"_s + loneHigh + u"»**"_s + loneLow, std::nullopt},
        {"BoldInsideLowAfterLoneHigh", bold, loneHigh + u"«**"_s + loneLow + u"**»"_s, std::nullopt},
        {"BoldInsideHighBeforeLoneLow", bold, u"«**"_s + loneHigh + u"**»"_s + loneLow, std::nullopt},
        {"EmptyBoldBetweenCrAndLf", bold, u"\r«****»\n"_s, std::nullopt},
        {"EmptyBoldBetweenLoneSurrogates", bold, loneHigh + u"«****»"_s + loneLow, std::nullopt},
        {"NoteCaretBeforeMarker", toggleNote, u"a\r‸//\nb"_s, std::nullopt},
        {"NoteCaretAfterMarker", toggleNote, u"a\r//‸\nb"_s, std::nullopt},
        {"NoteMarkerWithItsSpace", toggleNote, u"a\r«// »\nb"_s, std::nullopt},
        {"NoteSeveralLines", toggleNote, u"a\r«//\n//»\nb"_s, std::nullopt},
        {"NoteSeveralLinesJoiningInside", toggleNote, u"«// a\r//\n// b»"_s, std::nullopt},
        {"NoteSeveralLinesJoiningInsideAfterLf", toggleNote, u"«// a\n//\r//\n// b»"_s, std::nullopt},
        // Beside a pair, or with something left between, the same commands apply.
        {"BoldAfterCrLf", bold, u"\r\n**«x»**"_s, u"\r\n«x»"_s},
        {"BoldBetweenCrAndLfKeepingText", bold, u"\r**«x»**\n"_s, u"\r«x»\n"_s},
        {"BoldBetweenLoneSurrogatesKeepingText", bold, loneHigh + u"**«x»**"_s + loneLow,
         loneHigh + u"«x»"_s + loneLow},
        {"NoteKeepingText", toggleNote, u"a\r// 甲‸\nb"_s, u"a\r«甲»\nb"_s},
        {"NoteBetweenLfs", toggleNote, u"a\n//‸\nb"_s, u"a\n‸\nb"_s},
        {"NoteBetweenCrs", toggleNote, u"a\r//‸\rb"_s, u"a\r‸\rb"_s},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        expectEdits({{row.before, row.after}}, row.transform);
    }
}

TEST(ScriptEditing, SoundEditRefusesFusedPairsAndSplitSelections)
{
    // A lone CR before "b" and an LF after it.
    const QString text = u"a\rb\nc"_s;
    // In this text the CR is at 1, "b" at 2 and the LF at 3, so replacing {2, 1} writes directly
    // between them. A new CR LF pair may be inserted at the end, yet replacing {1, 3} with the
    // same two units is refused, because it joins a CR and an LF that stood apart.
    const struct {
        const char* name;
        TextEdit edit;
        bool isSound;
    } cases[] = {
        {"ReplacementKeepsCrAndLfApart", {{2, 1}, u"x"_s, {2, 1}}, true},
        {"InsertionAtTheStart", {{0, 0}, u"x"_s, {1, 0}}, true},
        {"SelectionAroundANewPair", {{5, 0}, u"\r\n"_s, {5, 2}}, true},
        {"ReplacementStartsWithLfAfterLoneCr", {{2, 1}, u"\n"_s, {3, 0}}, false},
        {"ReplacementEndsWithCrBeforeLf", {{2, 1}, u"\r"_s, {2, 0}}, false},
        {"RemovalBetweenCrAndLf", {{2, 1}, QString(), {2, 0}}, false},
        {"ReplacementJoiningCrAndLfInside", {{1, 3}, u"\r\n"_s, {1, 2}}, false},
        {"ReplacementAddingALineBreak", {{2, 1}, u"x\ny"_s, {2, 3}}, true},
        {"SelectionInsideANewCrLf", {{5, 0}, u"\r\n"_s, {6, 0}}, false},
        {"SelectionPastTheEnd", {{5, 0}, u"x"_s, {6, 1}}, false},
        {"NegativeSelection", {{0, 0}, u"x"_s, {-1, 1}}, false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ScriptEditing::soundEdit(text, row.edit).has_value(), row.isSound);
    }
    // A range or a selection inside a pair.
    EXPECT_EQ(ScriptEditing::soundEdit(u"a\r\nb"_s, TextEdit{{2, 0}, u"x"_s, {0, 0}}), std::nullopt);
    // The emoji is replaced by itself, so range and text are fine, but the new selection at 2 lies
    // between its two halves.
    EXPECT_EQ(ScriptEditing::soundEdit(u"a😀"_s, TextEdit{{1, 2}, u"😀"_s, {2, 0}}), std::nullopt);
    // Two lone surrogates joined inside the replacement.
    const QString loneSurrogatesApart = loneHigh + u"x"_s + loneLow;
    EXPECT_EQ(ScriptEditing::soundEdit(loneSurrogatesApart, TextEdit{{0, 3}, loneHigh + loneLow, {0, 2}}),
              std::nullopt);
    // Replacing the "x" by a "y" still leaves one unit between the two halves, so the edit is
    // accepted.
    EXPECT_TRUE(ScriptEditing::soundEdit(loneSurrogatesApart, TextEdit{{1, 1}, u"y"_s, {1, 1}}));
}
