/*
 * Drives whole editor windows through a document controller and checks that view, document buffer,
 * index and saved file agree after edits, undo, loading in parts and closing. An edit reaches the
 * buffer at once, while the index follows after a pause in typing and is built in the background.
 * Tests therefore advance the manual clock first and then wait for the index to be current. The
 * rest covers what surrounds the text: panels, footer, fading chrome, tag notes, stored settings
 * and the find bar.
 */
#include "../Document/DocumentTestSupport.h"
#include "EditorWindowTestSupport.h"
#include "Norvelia/Document/DocumentPrompter.h"
#include "Norvelia/Editor/EditorTextFlow.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Editor/FormatMarkerBar.h"
#include "Norvelia/Editor/ScriptIndexWorker.h"
#include "Norvelia/Editor/TextRevealing.h"
#include "Norvelia/Platform/Settings.h"
#include "Norvelia/View/ScriptFindBar.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QToolBar>

#include <functional>
#include <vector>

using namespace DocumentTestSupport;
using namespace EditorWindowTestSupport;

namespace {

// A document controller whose documents get editor windows, on a clock that moves only by hand.
class EditorWindowTest : public ControllerFixture {
protected:
    // The stored font scale and window frame outlive a window, so they are removed before the
    // first one is made; otherwise a test would start from what an earlier one left behind.
    void SetUp() override
    {
        ControllerFixture::SetUp();
        Settings().remove(Settings::fontScaleKey);
        Settings().remove(Settings::manuscriptWindowFrameKey);
        editor.makeWindowsWhenNeeded();
    }

    // Writes the bytes to a file, opens it and gives the window a fixed size. The width of 1160 is
    // above the 862 that both side panels need, so tests start with both shown unless they resize.
    EditorWindow& openText(const QByteArray& bytes)
    {
        ManuscriptDocument& document = controller.openDocument(writeFile(u"剧本.md"_s, bytes), true);
        EditorWindow& window = windowOf(document);
        window.resize(1160, 720);
        return window;
    }

    // Types as an input method commits text.
    static void commitText(ScriptTextView* view, const QString& text)
    {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QCoreApplication::sendEvent(view, &commit);
    }

    // Ends the pause in typing and waits for the index built after it.
    bool waitForIndex(const EditorWindow& window)
    {
        // Advancing the clock only starts the build. Its result arrives later from the background,
        // so the wait is needed as well, and callers must check the returned value.
        editor.clock->advance(editor.timings.reparseDelay);
        return waitUntil([&window] { return window.isIndexCurrent(); });
    }

