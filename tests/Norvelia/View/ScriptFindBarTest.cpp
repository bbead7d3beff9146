#include "Norvelia/View/ScriptFindBar.h"

#include "ScriptInputTestSupport.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace ScriptInputTestSupport;
using namespace ScriptViewTestSupport;

namespace {

const QString script = u"+ 海雾漫过栈桥。\n+ 雾气里的航标灯，Fade in。\n+ 海雾散了。FADE OUT"_s;

class ScriptFindBarKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* rows = new QVBoxLayout(&window);
        rows->addWidget(view);
        rows->addWidget(bar);
        view->setRawText(script);
        styleAll(*view);
        window.resize(700, 400);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        view->setFocus();
    }

    void clickButton(const QString& title)
    {
        for (QPushButton* button : bar->findChildren<QPushButton*>()) {
            if (button->text() == title) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << title.toStdString();
    }

    void search(const QString& needle)
    {
        QTest::keyClick(bar->findField(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(bar->findField(), Qt::Key_Backspace);
        typeText(*bar->findField(), needle);
    }

    QString countText() const { return bar->findChild<QLabel*>()->text(); }

    // Runs the idle turns until `isDone` holds, for `rounds` of the event loop at most; false if it never does.
    static bool runIdleTurnsUntil(const std::function<bool()>& isDone, int rounds = 2000)
    {
        for (int round = 0; round < rounds && !isDone(); ++round)
            QCoreApplication::processEvents();
        return isDone();
    }

    QString selected() const { return view->textCursor().selectedText(); }
    qsizetype selectionStart() const { return view->textCursor().selectionStart(); }

    SteppedIdleTurns idle;
    QWidget window;
    ScriptTextView* view = new ScriptTextView(idle.turns, &window);
    ScriptFindBar* bar = new ScriptFindBar(view, &window);
};

TEST_F(ScriptFindBarKeys, SearchesFromTheCaretAsTheAuthorTypes)
{
    putCaret(*view, offsetOf(*view, u"漫过"_s));
    bar->showFind();
    EXPECT_TRUE(bar->findField()->hasFocus());
    typeText(*bar->findField(), u"雾"_s);
    EXPECT_EQ(selectionStart(), offsetOf(*view, u"雾气"_s));
    EXPECT_EQ(countText(), u"3 处匹配"_s);

    // The match grows in place while it still matches.
    typeText(*bar->findField(), u"气"_s);
    EXPECT_EQ(selectionStart(), offsetOf(*view, u"雾气"_s));
    EXPECT_EQ(selected(), u"雾气"_s);
    EXPECT_EQ(countText(), u"1 处匹配"_s);

    // Edits of the text while the bar is open update the count in the idle turns; the old one shows until
    // then.
    view->applyTextEdit(Kestrine::TextEdit{Kestrine::TextRange{0, 0}, u"雾气"_s, Kestrine::TextRange{0, 0}});
    EXPECT_EQ(countText(), u"1 处匹配"_s);
    EXPECT_TRUE(runIdleTurnsUntil([this] { return countText() == u"2 处匹配"_s; }));
}

TEST_F(ScriptFindBarKeys, CountsMatchesWhateverTheirCase)
{
    const struct {
        const char* row;
        QString needle;
        QString count;
    } cases[] = {
        {"OneCharacter", u"雾"_s, u"3 处匹配"_s},
        {"TwoCharacters", u"海雾"_s, u"2 处匹配"_s},
        {"OtherCase", u"fade"_s, u"2 处匹配"_s},
        {"NoMatch", u"鲸鱼"_s, u"无匹配"_s},
        {"EmptySearch", QString(), QString()},
    };
    bar->showFind();
    for (const auto& row : cases) {
        search(row.needle);
        EXPECT_EQ(countText(), row.count) << row.row;
    }
}

TEST_F(ScriptFindBarKeys, NextAndPreviousWrapAroundTheText)
{
    putCaret(*view, 0);
    bar->showFind();
    typeText(*bar->findField(), u"海雾"_s);
    const qsizetype first = offsetOf(*view, u"海雾漫"_s);
    const qsizetype second = offsetOf(*view, u"海雾散"_s);
    EXPECT_EQ(selectionStart(), first);

    QTest::keyClick(bar->findField(), Qt::Key_Return);
    EXPECT_EQ(selectionStart(), second);
    QTest::keyClick(bar->findField(), Qt::Key_Return);
    EXPECT_EQ(selectionStart(), first);
    clickButton(u"上一个"_s);
    EXPECT_EQ(selectionStart(), second);
    clickButton(u"上一个"_s);
    EXPECT_EQ(selectionStart(), first);
    clickButton(u"下一个"_s);
    EXPECT_EQ(selectionStart(), second);
    EXPECT_EQ(selected(), u"海雾"_s);
}

TEST_F(ScriptFindBarKeys, NoMatchLeavesTheTextAndTheCaretAlone)
{
    putCaret(*view, 4);
    bar->showReplace();
    typeText(*bar->findField(), u"鲸鱼"_s);
    typeText(*bar->replaceField(), u"海豚"_s);
    EXPECT_EQ(countText(), u"无匹配"_s);
    QTest::keyClick(bar->findField(), Qt::Key_Return);
    clickButton(u"上一个"_s);
    clickButton(u"替换"_s);
    clickButton(u"全部替换"_s);
    EXPECT_EQ(markedText(*view), QString(script).insert(4, u'‸'));
    EXPECT_EQ(view->undoStack()->count(), 0);
}

TEST_F(ScriptFindBarKeys, ReplaceChangesTheSelectedMatchAndGoesToTheNext)
{
    putCaret(*view, 0);
    bar->showReplace();
    typeText(*bar->findField(), u"海雾"_s);
    typeText(*bar->replaceField(), u"浓雾"_s);
    clickButton(u"替换"_s);
    EXPECT_EQ(view->toRawText(), u"+ 浓雾漫过栈桥。\n+ 雾气里的航标灯，Fade in。\n+ 海雾散了。FADE OUT"_s);
    EXPECT_EQ(selectionStart(), offsetOf(*view, u"海雾散"_s));
    EXPECT_EQ(countText(), u"1 处匹配"_s);
    EXPECT_EQ(view->undoStack()->count(), 1);

    // A caret that is not on a match only moves to the next one.
    putCaret(*view, 0);
    clickButton(u"替换"_s);
    EXPECT_EQ(view->toRawText().count(u"海雾"_s), 1);
    EXPECT_EQ(selected(), u"海雾"_s);
}

TEST_F(ScriptFindBarKeys, ReplaceAllIsOneUndoStep)
{
    bar->showReplace();
    typeText(*bar->findField(), u"fade"_s);
    // The replacement holds the search text: it must not be found and replaced again.
    typeText(*bar->replaceField(), u"fade fade"_s);
    clickButton(u"全部替换"_s);
    const QString replaced = u"+ 海雾漫过栈桥。\n+ 雾气里的航标灯，fade fade in。\n+ 海雾散了。fade fade OUT"_s;
    EXPECT_EQ(view->toRawText(), replaced);
    EXPECT_EQ(countText(), u"4 处匹配"_s);
    EXPECT_EQ(view->undoStack()->count(), 1);

    view->setFocus();
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(view->toRawText(), script);
    QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view->toRawText(), replaced);
}

TEST_F(ScriptFindBarKeys, ShowFindTakesASelectionOnOneLine)
{
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(int(offsetOf(*view, u"航标灯"_s)));
    cursor.setPosition(cursor.position() + 3, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    bar->showFind();
    EXPECT_EQ(bar->findField()->text(), u"航标灯"_s);
    EXPECT_EQ(bar->findField()->selectedText(), u"航标灯"_s);
    EXPECT_EQ(countText(), u"1 处匹配"_s);

    bar->hide();
    view->selectAll();
    bar->showFind();
    EXPECT_EQ(bar->findField()->text(), u"航标灯"_s);
}

TEST_F(ScriptFindBarKeys, EscapeClosesTheBarAndGivesTheKeysBackToTheView)
{
    bar->showReplace();
    ASSERT_TRUE(bar->findField()->hasFocus());
    QTest::keyClick(bar->findField(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(view->hasFocus());

    bar->showFind();
    clickButton(u"完成"_s);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(view->hasFocus());
}


// A long text loaded a head at a time, its appending steps run by hand on a clock that stands still, so that
// a step ends where its length of text ends it.
class ScriptFindBarWhileLoading : public ScriptFindBarKeys {
protected:
    void SetUp() override
    {
        ScriptFindBarKeys::SetUp();
        view->setLoadLengths(headLength, headLength);
        view->scriptDocument()->setAppendSliceLength(sliceLength);
        view->scriptDocument()->setIdleScheduler(
            [this](std::function<void()> step) { appendSteps.schedule(std::move(step)); }, stillClock);
        view->setRawText(text);
        putCaret(*view, 0);
    }

    // Runs the next appending step; false when none waits.
    bool appendNext() { return appendSteps.runNext(); }

    qsizetype shownLength() const { return view->scriptDocument()->textLength(); }

    static constexpr qsizetype headLength = 1000;
    static constexpr qsizetype sliceLength = 800;
    const QString text = repeatedLines({}, {u"!内 客厅 日"_s, u"+他走进来。"_s}, 300) + u"\n+尾声里才有的话。"_s;
    const qsizetype lateMatch = text.indexOf(u"尾声"_s);
    const ManualClock stillClock;
    HandRunSteps appendSteps;
};

TEST_F(ScriptFindBarWhileLoading, AMatchInTheWaitingTextIsSelectedOnceItsStepsHaveAppendedIt)
{
    ASSERT_LT(shownLength(), lateMatch);
    bar->showFind();
    typeText(*bar->findField(), u"尾声"_s);
    EXPECT_EQ(countText(), u"1 处匹配"_s);
    EXPECT_LT(shownLength(), headLength + 100);
    EXPECT_TRUE(selected().isEmpty());
    while (selected().isEmpty())
        ASSERT_TRUE(appendNext());
    EXPECT_EQ(selectionStart(), lateMatch);
    EXPECT_EQ(selected(), u"尾声"_s);
    EXPECT_EQ(view->toRawText(), text);
}

// A key in the find field searches a few stretches of a long text and leaves the rest to the idle turns: the
// count shows once all of it is counted, and the match is selected once found and appended.
TEST_F(ScriptFindBarWhileLoading, ALongSearchGoesOnInTheIdleTurns)
{
    bar->setScanStretch(100);
    bar->showFind();
    typeText(*bar->findField(), u"尾声"_s);
    EXPECT_TRUE(countText().isEmpty());
    EXPECT_TRUE(selected().isEmpty());
    // The appending steps take turns with the search.
    ASSERT_TRUE(runIdleTurnsUntil([this] {
        appendNext();
        return !selected().isEmpty() && !countText().isEmpty();
    }));
    EXPECT_EQ(countText(), u"1 处匹配"_s);
    EXPECT_EQ(selectionStart(), lateMatch);
    EXPECT_EQ(selected(), u"尾声"_s);
}

TEST_F(ScriptFindBarWhileLoading, TheWaitEndsWhenTheAuthorMovesOn)
{
    const struct {
        const char* row;
        std::function<void()> moveOn;
    } cases[] = {
        {"Edit", [this] { typeText(*view, u"甲"_s); }},
        {"Close", [this] { QTest::keyClick(bar->findField(), Qt::Key_Escape); }},
        {"Load", [this] { view->setRawText(text); }},
    };
    // Waiting for the match to be appended, and still searching for it.
    for (const qsizetype stretch : {qsizetype(1) << 18, qsizetype(100)}) {
        bar->setScanStretch(stretch);
        for (const auto& row : cases) {
            SCOPED_TRACE(testing::Message() << row.row << " in stretches of " << stretch);
            view->setRawText(text);
            putCaret(*view, 0);
            bar->showFind();
            search(u"尾声"_s);
            ASSERT_TRUE(selected().isEmpty());
            row.moveOn();
            while (appendNext()) {
            }
            runIdleTurnsUntil([] { return false; }, 200);
            // A match found before the text moved would select whatever has come to lie in its place.
            EXPECT_TRUE(selected().isEmpty()) << selected().toStdString();
        }
    }
}

}
