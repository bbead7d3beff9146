#include "ScriptInputTestSupport.h"

#include "Norvelia/View/ScriptTextDocument.h"

#include <QTextBlock>

#include <functional>

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace ScriptInputTestSupport;
using namespace ScriptViewTestSupport;

namespace {

// The text as Qt holds it, read from its fragments.
QString textInQt(const ScriptTextDocument& document)
{
    QString text = document.QTextDocument::toRawText();
    return text.replace(QChar::ParagraphSeparator, u'\n');
}

// A reader keeps the text the document handed out: the document copies it into a text of its own a part per
// idle turn, each turn within its budget, so that the key after them edits that text in place rather than
// copying it. The reader's text and the typed text stay as they are.
TEST(ScriptTextDocument, ASharedTextIsCopiedBackAPartPerTurn)
{
    // Every look at the clock takes 10 ms: a turn's budget is spent after one part.
    ManualClock clock(std::chrono::milliseconds(10));
    IdleTurns turns(clock);
    ScriptTextView view(turns);
    // More than two parts long: three turns at the least.
    const QString lines = repeatedLines({}, {u"+ 海雾漫过栈桥。"_s}, 60000);
    view.setLoadLengths(lines.size(), lines.size());
    view.setRawText(lines);
    const QString held = view.toRawText();
    int turnsTaken = 0;
    for (; turnsTaken < 10000 && view.toRawText().isSharedWith(held); ++turnsTaken)
        QCoreApplication::processEvents();
    EXPECT_FALSE(view.toRawText().isSharedWith(held));
    EXPECT_GE(turnsTaken, 3);

    const QChar* const own = view.toRawText().constData();
    putCaret(view, 0);
    typeText(view, u"甲"_s);
    EXPECT_EQ(view.toRawText().constData(), own);
    EXPECT_EQ(view.toRawText(), u"甲"_s + lines);
    EXPECT_EQ(held, lines);
    EXPECT_EQ(view.toRawText(), textInQt(*view.scriptDocument()));
}

// The text the document hands out comes from the copy it keeps for the undo history: after every kind of
// edit, and during one, it must be the text Qt holds.
TEST(ScriptTextDocument, RawTextFollowsEveryEdit)
{
    const struct {
        const char* row;
        QString marked;
        std::function<void(ScriptTextView&)> edit;
    } cases[] = {
        {"Typing", u"+ 甲‸"_s, [](ScriptTextView& view) { typeText(view, u"乙丙"_s); }},
        {"Return", u"# 甲‸"_s, [](ScriptTextView& view) { QTest::keyClick(&view, Qt::Key_Return); }},
        {"BackspaceJoiningLines", u"+ 甲\n‸# 乙"_s,
         [](ScriptTextView& view) { QTest::keyClick(&view, Qt::Key_Backspace); }},
        {"TypingOverLines", u"+ «甲\n# 乙\n»@ 丙"_s, [](ScriptTextView& view) { typeText(view, u"丁"_s); }},
        {"Transform", u"甲‸"_s, [](ScriptTextView& view) { QTest::keyClick(&view, Qt::Key_Tab); }},
        {"Restyle", u"+ 甲‸"_s,
         [](ScriptTextView& view) {
             typeText(view, u"\n@ 乙"_s);
             restyle(view);
         }},
        {"UndoAfterRestyle", u"+ 甲‸"_s,
         [](ScriptTextView& view) {
             typeText(view, u"乙"_s);
             restyle(view);
             QTest::keyClick(&view, Qt::Key_Z, Qt::ControlModifier);
         }},
        {"ReplacedByQt", u"+ 甲‸"_s, [](ScriptTextView& view) { view.setPlainText(u"@ 乙\n# 丙"_s); }},
        {"ReadDuringAnEditBlock", u"+ 甲‸"_s,
         [](ScriptTextView& view) {
             QTextCursor cursor = view.textCursor();
             cursor.beginEditBlock();
             cursor.insertText(u"乙\n丙"_s);
             EXPECT_EQ(view.toRawText(), textInQt(*view.scriptDocument()));
             cursor.endEditBlock();
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.row);
        SteppedIdleTurns idle;
        ScriptTextView view{idle.turns};
        showFocused(view);
        loadMarked(view, test.marked);
        test.edit(view);
        EXPECT_EQ(view.toRawText(), textInQt(*view.scriptDocument()));
    }
}

// A copy handed out for the index or the document shares the text until the events waiting are done; then
// the document holds its own again, so the next key edits it in place instead of copying a long text.
TEST(ScriptTextDocument, TakesItsTextBackOnceTheWaitingEventsAreDone)
{
    SteppedIdleTurns idle;
    ScriptTextView view{idle.turns};
    showFocused(view);
    loadMarked(view, u"+ 甲‸"_s);
    const QString handedOut = view.toRawText();
    EXPECT_EQ(view.toRawText().constData(), handedOut.constData());
    QCoreApplication::sendPostedEvents();
    EXPECT_NE(view.toRawText().constData(), handedOut.constData());
    typeText(view, u"乙"_s);
    EXPECT_EQ(handedOut, u"+ 甲"_s);
    EXPECT_EQ(view.toRawText(), u"+ 甲乙"_s);
}

// Formats and margins are no characters: reading the text after them hands out the same copy, rather than
// reading a long text anew from Qt's fragments.
TEST(ScriptTextDocument, ReadingAfterAChangeOfLooksHandsOutTheSameCopy)
{
    SteppedIdleTurns idle;
    ScriptTextView view{idle.turns};
    showFocused(view);
    loadMarked(view, u"+ 甲‸\n@ 乙"_s);
    const QString before = view.toRawText();
    view.scriptDocument()->setTextMargins(24, 12);
    restyle(view);
    EXPECT_EQ(view.toRawText().constData(), before.constData());
}

// A long text's copy left behind after a key is filled again once nobody holds it, instead of a fresh block
// of megabytes after every key.
TEST(ScriptTextDocument, FillsTheCopiesOfALongTextAgainOnceNobodyHoldsThem)
{
    SteppedIdleTurns idle;
    ScriptTextDocument document(idle.turns);
    const QString line = u"+ 甲乙丙丁戊己庚辛壬癸\n"_s;
    QString expected = line.repeated((1 << 20) / line.size() + 1);
    document.loadText([&](QTextCursor& cursor) { cursor.insertText(expected); });
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    // What the editor does on every key: the text goes to the document and the index, who hold it until
    // the next key.
    QString held;
    const auto typeAndHandOver = [&] {
        cursor.insertText(u"子"_s);
        expected.append(u"子"_s);
        held = document.toRawText();
        QCoreApplication::sendPostedEvents();
    };
    typeAndHandOver();
    typeAndHandOver();
    const QChar* const secondCopy = held.constData();
    typeAndHandOver();
    EXPECT_EQ(document.toRawText().constData(), secondCopy);
    EXPECT_EQ(document.toRawText(), expected);
    EXPECT_EQ(held, expected);
    typeAndHandOver();
    EXPECT_EQ(document.toRawText(), expected);
}

}
