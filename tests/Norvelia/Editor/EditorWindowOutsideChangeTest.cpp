#include "../Document/DocumentTestSupport.h"
#include "../Kit/Typist.h"
#include "EditorWindowTestSupport.h"
#include "Norvelia/Document/DocumentDialogs.h"
#include "Norvelia/Document/DocumentPrompter.h"
#include "Norvelia/Document/StorageStatus.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Kit/ClickOnlyQuestion.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdio>

using namespace DocumentTestSupport;
using namespace EditorWindowTestSupport;
using KitTestSupport::Typist;
using OutsideChoice = DocumentPrompter::OutsideChangeChoice;

namespace {

// Another program changes the file of a manuscript open in an editor window: with the author's edits in the
// window, the author is asked; without, the window follows the file. Either way one undo brings back what
// the window held.
class EditorWindowOutsideChangeTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        services->timings.fileCheckDelay = 10ms;
        editor.makeWindowsWhenNeeded();
    }

    ManuscriptDocument& open(const QString& path) { return controller.openDocument(path, true); }

    // Opens the file in a window and types a line at the end of its text; answers the window's view.
    ScriptTextView* openAndTypeAtEnd(const QString& path, const QString& text)
    {
        ScriptTextView* view = windowOf(open(path)).textView();
        view->selectRange({view->scriptDocument()->textLength(), 0});
        type(view, text);
        return view;
    }

    static void type(ScriptTextView* view, const QString& text)
    {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(view, &commit);
    }

    static void undo(ScriptTextView* view) { QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier); }
    static void redo(ScriptTextView* view)
    {
        QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }

    // Another program writes a new file beside it and renames it over the manuscript.
    void replaceFromOutside(const QString& path, const QByteArray& bytes)
    {
        const QString temporary = writeFile(u"别处.tmp"_s, bytes);
        ASSERT_EQ(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()), 0);
    }

    // The texts of the copies in the recovery folder.
    QStringList recoveryTexts() const
    {
        QStringList texts;
        for (const DraftRecord& record : services->drafts.records())
            texts.append(record.text());
        return texts;
    }

    EditorTestServices editor {controller};
};

TEST_F(EditorWindowOutsideChangeTest, AReloadIsOneStepThatUndoTakesBackWhileTheAuthorsCopyStaysUntilTheNextSave)
{
    const QString path = writeFile(u"s.md"_s, "+ 甲。\n");
    ScriptTextView* view = openAndTypeAtEnd(path, u"+ 乙。"_s);
    ManuscriptDocument& document = *controller.documentForFile(path);
    const QString authors = u"+ 甲。\n+ 乙。"_s;
    ASSERT_EQ(view->toRawText(), authors);
    QFile appended(path);
    ASSERT_TRUE(appended.open(QIODevice::Append));
    appended.write("+ 丙。\n");
    appended.close();
    QString question;
    QStringList copiesWhenAsked;
    prompter->whenAskedAboutOutsideChange = [&] {
        question = outsideChangeQuestionDetail(document.storageState());
        copiesWhenAsked = recoveryTexts();
    };
    prompter->outsideChangeChoices = {OutsideChoice::reload};

    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::changedOnDisk);
    ASSERT_TRUE(waitUntil([&] { return prompter->outsideChangeQuestions == 1 && !document.hasOutsideChange(); }));

    // The question named the copy, and the copy held the author's text when it was asked.
    EXPECT_TRUE(question.contains(u"你的版本已存为恢复副本"_s)) << question.toStdString();
    EXPECT_EQ(copiesWhenAsked, QStringList {authors});
    EXPECT_EQ(view->toRawText(), u"+ 甲。\n+ 丙。\n"_s);
    EXPECT_FALSE(document.isEdited());
    EXPECT_EQ(status(document), "已存到文件");
    // The reload does not take the copy it told of.
    document.waitForPendingWrites();
    EXPECT_EQ(recoveryTexts(), QStringList {authors});

    undo(view);
    EXPECT_EQ(view->toRawText(), authors);
    EXPECT_EQ(document.buffer().snapshot().file.text(), authors);
    EXPECT_TRUE(document.isEdited());
    EXPECT_TRUE(waitUntil([&] { return status(document) == "文件已被其他程序改动，未覆盖 · 恢复副本已存"; }));

    // The file keeps the other program's text until the author chooses their own version again.
    prompter->outsideChangeChoices = {OutsideChoice::keepMine};
    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::changedOnDisk);
    ASSERT_TRUE(waitUntil([&] { return contents(path) == authors.toUtf8(); }));
    EXPECT_EQ(prompter->outsideChangeQuestions, 2);
    // Saved, no copy is left over.
    document.waitForPendingWrites();
    EXPECT_TRUE(waitUntil([&] { return recoveryTexts().isEmpty(); }));
}