    // Takes the controller of the base fixture, and holds the clock, the timings and the counters
    // that the tests read.
    EditorTestServices editor {controller};
};

// The clock is never advanced here: a short text has its index and its styling as soon as it is
// open.
TEST_F(EditorWindowTest, ASmallManuscriptOpensIndexedAndStyled)
{
    EditorWindow& window = openText("!内 客厅 日\n+他走进来。\n");
    EXPECT_TRUE(window.isIndexCurrent());
    EXPECT_EQ(window.index().scenes().size(), 1);
    EXPECT_TRUE(window.textView()->styledIndex().has_value());
    EXPECT_EQ(window.locationLabel()->text(), u"第 1 行"_s);
    EXPECT_TRUE(window.countLabel()->text().startsWith(u"·  1 场"_s));
    EXPECT_EQ(window.windowTitle(), u"剧本.md[*]"_s);
    EXPECT_FALSE(window.isWindowModified());
}

// A long manuscript is indexed after the pause: until then the footer counts nothing rather than zero.
TEST_F(EditorWindowTest, ALongManuscriptShowsItsCountsOnceItsIndexArrives)
{
    const QByteArray scene = "!内 客厅 日\n+他走进来。\n";
    // Gives the fewest whole scenes that exceed the limit, measured in characters and not in UTF-8
    // bytes. A scene is 15 characters long, so a limit of 100 would give 100 / 15 + 1 = 7 scenes,
    // or 105 characters.
    const qsizetype sceneCount = immediateParseLimit / QString::fromUtf8(scene).size() + 1;
    EditorWindow& window = openText(scene.repeated(sceneCount));
    ASSERT_FALSE(window.isIndexCurrent());
    EXPECT_TRUE(window.countLabel()->text().isEmpty());

    ASSERT_TRUE(waitForIndex(window));
    EXPECT_EQ(window.countLabel()->text(), u"·  %1 场  ·  %2 字"_s.arg(sceneCount).arg(window.index().characterCount()));
}

TEST_F(EditorWindowTest, TypingUpdatesTheDocumentAndMarksTheWindowModified)
{
    EditorWindow& window = openText("+他走进来。\n");
    window.textView()->moveCursor(QTextCursor::End);
    commitText(window.textView(), u"好"_s);
    // The buffer holds the new text before the clock moves; only the index lags behind, and it
    // catches up below.
    EXPECT_EQ(window.manuscript()->buffer().snapshot().file.text(), u"+他走进来。\n好"_s);
    EXPECT_TRUE(window.isWindowModified());
    EXPECT_FALSE(window.isIndexCurrent());
    ASSERT_TRUE(waitForIndex(window));
    EXPECT_EQ(window.index().source(), u"+他走进来。\n好"_s);
}

TEST_F(EditorWindowTest, TwoEditsInOnePauseGiveOneBackgroundParse)
{
    const std::chrono::milliseconds pause = editor.timings.reparseDelay;
    EditorWindow& window = openText("+甲\n");
    window.textView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(window.textView(), u"a"_s);
    // One millisecond short of the pause, so the first key's build is still waiting when the
    // second key arrives.
    editor.clock->advance(pause - 1ms);
    QCoreApplication::processEvents();
    QTest::keyClicks(window.textView(), u"b"_s);
    // Taken after the second key, so that the check below proves the one build covered both edits.
    const quint64 second = window.generation();
    // The second key began the pause again.
    editor.clock->advance(pause - 1ms);
    EXPECT_TRUE(window.indexWorker().isBuildScheduled());
    // Still zero although nearly two pauses have gone by since the first key. The index made on
    // opening is not counted as a background build.
    EXPECT_EQ(window.indexWorker().backgroundBuilds(), 0);
    // The last millisecond completes the pause: the build is no longer scheduled but under way,
    // and its result must be waited for.
    editor.clock->advance(1ms);
    EXPECT_FALSE(window.indexWorker().isBuildScheduled());
    ASSERT_TRUE(waitUntil([&window] { return window.isIndexCurrent(); }));
    EXPECT_EQ(window.indexWorker().backgroundBuilds(), 1);
    EXPECT_EQ(window.parsedGeneration(), second);
    EXPECT_EQ(window.index().source(), u"+甲\nab"_s);
}

// The index worker keeps its own text in step with the view's edits: after typing and after undo, the index,
// the view and the document hold the same text.
TEST_F(EditorWindowTest, TheIndexFollowsEveryEditAndUndo)
{
    EditorWindow& window = openText("!内 客厅 日\n+他走进来。\n");
    ScriptTextView* view = window.textView();
    view->moveCursor(QTextCursor::End);
    // Waiting after each piece makes every edit go through its own index update. The third piece
    // carries a line feed, so an edit that adds a line is covered too.
    for (const QString& typed : {u"好"_s, u"甲"_s, u"\n+乙"_s, u"丙"_s}) {
        commitText(view, typed);
        ASSERT_TRUE(waitForIndex(window));
    }
    const QString typed = u"!内 客厅 日\n+他走进来。\n好甲\n+乙丙"_s;
    EXPECT_EQ(view->toRawText(), typed);
    EXPECT_EQ(window.index().source(), typed);
    EXPECT_EQ(window.manuscript()->buffer().snapshot().file.text(), typed);

    // How much one undo step takes back is left open. The test asks only that the text changed and
    // that index, view and buffer agree on the result.
    view->undoStack()->undo();
    ASSERT_TRUE(waitForIndex(window));
    EXPECT_NE(view->toRawText(), typed);
    EXPECT_EQ(window.index().source(), view->toRawText());
    EXPECT_EQ(window.manuscript()->buffer().snapshot().file.text(), view->toRawText());
    // This replaces the text as a whole instead of editing it. If the worker kept its former copy,
    // the next character would be applied to the wrong text and the sources would differ.
    view->setRawText(u"+重新载入。"_s);
    commitText(view, u"丁"_s);
    ASSERT_TRUE(waitForIndex(window));
    EXPECT_EQ(view->toRawText(), u"+重新载入。丁"_s);
    EXPECT_EQ(window.index().source(), view->toRawText());
}

TEST_F(EditorWindowTest, AStaleIndexIsDropped)
{
    EditorWindow& window = openText("+甲\n");
    const quint64 applied = window.parsedGeneration();
    window.textView()->moveCursor(QTextCursor::End);
    const QString location = window.locationLabel()->text();
    QTest::keyClicks(window.textView(), u"x"_s);
    // The index handed in carries the generation from before the key press, so it no longer
    // describes the view. Applying it must change neither the parsed generation nor the footer,
    // and the build after the pause must still deliver the new text.
    window.applyIndex(Kestrine::ScriptIndex(u"+甲\n"_s), applied);
    EXPECT_EQ(window.parsedGeneration(), applied);
    EXPECT_EQ(window.index().source(), u"+甲\n"_s);
    EXPECT_EQ(window.locationLabel()->text(), location);
    ASSERT_TRUE(waitForIndex(window));
    EXPECT_EQ(window.index().source(), u"+甲\nx"_s);
}

TEST_F(EditorWindowTest, TheIndexAfterEachPauseEqualsAFullBuild)
{
    EditorWindow& window = openText("@张三\n你好\n\n! 内 客厅 日\n+ @李四，走来。\n");
    ScriptTextView* view = window.textView();
    // Compares the window's index with one built from scratch out of the view's text, so an error
    // carried over from an earlier index shows up as a difference in lines, scenes or appearances.
    // A failed wait leaves only this lambda, not the test.
    const auto expectFullBuild = [this, &window, view] {
        ASSERT_TRUE(waitForIndex(window));
        const Kestrine::ScriptIndex full(view->toRawText());
        EXPECT_EQ(window.index().lines(), full.lines());
        EXPECT_EQ(window.index().scenes(), full.scenes());
        EXPECT_EQ(window.index().characterAppearances(), full.characterAppearances());
    };
    QTextCursor cursor = view->textCursor();
    // Position 3 is the end of the first line, right behind its three characters. Return opens a
    // new line there, and the next commit puts a second character's name on it.
    cursor.setPosition(3);
    view->setTextCursor(cursor);
    QTest::keyClick(view, Qt::Key_Return);
    expectFullBuild();
    commitText(view, u"@王五"_s);
    expectFullBuild();
    // A scene put in at the very start shifts the position of everything after it, so the entries
    // behind the edit must move along.
    view->moveCursor(QTextCursor::Start);
    commitText(view, u"! 外 街 夜\n"_s);
    expectFullBuild();
}

TEST_F(EditorWindowTest, ComposedTextReachesTheDocumentOnlyWhenCommitted)
{
    EditorWindow& window = openText("+甲\n");
    window.textView()->moveCursor(QTextCursor::End);
    // This event carries only preedit text and no commit string: the view shows it, but the
    // document must not take it in.
    QInputMethodEvent composing(u"ni"_s, {});
    QCoreApplication::sendEvent(window.textView(), &composing);
    EXPECT_EQ(window.manuscript()->buffer().snapshot().file.text(), u"+甲\n"_s);
    QInputMethodEvent commit;
    commit.setCommitString(u"你"_s);
    QCoreApplication::sendEvent(window.textView(), &commit);
    EXPECT_EQ(window.manuscript()->buffer().snapshot().file.text(), u"+甲\n你"_s);
}

TEST_F(EditorWindowTest, TheCodeViewIsRefusedWhileComposingAndBringsTheIndexUpToDate)
{
    // The switch is tried twice while text is being composed, once by the method and once by the
    // button. The button needs its own check because a click would otherwise leave it marked
    // although the mode did not change.
    EditorWindow& window = openText("+甲\n");
    ASSERT_TRUE(waitForIndex(window));
    auto* writing = window.findChild<QAbstractButton*>(u"writingMode.writing"_s);
    auto* code = window.findChild<QAbstractButton*>(u"writingMode.code"_s);
    window.textView()->moveCursor(QTextCursor::End);
    QInputMethodEvent composing(u"ni"_s, {});
    QCoreApplication::sendEvent(window.textView(), &composing);

    window.toggleSourceMode();
    EXPECT_FALSE(window.isSourceMode());
    EXPECT_TRUE(writing->isChecked());
    code->click();
    EXPECT_FALSE(window.isSourceMode());
    EXPECT_TRUE(writing->isChecked());

    // Committing ends the composition and leaves the index out of date.
    commitText(window.textView(), u"你"_s);
    ASSERT_FALSE(window.isIndexCurrent());
    // The clock stands still between the commit and this call, so the current index expected below
    // must come from the switch itself and not from the pause.
    window.toggleSourceMode();
    EXPECT_TRUE(window.isSourceMode());
    EXPECT_TRUE(code->isChecked());
    EXPECT_TRUE(window.isIndexCurrent());
    EXPECT_EQ(window.index().source(), window.textView()->toRawText());
    EXPECT_TRUE(window.textView()->isSourceMode());
}

TEST_F(EditorWindowTest, ACrLfFileIsShownWithLineFeedsAndSavedWithCrLf)
{
    EditorWindow& window = openText("!内 客厅 日\r\n+他走进来。\r\n");
    EXPECT_EQ(window.textView()->toRawText(), u"!内 客厅 日\n+他走进来。\n"_s);
    EXPECT_EQ(window.index().scenes().size(), 1);
    window.textView()->moveCursor(QTextCursor::End);
    commitText(window.textView(), u"+门开了。"_s);
    // Return gives a bare line feed in the view; the buffer has to take it as CR LF like the rest
    // of the file.
    QTest::keyClick(window.textView(), Qt::Key_Return);
    ManuscriptDocument& document = *window.manuscript();
    // Looks for a line feed that follows something other than a carriage return.
    EXPECT_FALSE(document.buffer().snapshot().file.text().contains(QRegularExpression(u"[^\r]\n"_s)));
    bool saved = false;
    controller.saveDocument(document, [&saved](const SaveOutcome&) { saved = true; });
    ASSERT_TRUE(waitUntil([&saved] { return saved; }));
    const QByteArray bytes = contents(document.filePath());
    EXPECT_TRUE(bytes.startsWith("!内 客厅 日\r\n+他走进来。\r\n+门开了。"));
    // Equal counts mean that every line feed in the file is part of a CR LF pair.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    ASSERT_TRUE(waitForIndex(window));
    EXPECT_EQ(window.index().lines().size(), window.textView()->styledIndex()->lines().size());
}

// A manuscript loaded a head at a time: the document, its index and the saved file get the whole text while
// the rest still waits to be appended; a line further down that the navigator reveals, and a match found
// further down, are reached once the appending has brought them in.
TEST_F(EditorWindowTest, ALongManuscriptShownInPartsIsIndexedSavedAndFoundWhole)
{
    // The 300 scenes and the closing line come to about 6,800 characters, far beyond the lengths
    // of 1,000 set below, so a good part is still waiting after the load. The closing words occur
    // nowhere else, which gives the search a single match.
    QString text;
    for (int scene = 1; scene <= 300; ++scene)
        text += u"!内 客厅 日\n+他走进来，第 %1 次。\n"_s.arg(scene);
    text += u"+尾声里才有的话。"_s;
    EditorWindow& window = openText(text.toUtf8());
    ScriptTextView* view = window.textView();
    std::vector<std::function<void()>> appendSteps;
    // The lengths and the scheduler must be set before the text is loaded again; the load done on
    // opening ran without them.
    view->setLoadLengths(1000, 1000);
    view->scriptDocument()->setAppendSliceLength(800);
    // Timed on a clock that stands still, so that a step ends where its length of text ends it.
    const ManualClock stillClock;
    // Steps are collected instead of run, so that the test decides when more text is appended.
    view->scriptDocument()->setIdleScheduler(
        [&appendSteps](std::function<void()> step) { appendSteps.push_back(std::move(step)); }, stillClock);
    window.loadDocumentText();
    ASSERT_TRUE(view->scriptDocument()->hasPendingText());
    ASSERT_FALSE(appendSteps.empty());
    EXPECT_EQ(view->textCursor().position(), 0);

    view->moveCursor(QTextCursor::EndOfLine);
    commitText(view, u"好"_s);
    // The expected text is built from the full source and not read from the view, which holds only
    // the first part at this point.
    const QString typed = QString(text).insert(text.indexOf(u'\n'), u"好"_s);
    ManuscriptDocument& document = *window.manuscript();
    EXPECT_EQ(document.buffer().snapshot().file.text(), typed);
    ASSERT_TRUE(waitForIndex(window));
    EXPECT_EQ(window.index().source(), typed);
    EXPECT_EQ(window.index().scenes().size(), 300);
    bool saved = false;
    controller.saveDocument(document, [&saved](const SaveOutcome&) { saved = true; });
    ASSERT_TRUE(waitUntil([&saved] { return saved; }));
    EXPECT_EQ(contents(document.filePath()), typed.toUtf8());
    // Text is still waiting, so the buffer, the index and the saved file above cannot have been
    // taken from what the view shows.
    ASSERT_TRUE(view->scriptDocument()->hasPendingText());

    // The step is moved out and removed before it runs, because it may queue its successor in the
    // same vector.
    const auto runNextStep = [&appendSteps] {
        const std::function<void()> step = std::move(appendSteps.front());
        appendSteps.erase(appendSteps.begin());
        step();
    };
    // The navigator's line is reached once the appending steps have brought it in.
    const qsizetype lastScene = typed.lastIndexOf(u"!内"_s);
    // The last scene must still lie beyond the shown text, or the reveal would have nothing to
    // wait for.
    const qsizetype shown = view->scriptDocument()->textLength();
    ASSERT_LT(shown, lastScene);
    window.revealRange(Kestrine::TextRange{lastScene, 6});
    // Asking for a line further down must not append text by itself; the request is kept until the
    // steps get there.
    EXPECT_EQ(view->scriptDocument()->textLength(), shown);
    // The loop also ends when the steps run out, so a reveal that never happens fails the check
    // below instead of hanging the test.
    while (view->textCursor().position() != lastScene && !appendSteps.empty())
        runNextStep();
    EXPECT_EQ(view->textCursor().position(), lastScene);
    EXPECT_GE(view->scriptDocument()->textLength(), lastScene + 6);

    window.findBar()->showFind();
    window.findBar()->findField()->setText(u"尾声"_s);
    window.findBar()->findNext();
    // The match is selected once the appending steps have brought it in.
    EXPECT_LT(view->scriptDocument()->textLength(), typed.indexOf(u"尾声"_s));
    while (view->textCursor().selectedText().isEmpty() && !appendSteps.empty())
        runNextStep();
    EXPECT_EQ(view->textCursor().selectedText(), u"尾声"_s);
    EXPECT_EQ(view->textCursor().selectionStart(), typed.indexOf(u"尾声"_s));
    EXPECT_EQ(view->document()->toPlainText(), typed);
    // Only the one commit can be undone: appending the rest of the text must add nothing to the
    // undo stack.
    EXPECT_EQ(view->undoStack()->count(), 1);
}

TEST_F(EditorWindowTest, TheFirstLoadSkipsTheFrontMatter)
{
    EditorWindow& window = openText("---\ntitle: 回声\n---\n\n!内 客厅 日\n");
    const qsizetype caret = window.textView()->textCursor().position();
    EXPECT_EQ(window.index().line(caret)->role, Kestrine::LineRole::scene);
    // The skip belongs to the first load alone. With the caret put at the start, loading again
    // leaves it there instead of moving it past the front matter.
    window.textView()->moveCursor(QTextCursor::Start);
    window.loadDocumentText();
    EXPECT_EQ(window.textView()->textCursor().position(), 0);
}

// A manuscript long enough to be indexed after the pause is shown at its body from the window's first paint,
// and stays there when the index comes.
TEST_F(EditorWindowTest, ALongManuscriptIsShownAtItsBodyFromTheFirstPaint)
{
    QByteArray bytes = "---\ntitle: 回声\ndraft: 第二稿\nproducer: 甲\nphone: 1XX\nemail: x@example.com\n---\n\n";
    // Caret positions count UTF-16 units, so the size is taken after decoding; the byte count
    // would be too large with Chinese text. The blank line is included, which puts the position on
    // the first scene.
    const qsizetype body = QString::fromUtf8(bytes).size();
    for (int scene = 0; scene < 500; ++scene)
        bytes += "!内 客厅 日\n\n@许听\n# 这里是雾港夜航，下一封信。\n\n";
    // Its 500 scenes are enough to put off the index, so the body has to be found without one.
    EditorWindow& window = openText(bytes);
    ScriptTextView* view = window.textView();
    window.show();
    // Grabbing renders the window right away, so the position is checked after a real paint.
    window.grab();
    ASSERT_FALSE(window.isIndexCurrent());
    EXPECT_EQ(view->textCursor().position(), body);
    EXPECT_EQ(view->cursorRect().top(), TextRevealing::nearTopOffset);
    const int scrolled = view->verticalScrollBar()->value();
    EXPECT_GT(scrolled, 0);

    ASSERT_TRUE(waitForIndex(window));
    // Lets work queued by the arriving index run before the second paint, so that a late jump
    // would be seen.
    QCoreApplication::processEvents();
    window.grab();
    EXPECT_EQ(view->textCursor().position(), body);
    EXPECT_EQ(view->cursorRect().top(), TextRevealing::nearTopOffset);
}

TEST_F(EditorWindowTest, WithoutFrontMatterTheCaretStaysAtTheStart)
{
    // Leading blank lines are not skipped on their own; only front matter moves the caret.
    EditorWindow& window = openText("\n\n!内 客厅 日\n");
    EXPECT_EQ(window.textView()->textCursor().position(), 0);
}

TEST_F(EditorWindowTest, TheMarkerBarFormatsTheCaretLine)
{
    EditorWindow& window = openText("他走进来。\n");
    window.applyLineRole(Kestrine::LineRole::scene);
    EXPECT_TRUE(window.manuscript()->buffer().snapshot().file.text().startsWith(u"!"_s));
    // The marker bar is checked only once the index is current, while the mark in the text is
    // there at once.
    ASSERT_TRUE(waitForIndex(window));
    EXPECT_EQ(window.markerBar()->currentRole(), Kestrine::LineRole::scene);
}

TEST_F(EditorWindowTest, FormattingABlankLineFirstEndsTheLineAboveWithAMark)
{
    EditorWindow& window = openText("他走进来\n");
    // The caret goes to the empty second line. Giving that line a role first puts a full stop on
    // the line above, then the mark on the line itself.
    window.textView()->moveCursor(QTextCursor::End);
    window.applyLineRole(Kestrine::LineRole::character);
    EXPECT_TRUE(window.textView()->toRawText().startsWith(u"他走进来。\n@"_s));
}

TEST_F(EditorWindowTest, ClosingTheWindowClosesTheDocumentAfterTheReview)
{
    EditorWindow& window = openText("+甲\n");
    window.show();
    window.textView()->moveCursor(QTextCursor::End);
    commitText(window.textView(), u"乙"_s);
    ManuscriptDocument* document = window.manuscript();

    // Cancelling the review must stop the close as a whole: the window stays visible and the
    // controller keeps the document.
    prompter->choices = {DocumentPrompter::ReviewChoice::cancel};
    EXPECT_FALSE(window.close());
    EXPECT_EQ(prompter->reviews, 1);
    EXPECT_TRUE(controller.documents().contains(document));
    EXPECT_TRUE(window.isVisible());

    prompter->choices = {DocumentPrompter::ReviewChoice::dontSave};
    window.close();
    EXPECT_TRUE(controller.documents().isEmpty());
}

// Closing a long manuscript gives the memory it held back on the idle turn after its window is gone; a
// short one asks for nothing.
TEST_F(EditorWindowTest, ClosingALongManuscriptGivesItsMemoryBackOnTheNextIdleTurn)
{
    struct Case {
        const char* name;
        qsizetype length;
        int releases;
    };
    // The two lengths lie on either side of the limit: one character less releases nothing, the
    // exact length already releases once.
    const std::vector<Case> cases = {
        {"a short manuscript", EditorTestServices::longTextLength - 1, 0},
        {"a long manuscript", EditorTestServices::longTextLength, 1},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        editor.memoryReleases = 0;
        // The plus sign takes one place and the repeated character fills the rest. It is three
        // bytes long but one UTF-16 unit, so the decoded text has exactly the wanted length.
        EditorWindow& window = openText("+" + QByteArray("甲").repeated(testCase.length - 1));
        ASSERT_EQ(window.manuscript()->buffer().snapshot().file.text().size(), testCase.length);
        // Becomes null when the window is destroyed, which tells a deleted window from one that is
        // merely closed.
        const QPointer<EditorWindow> closing(&window);

        controller.closeDocument(*window.manuscript());
        EXPECT_EQ(editor.memoryReleases, 0);
        // Deferred deletes are asked for by type, since they are not delivered by default outside
        // an event loop. The second call handles what is posted besides, and the release is
        // expected by its end.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(closing.isNull());
        EXPECT_EQ(editor.memoryReleases, testCase.releases);
    }
}

TEST_F(EditorWindowTest, TheNextWindowTakesTheFrameOfTheLastOneClosed)
{
    EditorWindow& window = openText("+甲\n");
    window.show();
    // A size that differs from the usual one, so the next window can only match it by taking over
    // the stored frame.
    window.setGeometry(40, 60, 900, 640);
    controller.closeDocument(*window.manuscript());
    ManuscriptDocument& next = controller.openUntitledDocument(true);
    EXPECT_EQ(windowOf(next).size(), QSize(900, 640));
}

TEST_F(EditorWindowTest, SceneNumbersHaveRoomBesideBothPanels)
{
    EditorWindow& window = openText("!内 客厅 日\n");
    window.show();
    ASSERT_EQ(window.shownSidePanels(), (SidePanels {true, true}));
    EXPECT_GE(window.textView()->textContainerInset().horizontal, 44);
}

TEST_F(EditorWindowTest, TaggingShowsANoteThenTheStatusAgain)
{
    EditorWindow& window = openText("@小林\n#你好。\n");
    const QString status = window.saveLabel()->text();
    // The name is trimmed before it is used, so the note shows it without the spaces. A name of
    // nothing but spaces, as in the last call, gives no note at all.
    window.tagEntity(u"  台灯 "_s, ScriptEntityKind::prop);
    EXPECT_EQ(window.saveLabel()->text(), u"已将「台灯」标记为道具"_s);
    // One millisecond before its time is up the note must still stand; the next one brings the
    // former status back.
    editor.clock->advance(editor.timings.tagNoteDuration - 1ms);
    EXPECT_EQ(window.saveLabel()->text(), u"已将「台灯」标记为道具"_s);
    editor.clock->advance(1ms);
    EXPECT_EQ(window.saveLabel()->text(), status);
    window.tagEntity(u"   "_s, ScriptEntityKind::prop);
    EXPECT_EQ(window.saveLabel()->text(), status);
}

TEST_F(EditorWindowTest, ThePauseAfterTypingFadesTheChromeAndThePauseAfterTheNextEditBringsItBack)
{
    EditorWindow& window = openText("+甲\n");
    const QWidget* footer = window.findChild<QWidget*>(u"footer"_s);
    // A widget without an opacity effect counts as fully opaque.
    const auto opacityOf = [](const QWidget* widget) {
        const auto* effect = qobject_cast<const QGraphicsOpacityEffect*>(widget->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    };
    window.textView()->moveCursor(QTextCursor::End);
    commitText(window.textView(), u"乙"_s);
    // Each delay is tested from both sides: nothing changes one millisecond early, and the change
    // is complete when the delay is reached.
    editor.clock->advance(editor.timings.chromeDimDelay - 1ms);
    EXPECT_EQ(opacityOf(window.markerBar()), 1.0);
    editor.clock->advance(1ms);
    EXPECT_EQ(opacityOf(window.markerBar()), 0.14);
    EXPECT_EQ(opacityOf(footer), 0.22);

    commitText(window.textView(), u"丙"_s);
    // The next edit does not bring the chrome back at once; it stays dim until the restore delay
    // has passed.
    editor.clock->advance(editor.timings.chromeRestoreDelay - 1ms);
    EXPECT_EQ(opacityOf(window.markerBar()), 0.14);
    editor.clock->advance(1ms);
    EXPECT_EQ(opacityOf(window.markerBar()), 1.0);
    EXPECT_EQ(opacityOf(footer), 1.0);

    // Focus mode holds the chrome.
    window.toggleFocusMode();
    commitText(window.textView(), u"丁"_s);
    editor.clock->advance(editor.timings.chromeDimDelay);
    EXPECT_EQ(opacityOf(window.markerBar()), 1.0);
}

TEST_F(EditorWindowTest, SidePanelsFollowTheWidthAndTheToggles)
{
    EditorWindow& window = openText("+甲\n");
    window.show();
    EXPECT_EQ(window.shownSidePanels(), (SidePanels {true, true}));
    window.resize(800, 600);
    // 800 is below the 862 that two panels need, so the library stays and the outline goes. The
    // wait allows for the resize being handled later.
    EXPECT_TRUE(waitUntil([&] { return window.shownSidePanels() == SidePanels {true, false}; }));
    // Hiding the library frees the room for the outline, which was still wanted and only lacked
    // space. Showing the library again makes it the preferred panel and pushes the outline out.
    window.toggleLibrary();
    EXPECT_EQ(window.shownSidePanels(), (SidePanels {false, true}));
    window.toggleLibrary();
    EXPECT_EQ(window.shownSidePanels(), (SidePanels {true, false}));
    EXPECT_FALSE(window.findChild<QWidget*>(u"sceneOutline"_s)->isVisible());
}

TEST_F(EditorWindowTest, TheToolbarAndFooterCarryTheirNamedControls)
{
    EditorWindow& window = openText("+甲\n");
    QStringList names;
    // Actions without a widget, or whose widget has no object name, are passed over. The
    // comparison below is a list comparison, so it fixes the order of the controls as well as
    // their presence.
    for (QAction* action : window.toolbar()->actions())
        if (QWidget* widget = window.toolbar()->widgetForAction(action); widget && !widget->objectName().isEmpty())
            names.append(widget->objectName());
    EXPECT_EQ(names, (QStringList {u"fileLibrary"_s, u"toolbar.voice"_s, u"writingMode"_s, u"writingExport"_s,
                         u"toolbar.update"_s, u"writingOutline"_s}));
    for (const QString& name : {u"folderLibrary"_s, u"sceneOutline"_s, u"formatMarkers"_s, u"footer.docMode"_s,
             u"footer.voiceToggle"_s, u"footer.versionUpdate"_s, u"voiceWritingBar"_s, u"scriptEditor"_s})
        EXPECT_NE(window.findChild<QWidget*>(name), nullptr) << name.toStdString();
    EXPECT_EQ(window.findChild<QWidget*>(u"folderLibrary"_s)->width(), EditorWindow::libraryWidth);
}

TEST_F(EditorWindowTest, NoteModeHidesTheMarkerBar)
{
    EditorWindow& window = openText("+甲\n");
    window.show();
    // Clicks the footer's button, so the path from the control to the document's mode is tested
    // too. The labels change with it: the corner names the note and the count drops its scenes.
    window.findChild<QPushButton*>(u"footer.docMode"_s)->click();
    EXPECT_EQ(window.manuscript()->documentMode(), DocumentMode::note);
    EXPECT_FALSE(window.markerBar()->isVisible());
    EXPECT_EQ(window.cornerLabel()->text().left(2), u"笔记"_s);
    EXPECT_EQ(window.countLabel()->text(), u"·  %1 字"_s.arg(window.index().characterCount()));
}

struct ScaleCase {
    const char* name;
    QVariant stored;
    qreal expected;
};

// Takes the parameter through the interface class, because the window fixture is already a test
// class of its own.
class StoredFontScale : public EditorWindowTest, public testing::WithParamInterface<ScaleCase> {};

TEST_P(StoredFontScale, IsReadWithinItsRange)
{
    // An invalid value stands for a missing setting, and SetUp has removed the key. The value must
    // be stored before the window opens.
    if (GetParam().stored.isValid())
        Settings().open()->setValue(Settings::fontScaleKey, GetParam().stored);
    ManuscriptDocument& document = controller.openUntitledDocument(true);
    EXPECT_DOUBLE_EQ(windowOf(document).textView()->fontScale(), GetParam().expected);
}

// Both ends of the range, 0.85 and 1.45, are accepted. A value outside is not moved to the nearest
// end but replaced by 1.0, so 0.84 does not become 0.85.
INSTANTIATE_TEST_SUITE_P(Values, StoredFontScale,
    testing::Values(ScaleCase {"Smallest", 0.85, 0.85}, ScaleCase {"Largest", 1.45, 1.45},
        ScaleCase {"BelowRange", 0.84, 1.0}, ScaleCase {"AboveRange", 1.46, 1.0}, ScaleCase {"Missing", {}, 1.0}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

}

TEST_F(EditorWindowTest, TheFindBarSitsAboveTheTextAndSearchesIt)
{
    EditorWindow& window = openText("+雾起。\n+雾散。\n");
    window.show();
    ScriptFindBar* bar = window.findBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible());
    bar->showFind();
    EXPECT_TRUE(bar->isVisible());
    // Both positions are converted to the window's coordinates, since the bar and the text need
    // not share a parent.
    EXPECT_LT(bar->mapTo(&window, QPoint()).y(), window.textView()->mapTo(&window, QPoint()).y());
    QInputMethodEvent commit;
    commit.setCommitString(u"雾散"_s);
    // The text is committed as an input method would do it, and the match is selected without a
    // call to find the next one.
    QCoreApplication::sendEvent(bar->findField(), &commit);
    EXPECT_EQ(window.textView()->textCursor().selectedText(), u"雾散"_s);
}
