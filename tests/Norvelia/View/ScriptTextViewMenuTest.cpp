/*
 * Checks the context menu of the script view: which entries it offers, which are ticked and what
 * they do. Each test loads marked text, asks the view for a menu at a point and reads the titles
 * in order, with separators written as a dash. A short selection on one line puts entity tags
 * first; without them the menu of a script starts with the line roles. Tag entries only send a
 * signal, whereas role and note entries change the text directly.
 */
#include "ScriptInputTestSupport.h"

#include <QMenu>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using namespace Norvelia;
using namespace ScriptInputTestSupport;
using namespace ScriptViewTestSupport;

namespace {

class ScriptTextViewMenu : public ::testing::Test {
protected:
    void SetUp() override { showFocused(view); }

    // The menu of a secondary click on the caret (inside the selection, so it stays).
    std::unique_ptr<QMenu> menuAtSelection()
    {
        // The view hands over a new menu, and the pointer deletes it at the end of the test. The
        // menu reflects the text and selection at the time of the call, so it has to be made after
        // the text is loaded.
        return std::unique_ptr<QMenu>(view.makeContextMenu(view.cursorRect().center()));
    }

    static QStringList titles(const QMenu& menu)
    {
        QStringList result;
        for (const QAction* action : menu.actions())
            result << (action->isSeparator() ? u"-"_s : action->text());
        return result;
    }

    // Matches the whole title, double spaces included. A missing title is recorded as a failure
    // here, with the title that was looked for.
    static QAction* actionTitled(const QMenu& menu, const QString& title)
    {
        for (QAction* action : menu.actions()) {
            if (action->text() == title)
                return action;
        }
        ADD_FAILURE() << title.toStdString();
        return nullptr;
    }