TEST_F(EditorWindowOutsideChangeTest, AWindowWithoutUnsavedEditsFollowsItsFileAsOneUndoableStep)
{
    struct Row {
        const char* name;
        // Whether only opening the file again, and no watch, can find the change.
        bool isFoundByOpeningAgain;
    };
    for (const Row& row : {Row {"watched", false}, Row {"opened again", true}}) {
        SCOPED_TRACE(row.name);
        services->timings.fileCheckDelay = row.isFoundByOpeningAgain ? 1h : 10ms;
        const QString path = writeFile(u"%1.md"_s.arg(QString::fromUtf8(row.name)), "+ 甲。\n");
        ManuscriptDocument& document = open(path);
        EditorWindow& window = windowOf(document);
        ScriptTextView* view = window.textView();
        window.textView()->selectRange({2, 0});

        replaceFromOutside(path, "+ 甲乙。\n+ 丙。\n");
        if (row.isFoundByOpeningAgain) {
            runEventLoop(20ms);
            EXPECT_EQ(view->toRawText(), u"+ 甲。\n"_s) << "the watch waits for its delay";
            EXPECT_EQ(&open(path), &document);
        }

        ASSERT_TRUE(waitUntil([&] { return view->toRawText() == u"+ 甲乙。\n+ 丙。\n"_s; }));
        EXPECT_FALSE(document.isEdited());
        EXPECT_EQ(status(document), "已存到文件");
        EXPECT_TRUE(window.saveLabel()->text().contains(u"已载入其他程序对文件的改动"_s))
            << window.saveLabel()->text().toStdString();
        EXPECT_EQ(view->caretPosition(), 2);

        undo(view);
        EXPECT_EQ(view->toRawText(), u"+ 甲。\n"_s);
        EXPECT_TRUE(document.isEdited());
        document.close();
    }
}

// Ctrl+Z after the window took another program's change brings back the text it held, but the file keeps
// the other program's text until the author chooses their own: autosave waits, and a save asks. Redoing the
// step follows the file again; typing on the undone text does not.
TEST_F(EditorWindowOutsideChangeTest, AfterUndoingATakenChangeOnlyTheAuthorsChoiceReplacesTheFile)
{
    const ScopedTimings shortAutosave(*services, 10ms, 10ms);
    struct Row {
        const char* name;
        QString typedAfterUndo;
        bool isRedone;
    };
    for (const Row& row : {Row {"undone", {}, false}, Row {"typed on after the undo", u"+ 丁。"_s, false},
             Row {"redone", {}, true}}) {
        SCOPED_TRACE(row.name);
        const QString path = writeFile(u"%1.md"_s.arg(QString::fromUtf8(row.name)), "+ 甲。\n");
        ManuscriptDocument& document = open(path);
        ScriptTextView* view = windowOf(document).textView();
        replaceFromOutside(path, "+ 别处。\n");
        ASSERT_TRUE(waitUntil([&] { return view->toRawText() == u"+ 别处。\n"_s; }));

        undo(view);
        if (!row.typedAfterUndo.isEmpty()) {
            view->selectRange({view->scriptDocument()->textLength(), 0});
            type(view, row.typedAfterUndo);
        }
        if (row.isRedone)
            redo(view);
        waitPast(1s);
        document.waitForPendingWrites();
        QCoreApplication::processEvents();
        EXPECT_EQ(contents(path), QByteArray("+ 别处。\n"));

        if (row.isRedone) {
            EXPECT_FALSE(document.isEdited());
            EXPECT_EQ(status(document), "已存到文件");
        } else {
            EXPECT_TRUE(document.isEdited());
            EXPECT_TRUE(waitUntil([&] { return status(document) == "文件已被其他程序改动，未覆盖 · 恢复副本已存"; }));
            prompter->outsideChangeChoices = {OutsideChoice::keepMine};
            EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::changedOnDisk);
            ASSERT_TRUE(waitUntil([&] { return contents(path) == view->toRawText().toUtf8(); }));
        }
        document.close();
    }
    EXPECT_EQ(prompter->outsideChangeQuestions, 2);
}

