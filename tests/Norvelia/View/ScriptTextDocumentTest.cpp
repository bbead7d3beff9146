#include "ScriptInputTestSupport.h"

#include "View/ScriptTextDocument.h"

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
        ScriptTextView view;
        showFocused(view);
        loadMarked(view, test.marked);
        test.edit(view);
        EXPECT_EQ(view.toRawText(), textInQt(*view.scriptDocument()));
    }
}

}