    SteppedIdleTurns idle;
    ScriptTextView view{idle.turns};
};

// The first entry tells whether the tag group is there. Names are trimmed, and the title shows at
// most twelve characters and an ellipsis. Twenty-five characters give no tags, but 24 do. The flag
// is four UTF-16 units and counts once, so that row passes with 27 units and is cut to the flag
// and eleven more.
TEST_F(ScriptTextViewMenu, TagGroupTitlesAndLimits)
{
    const QString thirteen = u"一二三四五六七八九十甲乙丙"_s;
    const struct {
        const char* name;
        QString marked;
        QString expectedFirst;
    } cases[] = {
        {"TrimmedName", u"+ «  张三 »走进来"_s, u"设为人物「张三」"_s},
        {"ThirteenCharactersAreCut", u"+ «"_s + thirteen + u"»"_s, u"设为人物「一二三四五六七八九十甲乙…」"_s},
        {"TwentyFiveCharactersGiveNoTags", u"+ «"_s + QString(25, u'甲') + u"»"_s, u"!  场景"_s},
        {"TwoLinesGiveNoTags", u"+ «甲\n+ 乙»"_s, u"!  场景"_s},
        {"FlagGraphemeCountsOnce", u"+ «"_s + QString(24, u'甲').replace(0, 1, u"\U0001F1E8\U0001F1F3"_s) + u"»"_s,
         u"设为人物「\U0001F1E8\U0001F1F3甲甲甲甲甲甲甲甲甲甲甲…」"_s},
    };
    for (const auto& row : cases) {
        loadMarked(view, row.marked);
        const std::unique_ptr<QMenu> menu = menuAtSelection();
        EXPECT_EQ(titles(*menu).first(), row.expectedFirst) << row.name;
    }

    QSignalSpy tagRequests(&view, &ScriptTextView::onTagEntity);
    loadMarked(view, u"+ «"_s + thirteen + u"»"_s);
    const std::unique_ptr<QMenu> menu = menuAtSelection();
    actionTitled(*menu, u"设为道具「一二三四五六七八九十甲乙…」"_s)->trigger();
    ASSERT_EQ(tagRequests.size(), 1);
    // Only the title is shortened; the signal has to carry all thirteen characters, or the wrong
    // name would be tagged.
    EXPECT_EQ(tagRequests[0][0].toString(), thirteen);
    EXPECT_EQ(tagRequests[0][1].value<std::optional<ScriptEntityKind>>(), ScriptEntityKind::prop);
}

// A name that is already tagged gets a fourth entry that takes the tag away, and the tick stands
// on its present kind, here the second entry.
TEST_F(ScriptTextViewMenu, TaggedNameIsTickedAndCanBeUntagged)
{
    view.setTaggedEntities({ScriptEntity{u"手枪"_s, ScriptEntityKind::prop}});
    loadMarked(view, u"+ 他拿起«手枪»"_s);
    const std::unique_ptr<QMenu> menu = menuAtSelection();
    EXPECT_EQ(titles(*menu).mid(0, 5), (QStringList{u"设为人物「手枪」"_s, u"设为道具「手枪」"_s, u"设为场景「手枪」"_s,
                                                    u"取消「手枪」的标记"_s, u"-"_s}));
    EXPECT_FALSE(menu->actions()[0]->isChecked());
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    QSignalSpy tagRequests(&view, &ScriptTextView::onTagEntity);
    menu->actions()[3]->trigger();
    ASSERT_EQ(tagRequests.size(), 1);
    EXPECT_EQ(tagRequests[0][0].toString(), u"手枪"_s);
    // The same signal serves tagging and untagging; an empty kind means that the tag is to be
    // removed.
    EXPECT_EQ(tagRequests[0][1].value<std::optional<ScriptEntityKind>>(), std::nullopt);
}

// The tagged name has é as one character, the selected one as e with a combining accent. They must
// match as the same name, while the title keeps the spelling of the selection.
TEST_F(ScriptTextViewMenu, NameInAnotherSpellingIsTicked)
{
    view.setTaggedEntities({ScriptEntity{u"Caf\u00e9"_s, ScriptEntityKind::prop}});
    loadMarked(view, u"+ 走进«Cafe\u0301»"_s);
    const std::unique_ptr<QMenu> menu = menuAtSelection();
    EXPECT_EQ(titles(*menu)[3], u"取消「Cafe\u0301」的标记"_s);
    EXPECT_TRUE(menu->actions()[1]->isChecked());
}

TEST_F(ScriptTextViewMenu, RoleGroupTicksTheCaretLineAndFormatsIt)
{
    loadMarked(view, u"@张三\n你好‸"_s);
    const std::unique_ptr<QMenu> menu = menuAtSelection();
    EXPECT_EQ(titles(*menu), (QStringList{u"!  场景"_s, u"+  动作"_s, u"@  人物"_s, u"#  台词"_s, u"¥  指示"_s,
                                          u"【】 转场"_s, u"%  字幕"_s, u"// 备注"_s, u"-"_s,
                                          u"切换加粗 (**文字**)"_s, u"-"_s, u"剪切"_s, u"复制"_s, u"粘贴"_s,
                                          u"全选"_s}));
    // The line has no marker of its own; it counts as dialogue because it follows a cue.
    EXPECT_TRUE(actionTitled(*menu, u"#  台词"_s)->isChecked());
    EXPECT_FALSE(actionTitled(*menu, u"+  动作"_s)->isChecked());
    actionTitled(*menu, u"// 备注"_s)->trigger();
    EXPECT_EQ(view.toRawText(), u"@张三\n// 你好"_s);
    // The role change has to go on the view's undo stack as one step, so that a single undo takes
    // it back.
    EXPECT_EQ(view.undoStack()->count(), 1);
}

TEST_F(ScriptTextViewMenu, NoteModeHasNoRolesAndEndsWithTheNoteToggle)
{
    // The flags load the text in note mode. The roles are gone there, and the note toggle stands
    // after the bold entry in their place.
    loadMarked(view, u"想法‸"_s, false, true);
    const std::unique_ptr<QMenu> menu = menuAtSelection();
    EXPECT_EQ(titles(*menu), (QStringList{u"切换加粗 (**文字**)"_s, u"切换备注"_s, u"-"_s, u"剪切"_s, u"复制"_s,
                                          u"粘贴"_s, u"全选"_s}));
    actionTitled(*menu, u"切换备注"_s)->trigger();
    EXPECT_EQ(view.toRawText(), u"// 想法"_s);
}

TEST_F(ScriptTextViewMenu, ClickOutsideTheSelectionMovesTheCaret)
{
    loadMarked(view, u"+ «甲»\n+ 乙"_s);
    QTextCursor last(view.document());
    // Position 6 is just before 乙 on the second line, outside the selection on the first. Asking
    // for the rectangle of a separate cursor does not move the view's own, so it is the menu
    // request that drops the selection and moves the caret.
    last.setPosition(6);
    const std::unique_ptr<QMenu> menu(view.makeContextMenu(view.cursorRect(last).center()));
    EXPECT_FALSE(view.textCursor().hasSelection());
    EXPECT_EQ(titles(*menu).first(), u"!  场景"_s);
    EXPECT_TRUE(actionTitled(*menu, u"+  动作"_s)->isChecked());
}

}