// A save found another program's change and the author put the question off, then undid back to the text
// the program had read: the footer does not call that text saved, and the window follows the file again.
TEST_F(EditorWindowOutsideChangeTest, UndoingBackToTheReadTextAfterAPutOffQuestionFollowsTheFile)
{
    const QString path = writeFile(u"s.md"_s, "+ 甲。\n");
    ScriptTextView* view = openAndTypeAtEnd(path, u"+ 乙。"_s);
    ManuscriptDocument& document = *controller.documentForFile(path);
    replaceFromOutside(path, "+ 别处。\n");
    prompter->outsideChangeChoices = {OutsideChoice::decideLater};
    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::changedOnDisk);
    ASSERT_TRUE(waitUntil([&] { return prompter->outsideChangeQuestions == 1; }));

    undo(view);
    EXPECT_EQ(view->toRawText(), u"+ 甲。\n"_s);
    EXPECT_NE(status(document), "已存到文件");
    ASSERT_TRUE(waitUntil([&] { return view->toRawText() == u"+ 别处。\n"_s; }));
    EXPECT_EQ(status(document), "已存到文件");
    EXPECT_FALSE(document.isEdited());
    EXPECT_EQ(contents(path), QByteArray("+ 别处。\n"));
}

TEST_F(EditorWindowOutsideChangeTest, AWindowWithUnsavedEditsKeepsThemAndTheSaveAsks)
{
    const QString path = writeFile(u"s.md"_s, "+ 甲。\n");
    ScriptTextView* view = openAndTypeAtEnd(path, u"+ 乙。"_s);
    ManuscriptDocument& document = *controller.documentForFile(path);

    replaceFromOutside(path, "+ 别处。\n");
    waitPast(services->timings.fileCheckDelay);
    runEventLoop(20ms);
    waitPast(services->timings.fileCheckDelay);
    document.waitForPendingWrites();
    QCoreApplication::processEvents();

    EXPECT_EQ(view->toRawText(), u"+ 甲。\n+ 乙。"_s);
    EXPECT_TRUE(document.isEdited());
    prompter->outsideChangeChoices = {OutsideChoice::decideLater};
    EXPECT_EQ(saveInPlace(controller, document).kind, SaveOutcome::Kind::changedOnDisk);
    EXPECT_EQ(contents(path), QByteArray("+ 别处。\n"));
}

// The question about another program's change, as the program shows it, while the author goes on typing in
// the window of the changed file or in another.
class OutsideChangeQuestionTest : public EditorWindowOutsideChangeTest {
protected:
    void SetUp() override
    {
        EditorWindowOutsideChangeTest::SetUp();
        services->timings.autosaveDelay = 5s;
        asking.makeWindowsWhenNeeded();
    }

    static ClickOnlyQuestion* questionIn(QWidget& window) { return window.findChild<ClickOnlyQuestion*>(); }

    // Opens the file and types a line at its end: the document has unsaved edits.
    ManuscriptDocument& openAndType(const QString& path)
    {
        ManuscriptDocument& document = askingController.openDocument(path, true);
        ScriptTextView* view = windowOf(document).textView();
        view->selectRange({view->scriptDocument()->textLength(), 0});
        type(view, u"+ 乙。"_s);
        return document;
    }

    static void click(ClickOnlyQuestion& question, const QString& answer)
    {
        for (QPushButton* button : question.findChildren<QPushButton*>()) {
            if (button->text() == answer)
                QTest::mouseClick(button, Qt::LeftButton);
        }
    }

