#include "../Document/DocumentTestSupport.h"
#include "EditorWindowTestSupport.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/View/ScriptTextDocument.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QInputMethodEvent>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTest>

using namespace DocumentTestSupport;
using namespace EditorWindowTestSupport;

namespace {

// A window takes another program's version of a long manuscript as one step of the history: the lines that
// differ in place, differences of megabytes as opening loads a text, a head at a time, while the author goes
// on typing.
class EditorWindowLongTakeTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        services->timings.fileCheckDelay = 10ms;
        editor.makeWindowsWhenNeeded();
    }

    // Lines enough that a change from near the start to near the end is far more than is replaced in place.
    static QString longText(const QString& mark)
    {
        QString text;
        for (int line = 0; line < 9000; ++line)
            text += u"+ 第%1行%2。\n"_s.arg(line).arg(mark);
        return text;
    }

    // Another program writes a new file beside it and renames it over the manuscript.
    static void writeFromOutside(const QString& path, const QString& text)
    {
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        ASSERT_TRUE(file.commit());
    }

    static void type(ScriptTextView* view, const QString& text)
    {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(view, &commit);
    }

    // The document's view, loading long texts a small head at a time, so that a test's text is still being
    // appended when it looks.
    ScriptTextView* viewLoadingInSmallHeads(ManuscriptDocument& document)
    {
        ScriptTextView* view = windowOf(document).textView();
        view->setLoadLengths(1000, 1000);
        return view;
    }

    static void undo(ScriptTextView* view) { QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier); }

    static QString text(const ManuscriptDocument& document) { return document.buffer().snapshot().file.text(); }

    EditorTestServices editor {controller};
};

// A line added near the start and lines changed further down: far more text lies between the first and the
// last difference than is replaced in place. A few changed lines go in where they are; many go in by a load
// of the whole text. Either way the take and its undo are one step each, and the caret keeps its line.
TEST_F(EditorWindowLongTakeTest, LinesChangedFarApartAreTakenWhereverTheCaretIs)
{
    struct Row {
        const char* name;
        int changedLines;
        bool isLoaded;
    };
    for (const Row& row : {Row {"a few, in place", 1, false}, Row {"many, by a load", 40, true}}) {
        SCOPED_TRACE(row.name);
        const QString authors = longText(u"甲"_s);
        const QString path = writeFile(QString::number(row.changedLines) + u"长.md"_s, authors.toUtf8());
        ManuscriptDocument& document = controller.openDocument(path, true);
        ScriptTextView* view = viewLoadingInSmallHeads(document);
        const qsizetype caret = authors.indexOf(u"第4500行"_s);
        view->selectRange({caret, 0});
        const QSignalSpy loads(view->scriptDocument(), &ScriptTextDocument::textLoaded);

        QString others = authors;
        for (int changed = 0; changed < row.changedLines; ++changed) {
            const QString line = u"第%1行"_s.arg(8990 - changed * 100);
            others.replace(line, line + u"改"_s);
        }
        others.insert(others.indexOf(u"+ 第10行"_s), u"+ 插进来的一行。\n"_s);
        const qsizetype shift = u"+ 插进来的一行。\n"_s.size();
        const auto isSettledWith = [&](const QString& text) {
            return view->toRawText() == text && !view->scriptDocument()->hasPendingText() && !view->isCommandWaiting();
        };
        writeFromOutside(path, others);
        ASSERT_TRUE(waitUntil([&] { return isSettledWith(others); }));
        EXPECT_EQ(loads.count() > 0, row.isLoaded);
        EXPECT_EQ(view->caretPosition(), caret + shift);
        EXPECT_EQ(text(document), others);

        undo(view);
        ASSERT_TRUE(waitUntil([&] { return isSettledWith(authors); }));
        EXPECT_EQ(text(document), authors);
        EXPECT_EQ(view->caretPosition(), caret);
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(waitUntil([&] { return isSettledWith(others); }));
        EXPECT_EQ(text(document), others);
        EXPECT_EQ(view->caretPosition(), caret + shift);
        EXPECT_EQ(loads.count() > 0, row.isLoaded);
    }
}

