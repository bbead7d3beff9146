/*
 * Checks that edits made in the text view reach the manuscript document, whose text keeps the
 * file's own line breaks while the view uses "\n" alone. Each test loads bytes into both, edits
 * the view through a cursor, calls update and compares the whole texts. The sync takes the view's
 * script document when built and is handed the manuscript and the view's full text at each update,
 * so it can pass on edits or fall back to the whole text.
 */
#include "Norvelia/Editor/DocumentTextSync.h"

#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/View/ScriptTextDocument.h"
#include "../View/ScriptViewTestSupport.h"
#include "Norvelia/View/ScriptTextView.h"

#include <gtest/gtest.h>

#include <QTextCursor>

#include <functional>
#include <random>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

class DocumentTextSyncTest : public testing::Test {
protected:
    // The document read from these bytes, shown in the view as the editor window shows it.
    void open(const QByteArray& bytes)
    {
        // The document has to read the bytes first, because the view takes its text from the
        // document's snapshot.
        document.read(bytes);
        view.setRawText(document.buffer().snapshot().file.text());
    }

    // What the editor window does after each edit.
    void update() { sync.update(document, view.toRawText()); }

    // Positions count UTF-16 units in the view, where a line break is one unit even if the file
    // uses two. The cursor selects the range and inserts over it, so an empty text simply deletes.
    void replace(qsizetype position, qsizetype length, const QString& text)
    {
        QTextCursor cursor(view.document());
        cursor.setPosition(int(position));
        cursor.setPosition(int(position + length), QTextCursor::KeepAnchor);
        cursor.insertText(text);
    }

    // The document holds the view's text in its own line breaks.
    void expectInStep(const QString& newline = u"\r\n"_s)
    {
        // The expected text is rebuilt in full from the view, so a mistake in any earlier edit
        // shows up at the next check.
        QString expected = view.toRawText();
        expected.replace(u'\n', newline);
        EXPECT_EQ(document.buffer().snapshot().file.text(), expected);
    }

    std::shared_ptr<DocumentServices> services = [] {
        auto made = std::make_shared<DocumentServices>();
        // Delays of an hour keep the recovery copy and the autosave from running in the middle of
        // a test.
        made->timings.recoveryCopyDelay = std::chrono::hours(1);
        made->timings.autosaveDelay = std::chrono::hours(1);
        return made;
    }();
    ManuscriptDocument document {services};
    ScriptViewTestSupport::SteppedIdleTurns idle;
    ScriptTextView view {idle.turns};
    // Declared last because it refers to the view's script document; members are destroyed in
    // reverse, so the sync goes before the view.
    DocumentTextSync sync {*view.scriptDocument()};
};

TEST_F(DocumentTextSyncTest, EveryEditReachesTheDocumentInItsOwnLineBreaks)
{
    open("!内 客厅 日\r\n@林默\r\n我回来了。\r\n\r\n+门开了。\r\n");
    const QList<QString> insertions {u"甲"_s, u"\n"_s, u"乙\n丙"_s, u"\n\n"_s, QString(), u"😀"_s};
    // The fixed seed repeats the same edits in every run, so a failing step number can be
    // reproduced.
    std::mt19937 random(24);
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const qsizetype length = view.scriptDocument()->textLength();
        // At the start, at the end and anywhere between; removing across line breaks too.
        const qsizetype position = step % 7 == 0 ? 0 : step % 7 == 1 ? length : random() % (length + 1);
        // About one step in four removes up to 11 units, cut to what is left after the position;
        // at the end of the text that is 0.
        const qsizetype removed = std::min<qsizetype>(random() % 4 == 0 ? random() % 12 : 0, length - position);
        replace(position, removed, insertions[random() % insertions.size()]);
        // Now and then the window is busy and several edits reach the document together.
        if (step % 5 != 3) {
            // Steps 3, 8, 13 and so on skip this, so the update of the following step has to carry
            // two steps' edits.
            update();
            expectInStep();
        }
    }
    update();
    expectInStep();
}

TEST_F(DocumentTextSyncTest, TypingBackToTheSavedTextLeavesTheDocumentUnedited)
{
    open("!内 客厅 日\r\n+门开了。\r\n");
    replace(3, 0, u"甲\n"_s);
    update();
    EXPECT_TRUE(document.isEdited());
    // Removes the two units inserted above, 甲 and the line break. The edited state must follow
    // from the text itself and not from the number of edits made.
    replace(3, 2, QString());
    update();
    expectInStep();
    EXPECT_FALSE(document.isEdited());
}

TEST_F(DocumentTextSyncTest, TheWholeTextGoesAgainWhenTheDocumentIsNotWhereTheEditsLeftIt)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString newline;
        // Runs after a successful update and changes the document or the view behind the sync's
        // back; empty where the bytes alone make the case.
        std::function<void()> between;
    };
    const std::vector<Case> cases {
        // The first edit brings every line break to the file's first one, as saving an edited file does.
        {"mixed line breaks", "甲\r\n乙\n丙\r丁\r\n", u"\r\n"_s, {}},
        {"lines broken by carriage returns", "甲\r乙\r丙", u"\r"_s, {}},
        {"document changed elsewhere", "甲\r\n乙\r\n", u"\r\n"_s,
         [this] { document.updateText(u"另一份\r\n"_s); }},
        {"text loaded again", "甲\r\n乙\r\n", u"\r\n"_s,
         [this] { view.setRawText(u"丙\n丁\n戊"_s); }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Document, view and sync are reused from case to case, so each open also replaces a text
        // that the sync has already followed.
        open(testCase.bytes);
        replace(1, 0, u"子\n"_s);
        update();
        expectInStep(testCase.newline);
        if (testCase.between)
            testCase.between();
        replace(0, 1, u"丑"_s);
        update();
        expectInStep(testCase.newline);
        // A third edit, now at the end, shows that the sync is back in step after the second and
        // did not just happen to match once.
        replace(view.scriptDocument()->textLength(), 0, u"\n寅"_s);
        update();
        expectInStep(testCase.newline);
    }
}

TEST_F(DocumentTextSyncTest, EditsInTheHeadOfALongTextKeepTheRestThatIsStillToCome)
{
    QByteArray bytes;
    for (int line = 0; line < 200; ++line)
        bytes += "+第" + QByteArray::number(line) + "行。\r\n";
    // Must come before open, because it governs how much of the text the view loads at once. The
    // assertion below makes sure that some text is still pending, or the test would prove nothing.
    view.setLoadLengths(100, 40);
    open(bytes);
    ASSERT_TRUE(view.scriptDocument()->hasPendingText());
    replace(2, 0, u"甲\n乙"_s);
    update();
    expectInStep();
    // Text arrives in the view here without being an edit. The next replacement then hits the last
    // loaded character, right where the rest will be joined on.
    view.scriptDocument()->appendPendingSlice();
    replace(view.scriptDocument()->textLength() - 1, 1, u"丙\n"_s);
    update();
    expectInStep();
    // Loads everything up to the full length, so the last edit lands at the true end of the text.
    view.showTextThrough(view.scriptDocument()->wholeTextLength());
    replace(view.scriptDocument()->textLength(), 0, u"丁"_s);
    update();
    expectInStep();
}

}