    DocumentController askingController {std::make_shared<DocumentDialogs>(), services};
    EditorTestServices asking {askingController};
};

TEST_F(OutsideChangeQuestionTest, KeysGoOnIntoTheTextAndOnlyAClickAnswers)
{
    struct Row {
        const char* name;
        bool isTypingInAnotherWindow;
        // The author's own save finds the change, rather than autosave; the author types on after it.
        bool isSavedByAuthor;
    };
    for (const Row& row : {Row {"its own window", false, false}, Row {"another window", true, false},
                           Row {"after the author's save", false, true}}) {
        SCOPED_TRACE(row.name);
        const QString path = writeFile(u"%1.md"_s.arg(QString::fromUtf8(row.name)), "+ 甲。\n");
        const QByteArray others = "+ 别处。\n";
        ManuscriptDocument& document = openAndType(path);
        EditorWindow& window = windowOf(document);
        ScriptTextView* view = window.textView();
        ScriptTextView* typedInto = view;
        if (row.isTypingInAnotherWindow)
            typedInto = windowOf(askingController.openDocument(writeFile(u"另一份.md"_s, "+ 丁。\n"), true)).textView();
        QWidget* active = typedInto->window();
        active->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(active));
        typedInto->setFocus();
        replaceFromOutside(path, others);

        if (row.isSavedByAuthor)
            askingController.saveDocument(document);
        std::optional<Typist> typist(std::in_place, *typedInto);
        if (!row.isSavedByAuthor)
            waitPast(services->timings.autosaveDelay);
        ASSERT_TRUE(waitUntil([&] { return questionIn(window) || contents(path) != others; }));
        const int typedBefore = typist->typed;
        ASSERT_TRUE(waitUntil([&] { return typist->typed >= typedBefore + 12; }));
        const int letters = typist->letters;
        const int astray = typist->astray;
        typist.reset();

        EXPECT_EQ(contents(path), others);
        EXPECT_TRUE(document.hasOutsideChange());
        EXPECT_EQ(astray, 0);
        EXPECT_EQ(typedInto->toRawText().count(u'a'), letters);
        EXPECT_EQ(QApplication::activeWindow(), active);
        ClickOnlyQuestion* question = questionIn(window);
        ASSERT_TRUE(question && question->isVisible());

        click(*question, u"保留我的版本"_s);
        EXPECT_TRUE(waitUntil([&] { return !document.hasOutsideChange() && !questionIn(window); }));
        EXPECT_EQ(contents(path), view->toRawText().toUtf8());
        for (ManuscriptDocument* open : askingController.documents())
            open->close();
    }
}

TEST_F(OutsideChangeQuestionTest, EachAnswerIsTakenAndTheQuestionGoes)
{
    struct Row {
        const char* name;
        QString answer;
        bool isOverwritten;
        bool isReloaded;
    };
    for (const Row& row : {Row {"keep mine", u"保留我的版本"_s, true, false},
                           Row {"reload", u"重新载入"_s, false, true},
                           Row {"decide later", u"稍后决定"_s, false, false}}) {
        SCOPED_TRACE(row.name);
        const QString path = writeFile(u"%1.md"_s.arg(QString::fromUtf8(row.name)), "+ 甲。\n");
        const QByteArray others = "+ 别处。\n";
        ManuscriptDocument& document = openAndType(path);
        EditorWindow& window = windowOf(document);
        ScriptTextView* view = window.textView();
        const QString authors = view->toRawText();
        replaceFromOutside(path, others);
        askingController.saveDocument(document);
        ASSERT_TRUE(waitUntil([&] { return questionIn(window) != nullptr; }));

        click(*questionIn(window), row.answer);
        ASSERT_TRUE(waitUntil([&] { return !questionIn(window); }));
        ASSERT_TRUE(waitUntil([&] { return document.hasOutsideChange() == (!row.isOverwritten && !row.isReloaded); }));
        EXPECT_EQ(contents(path), row.isOverwritten ? authors.toUtf8() : others);
        EXPECT_EQ(view->toRawText(), row.isReloaded ? QString::fromUtf8(others) : authors);
        document.close();
    }
}

}