// Every line differs: the whole text lies between the first and the last difference, too far down for the
// caret's line to be loaded at once. Meanwhile the caret stands at the first difference; it comes back to its
// line once that is in, unless the author typed where it stood.
TEST_F(EditorWindowLongTakeTest, TheTakeIsLoadedAHeadAtATimeAsOneStepAndTheCaretWaitsForItsLine)
{
    for (const bool isTypingMeanwhile : {false, true}) {
        SCOPED_TRACE(isTypingMeanwhile ? "typing meanwhile" : "waiting");
        const QString authors = longText(u"甲"_s);
        const QString path = writeFile(isTypingMeanwhile ? u"长乙.md"_s : u"长甲.md"_s, authors.toUtf8());
        ManuscriptDocument& document = controller.openDocument(path, true);
        ScriptTextView* view = viewLoadingInSmallHeads(document);
        const qsizetype caret = authors.size() / 2;
        view->selectRange({caret, 0});
        // Shown on screen once the view has placed its text.
        QCoreApplication::processEvents();
        view->ensureCursorVisible();
        const int caretTop = view->cursorRect().top();
        ASSERT_GE(caretTop, 0);

        const QString others = longText(u"乙"_s);
        const qsizetype firstDifference = others.indexOf(u"乙"_s);
        bool wasPendingAtTake = false;
        qsizetype caretAtTake = -1;
        const QMetaObject::Connection taken
            = QObject::connect(&document, &ManuscriptDocument::fileTextTaken, view, [&] {
                  wasPendingAtTake = view->scriptDocument()->hasPendingText();
                  caretAtTake = view->caretPosition();
                  if (isTypingMeanwhile)
                      type(view, u"丁"_s);
              });
        writeFromOutside(path, others);
        ASSERT_TRUE(waitUntil([&] { return caretAtTake >= 0 && !view->scriptDocument()->hasPendingText(); }));
        QObject::disconnect(taken);

        EXPECT_TRUE(wasPendingAtTake);
        EXPECT_EQ(caretAtTake, firstDifference);
        if (isTypingMeanwhile) {
            const QString typed = QString(others).insert(firstDifference, u"丁"_s);
            EXPECT_EQ(view->toRawText(), typed);
            EXPECT_EQ(text(document), typed);
            EXPECT_EQ(view->caretPosition(), firstDifference + 1);
            undo(view);
        } else {
            EXPECT_EQ(view->caretPosition(), caret);
            EXPECT_EQ(view->cursorRect().top(), caretTop);
        }
        EXPECT_EQ(view->toRawText(), others);
        EXPECT_EQ(text(document), others);

        undo(view);
        ASSERT_TRUE(waitUntil([&] { return !view->scriptDocument()->hasPendingText(); }));
        EXPECT_EQ(view->toRawText(), authors);
        EXPECT_EQ(text(document), authors);
        EXPECT_TRUE(document.isEdited());
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(view->toRawText(), others);
        EXPECT_EQ(text(document), others);
    }
}

TEST_F(EditorWindowLongTakeTest, AnEarlierEditInTextStillBeingAppendedIsUndoneWithTheTextHandedOn)
{
    const QString original = longText(u"甲"_s);
    const QString path = writeFile(u"长.md"_s, original.toUtf8());
    ManuscriptDocument& document = controller.openDocument(path, true);
    ScriptTextView* view = viewLoadingInSmallHeads(document);
    view->selectRange({original.size(), 0});
    type(view, u"尾"_s);
    const QString authors = original + u"尾"_s;
    ASSERT_EQ(text(document), authors);
    ASSERT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::saved);
    view->selectRange({2, 0});

    writeFromOutside(path, longText(u"乙"_s));
    ASSERT_TRUE(waitUntil([&] { return view->toRawText() == longText(u"乙"_s); }));
    // Back to the author's version, loaded a head at a time from the caret: the end still waits.
    undo(view);
    ASSERT_EQ(view->toRawText(), authors);
    ASSERT_TRUE(view->scriptDocument()->hasPendingText());

    undo(view);
    EXPECT_EQ(view->toRawText(), original);
    EXPECT_EQ(text(document), original);
    ASSERT_TRUE(waitUntil([&] { return !view->scriptDocument()->hasPendingText(); }));
    EXPECT_EQ(view->toRawText(), original);
}

}
