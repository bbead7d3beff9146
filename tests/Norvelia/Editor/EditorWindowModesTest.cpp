/*
 * Drives one shown editor window through its view modes and font sizes and checks what the author
 * would see: which panels, bars, labels and pages are visible, where they stand and where the
 * caret ends up. The fixture opens a two-line manuscript and makes its window when the controller
 * asks for one; each test then calls the window's toggle commands and reads back its state, its
 * geometry or its pixels. What a panel is wanted to do and what is shown at the moment are checked
 * apart, since focus mode and dual page hide panels without forgetting the wish. The font scale
 * lives in the stored settings and outlasts a window, so it is cleared around each test.
 */
#include "../Document/DocumentTestSupport.h"
#include "EditorWindowTestSupport.h"
#include "Norvelia/App/FocusedEditing.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/Editor/FormatMarkerBar.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Platform/Settings.h"
#include "Norvelia/View/ScriptDocumentLayout.h"
#include "Norvelia/View/ScriptTextView.h"

#include "Norvelia/Editor/SceneNavigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolBar>

#include <functional>

using namespace DocumentTestSupport;
using namespace EditorWindowTestSupport;

namespace {

// A shown window of a small manuscript, wide enough for both side panels.
class EditorWindowModesTest : public ControllerFixture {
protected:
    // The stored scale goes before the window is made, because a new window takes it over. The
    // connection must stand before openDocument, since the window is fetched from the document
    // right after that call. A width of 1600 lies above the 1380 from which dual page leaves the
    // side panels shown.
    void SetUp() override
    {
        ControllerFixture::SetUp();
        Settings().remove(Settings::fontScaleKey);
        QObject::connect(&controller, &DocumentController::windowsNeeded, [this](ManuscriptDocument& document) {
            auto* window = new EditorWindow(document, editor.services());
            document.addWindow(*window);
        });
        ManuscriptDocument& document = controller.openDocument(writeFile(u"剧本.md"_s, "!内 客厅 日\n+他走进来。\n"), true);
        window = dynamic_cast<EditorWindow*>(document.windows().constFirst());
        window->resize(1600, 800);
        window->show();
    }
    // A scale left in the settings would be taken over by windows that later tests make.
    void TearDown() override { Settings().remove(Settings::fontScaleKey); }

    // Two hundred short scenes, far more than a page holds; the index of the text is current afterwards.
    void typeLongScript()
    {
        QString text;
        // Each scene is a heading, one line and a blank line, so the text comes to 600 lines.
        for (int scene = 1; scene <= 200; ++scene)
            text += u"!内 房间%1 日\n+他走进来，坐下，又站起来。\n\n"_s.arg(scene);
        window->textView()->selectAll();
        window->textView()->insertPlainText(text);
        // The index is rebuilt only after the reparse delay; moving the test clock past it spares
        // the wait in real time.
        editor.clock->advance(editor.timings.reparseDelay);
        // A failed ASSERT leaves only this helper, so the tests call it inside
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_TRUE(waitUntil([this] { return window->isIndexCurrent(); }));
        QCoreApplication::processEvents();
    }

    QWidget* footer() const { return window->findChild<QWidget*>(u"footer"_s); }
    QWidget* voiceBar() const { return window->findChild<QWidget*>(u"voiceWritingBar"_s); }
    // With nothing stored this gives 0, which equals none of the scales expected here.
    static double storedFontScale() { return Settings().open()->value(Settings::fontScaleKey).toDouble(); }

    EditorTestServices editor {controller};
    EditorWindow* window = nullptr;
};

TEST_F(EditorWindowModesTest, TheWritingCodeSwitchShowsTheChosenSegmentInEveryAppearance)
{
    QToolBar* toolbar = window->toolbar();
    const QWidget* library = toolbar->findChild<QWidget*>(u"fileLibrary"_s);
    const QWidget* voice = toolbar->findChild<QWidget*>(u"toolbar.voice"_s);
    const QList<QAbstractButton*> segments {toolbar->findChild<QAbstractButton*>(u"writingMode.writing"_s),
        toolbar->findChild<QAbstractButton*>(u"writingMode.code"_s)};
    // Inside each segment, clear of its title: the leading one near its left end, the trailing one near its right.
    const auto fillOf = [&](const QImage& image, int segment) {
        // The segments may sit deeper than directly in the toolbar, so their corners are mapped
        // into the toolbar, whose picture is sampled.
        const QRect frame(segments[segment]->mapTo(toolbar, QPoint()), segments[segment]->size());
        return image.pixelColor(segment == 0 ? frame.left() + 4 : frame.right() - 4, frame.center().y());
    };
    // Sum of the differences in red, green and blue, from 0 to 765: (200, 200, 200) against (190,
    // 195, 200) gives 15.
    const auto contrast = [](QColor one, QColor other) {
        return std::abs(one.red() - other.red()) + std::abs(one.green() - other.green())
            + std::abs(one.blue() - other.blue());
    };
    const QPalette original = QApplication::palette();
    for (Appearance appearance : allAppearances) {
        SCOPED_TRACE(appearanceRawValue(appearance).toStdString());
        // Qt hands the application palette to the windows through posted events.
        QApplication::setPalette(applicationPalette(appearance));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
        // Each segment is measured both chosen and not chosen, so a fill that is merely always
        // stronger on one side fails.
        for (int chosen : {0, 1}) {
            window->setSourceMode(chosen == 1);
            const QImage image = toolbar->grab().toImage();
            // The sample is taken halfway between the library and voice buttons, which is taken as
            // bare toolbar.
            const QColor background = image.pixelColor(
                (library->geometry().right() + voice->geometry().left()) / 2, library->geometry().center().y());
            // The margin keeps a barely visible difference from passing: if the other segment
            // stands out by 5, the chosen one must reach at least 18.
            EXPECT_GT(contrast(fillOf(image, chosen), background), contrast(fillOf(image, 1 - chosen), background) + 12)
                << "chosen " << chosen;
        }
    }
    // The palette belongs to the whole application and would otherwise carry over into later
    // tests. The checks above are EXPECTs, so a failed one still gets here.
    QApplication::setPalette(original);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
}

TEST_F(EditorWindowModesTest, FocusModeHidesTheChromeAndGivesBackThePanelsWanted)
{
    const struct {
        const char* name;
        bool wantsLibrary;
        bool wantsOutline;
    } cases[] = {{"Both", true, true}, {"OnlyTheNavigator", false, true}, {"OnlyTheLibrary", true, false},
        {"Neither", false, false}};
    // The cases share one window, and the commands only flip a panel, so each is flipped just
    // where its state differs from the one the case needs.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (window->wantsLibraryPanel() != testCase.wantsLibrary)
            window->toggleLibrary();
        if (window->wantsOutlinePanel() != testCase.wantsOutline)
            window->toggleSidebar();

        window->toggleFocusMode();
        EXPECT_TRUE(window->isFocusMode());
        // Hidden here means not shown; the wishes set above must survive, as the second half of
        // the case checks.
        EXPECT_FALSE(window->shownSidePanels().showsLibrary);
        EXPECT_FALSE(window->shownSidePanels().showsOutline);
        EXPECT_FALSE(window->markerBar()->isVisible());
        EXPECT_FALSE(footer()->isVisible());
        EXPECT_FALSE(voiceBar()->isVisible());
        EXPECT_TRUE(window->textView()->isImmersiveDimmingEnabled());
        EXPECT_TRUE(window->cornerLabel()->isVisible());
        // Five characters are the scene number, a space, the word for scene and a space; what
        // follows them is left open.
        EXPECT_EQ(window->cornerLabel()->text().left(5), u"01 场 "_s);

        window->toggleFocusMode();
        EXPECT_FALSE(window->isFocusMode());
        EXPECT_EQ(window->wantsLibraryPanel(), testCase.wantsLibrary);
        EXPECT_EQ(window->wantsOutlinePanel(), testCase.wantsOutline);
        EXPECT_EQ(window->shownSidePanels().showsLibrary, testCase.wantsLibrary);
        EXPECT_EQ(window->shownSidePanels().showsOutline, testCase.wantsOutline);
        EXPECT_TRUE(window->markerBar()->isVisible());
        EXPECT_TRUE(footer()->isVisible());
        EXPECT_TRUE(voiceBar()->isVisible());
        EXPECT_FALSE(window->textView()->isImmersiveDimmingEnabled());
        EXPECT_FALSE(window->cornerLabel()->isVisible());
    }
}

// The outline is switched off beforehand and only the library command is given in focus mode. It
// does not flip the library off, as it would outside: leaving focus mode finds both panels wanted.
TEST_F(EditorWindowModesTest, APanelCommandInFocusModeMakesBothPanelsWantedAfterwards)
{
    window->toggleSidebar();
    window->toggleFocusMode();
    window->toggleLibrary();
    window->toggleFocusMode();
    EXPECT_TRUE(window->wantsLibraryPanel());
    EXPECT_TRUE(window->wantsOutlinePanel());
}

// Note mode is entered while the bars are already hidden. Leaving focus mode must go by the mode
// in force then, not by what was visible on entry: the footer returns, the marker and voice bars
// do not.
TEST_F(EditorWindowModesTest, LeavingFocusModeInNoteModeKeepsTheMarkerBarHidden)
{
    window->toggleFocusMode();
    window->toggleDocumentMode();
    window->toggleFocusMode();
    EXPECT_FALSE(window->markerBar()->isVisible());
    EXPECT_FALSE(voiceBar()->isVisible());
    EXPECT_TRUE(footer()->isVisible());
}

TEST_F(EditorWindowModesTest, FontStepsClampAndAreStored)
{
    // A step is 0.08, as ANewWindowTakesTheStoredScale shows, so six from 1.0 would reach 1.48
    // without the limit.
    for (int step = 0; step < 6; ++step)
        window->increaseFontSize();
    EXPECT_DOUBLE_EQ(window->textView()->fontScale(), ScriptTextView::largestFontScale);
    EXPECT_DOUBLE_EQ(storedFontScale(), ScriptTextView::largestFontScale);
    window->increaseFontSize();
    EXPECT_DOUBLE_EQ(storedFontScale(), ScriptTextView::largestFontScale);
    window->decreaseFontSize();
    // The step down counts from the limit itself, not from where the steps beyond it would have
    // led. The tolerance allows for rounding in the sum.
    EXPECT_NEAR(storedFontScale(), 1.37, 1e-9);
    // Ten steps down from 1.37 would end at 0.57 if nothing stopped them.
    for (int step = 0; step < 10; ++step)
        window->decreaseFontSize();
    EXPECT_DOUBLE_EQ(storedFontScale(), ScriptTextView::smallestFontScale);
    window->resetFontSize();
    EXPECT_DOUBLE_EQ(window->textView()->fontScale(), 1.0);
    EXPECT_DOUBLE_EQ(storedFontScale(), 1.0);
}

TEST_F(EditorWindowModesTest, FontStepsKeepTheCaretLineWhereItStoodInTheView)
{
    ASSERT_NO_FATAL_FAILURE(typeLongScript());
    ScriptTextView* view = window->textView();
    // The lines typed are styled and laid out in the background first: how far that has come when the caret
    // is placed depends on the machine, and what comes after would move the lines under the caret.
    const auto* layout = static_cast<const ScriptDocumentLayout*>(view->document()->documentLayout());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->hasPendingStyling() && !layout->hasPendingLayout(); }, 60000));
    QTextCursor caret = view->textCursor();
    caret.setPosition(int(view->toRawText().size() / 2));
    view->setTextCursor(caret);
    QScrollBar* scroller = view->verticalScrollBar();
    // Scrolling by the caret's distance from 200 brings it there: with the scroller at 1000 and
    // the caret at 350, the new value is 1150. The caret is in the middle of a long text, so the
    // scroller has room both ways.
    scroller->setValue(scroller->value() + view->cursorRect().top() - 200);
    ASSERT_EQ(view->cursorRect().top(), 200);

    const auto larger = [this] { window->increaseFontSize(); };
    // The steps build on one another, going through 1.08, 1.16 and 1.08 back to 1.0.
    const struct {
        const char* name;
        std::function<void()> step;
    } cases[] = {{"Larger", larger}, {"LargerStill", larger}, {"Smaller", [this] { window->decreaseFontSize(); }},
        {"Reset", [this] { window->resetFontSize(); }}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.step();
        QCoreApplication::processEvents();
        // Measured against the first 200 and not against the step before, so small shifts cannot
        // add up unnoticed; one pixel is left for rounding.
        EXPECT_NEAR(view->cursorRect().top(), 200, 1);
    }
}

// Nothing hands the scale from one window to the other here; the second is made by the handler
// connected in SetUp and starts at 1.0 + 0.08.
TEST_F(EditorWindowModesTest, ANewWindowTakesTheStoredScale)
{
    window->increaseFontSize();
    ManuscriptDocument& other = controller.openUntitledDocument(true);
    EXPECT_NEAR(dynamic_cast<EditorWindow*>(other.windows().constFirst())->textView()->fontScale(), 1.08, 1e-9);
}

TEST_F(EditorWindowModesTest, DualPageMakesRoomForItsPagesBelow1380)
{
    // The widths lie on both sides of the limit: 1379 must hide the panels, 1380 must keep them.
    const struct {
        const char* name;
        int width;
        bool keepsPanels;
    } cases[] = {{"Narrow", 1379, false}, {"Wide", 1380, true}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        window->resize(testCase.width, 800);
        // The limit is about a single pixel, so a resize that was not granted exactly would make
        // the case meaningless.
        ASSERT_EQ(window->centralWidget()->width(), testCase.width);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->textView()->document()->textWidth(), window->textView()->viewport()->width());

        window->toggleDualPage();
        QCoreApplication::processEvents();
        EXPECT_TRUE(window->isDualPage());
        EXPECT_TRUE(window->companionView()->isVisible());
        EXPECT_EQ(window->companionView()->document(), window->textView()->document());
        // An odd width cannot be halved: 1001 pixels split into 500 and 501.
        EXPECT_LE(std::abs(window->companionView()->width() - window->textView()->width()), 1);
        EXPECT_LT(window->companionView()->x(), window->textView()->x());
        EXPECT_EQ(window->shownSidePanels().showsLibrary, testCase.keepsPanels);
        EXPECT_EQ(window->shownSidePanels().showsOutline, testCase.keepsPanels);
        EXPECT_EQ(window->leftPageLabel()->text(), u"01"_s);
        EXPECT_EQ(window->rightPageLabel()->text(), u"02"_s);

        window->toggleDualPage();
        QCoreApplication::processEvents();
        EXPECT_FALSE(window->companionView()->isVisible());
        // The second page shares the text: it must not leave the lines wrapped at its own width.
        EXPECT_EQ(window->textView()->document()->textWidth(), window->textView()->viewport()->width());
        EXPECT_TRUE(window->shownSidePanels().showsLibrary);
        EXPECT_TRUE(window->shownSidePanels().showsOutline);
    }
}

TEST_F(EditorWindowModesTest, TheLeftPageFollowsTheRightOneInContinuousFlow)
{
    // Enough text is needed for the scroll positions below to exist.
    ASSERT_NO_FATAL_FAILURE(typeLongScript());
    window->toggleDualPage();
    QCoreApplication::processEvents();
    QScrollBar* right = window->textView()->verticalScrollBar();
    QScrollBar* left = window->companionView()->verticalScrollBar();
    const int page = std::max(window->textView()->viewport()->height(), 240);
    // A scroll bar clamps what it is given, so the range must reach well past the two pages and
    // ten pixels set next.
    ASSERT_GT(right->maximum(), 3 * page);

    // The odd ten pixels show that the left page trails by exactly one page height rather than
    // snapping to whole pages. At the top the labels read 01 and 02, so two pages further down
    // they read 03 and 04.
    right->setValue(2 * page + 10);
    EXPECT_EQ(left->value(), page + 10);
    EXPECT_EQ(window->leftPageLabel()->text(), u"03"_s);
    EXPECT_EQ(window->rightPageLabel()->text(), u"04"_s);

    window->toggleDualPageSyncMode();
    EXPECT_FALSE(window->isDualPageContinuousFlow());
    EXPECT_EQ(window->leftPageLabel()->text(), u"对照"_s);
    EXPECT_EQ(window->rightPageLabel()->text(), u"续写"_s);
    // In continuous flow this would move the left page too; that it stays at its old value shows
    // the two now scroll apart.
    right->setValue(10);
    EXPECT_EQ(left->value(), page + 10);
}

TEST_F(EditorWindowModesTest, PageLabelsStandInTheBottomMarginOfTheirPage)
{
    ASSERT_NO_FATAL_FAILURE(typeLongScript());
    window->toggleDualPage();
    QCoreApplication::processEvents();
    window->textView()->verticalScrollBar()->setValue(3000);

    // Labels, pages and viewports have different parents, so their rectangles are compared in
    // screen coordinates.
    const auto globalRect = [](const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint()), widget->size()); };
    const struct {
        const char* name;
        QLabel* label;
        ScriptTextView* page;
    } cases[] = {{"Left", window->leftPageLabel(), window->companionView()},
        {"Right", window->rightPageLabel(), window->textView()}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ASSERT_TRUE(testCase.label->isVisible());
        const QRect label = globalRect(testCase.label);
        EXPECT_TRUE(globalRect(testCase.page).contains(label));
        const QRect viewport = globalRect(testCase.page->viewport());
        const int gutterWidth = int(testCase.page->textContainerInset().horizontal);
        // The gutter is the strip of the left inset, over the full height of the viewport.
        const QRect gutter(viewport.topLeft(), QSize(gutterWidth, viewport.height()));
        EXPECT_FALSE(label.intersects(gutter));
        const QPoint scroll(testCase.page->horizontalScrollBar()->value(), testCase.page->verticalScrollBar()->value());
        for (QTextBlock block = testCase.page->document()->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            for (int number = 0; number < layout->lineCount(); ++number) {
                // A line's rectangle is relative to its block, then to the document, then to the
                // screen: at 3050 in the text, scrolled by 3000 in a viewport that begins at 100,
                // it stands at 150. Rounding outward counts pixels touched only in part, and
                // clipping to the viewport leaves lines scrolled out of sight empty, so they
                // cannot meet the label.
                const QRect line = layout->lineAt(number)
                                       .rect()
                                       .translated(layout->position())
                                       .toAlignedRect()
                                       .translated(viewport.topLeft() - scroll)
                                       .intersected(viewport);
                ASSERT_FALSE(line.intersects(label)) << block.text().toStdString();
            }
        }
    }
}

TEST_F(EditorWindowModesTest, UndoAndRedoOnTheSecondPagePutTheCaretThere)
{
    window->toggleDualPage();
    // The menu case acts on the application's focus widget, which exists only while a window is
    // active.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ScriptTextView* first = window->textView();
    ScriptTextView* second = window->companionView();
    const QString text = first->toRawText();
    // In the manuscript from SetUp this is position 13, so the caret belongs at 16 once the three
    // letters are in.
    const int typedAt = int(text.indexOf(u"。"_s));

    const struct {
        const char* name;
        std::function<void()> undo;
        std::function<void()> redo;
    } cases[] = {
        {"Keys", [&] { QTest::keyClick(second, Qt::Key_Z, Qt::ControlModifier); },
            [&] { QTest::keyClick(second, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"Menu", [] { runEdit(*QApplication::focusWidget(), EditOperation::undo); },
            [] { runEdit(*QApplication::focusWidget(), EditOperation::redo); }},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A cursor made from the document stands at 0, far from the typing, so a caret that undo
        // moved in the wrong view would show.
        first->setTextCursor(QTextCursor(first->document()));
        second->setFocus();
        QTextCursor caret = second->textCursor();
        caret.setPosition(typedAt);
        second->setTextCursor(caret);
        QTest::keyClicks(second, "abc");
        // Both views hold the same document, so letters typed on the second page are read through
        // the first.
        ASSERT_EQ(first->toRawText(), QString(text).insert(typedAt, u"abc"_s));
        first->setTextCursor(QTextCursor(first->document()));

        testCase.undo();
        EXPECT_EQ(first->toRawText(), text);
        EXPECT_EQ(second->textCursor().position(), typedAt);
        EXPECT_EQ(first->textCursor().position(), 0);
        EXPECT_EQ(QApplication::focusWidget(), second);

        testCase.redo();
        EXPECT_EQ(second->textCursor().position(), typedAt + 3);
        EXPECT_EQ(first->textCursor().position(), 0);
        EXPECT_EQ(QApplication::focusWidget(), second);
        // Takes the redone letters out again, as the next case starts from the same text.
        testCase.undo();
    }
}

// The flow is switched only when dual page is already on, as in
// TheLeftPageFollowsTheRightOneInContinuousFlow; from a single page the same command just opens
// the second.
TEST_F(EditorWindowModesTest, TheSyncCommandTurnsDualPageOnKeepingTheFlow)
{
    window->toggleDualPageSyncMode();
    EXPECT_TRUE(window->isDualPage());
    EXPECT_TRUE(window->isDualPageContinuousFlow());
}

// At 1200 dual page hides the panels and has to remember which to give back. Here it ends while
// focus mode is on, and that memory must end with it, or the later dual page would bring back an
// outdated choice.
TEST_F(EditorWindowModesTest, DualPageEndedInFocusModeLeavesNoStaleRecordOfHiddenPanels)
{
    window->toggleSidebar();
    window->resize(1200, 800);
    window->toggleDualPage();
    window->toggleFocusMode();
    window->toggleDualPage();
    window->toggleFocusMode();
    window->toggleLibrary();
    window->toggleSidebar();
    ASSERT_TRUE(window->wantsLibraryPanel());
    ASSERT_TRUE(window->wantsOutlinePanel());

    // A later dual page in a wide window hides nothing, so its end must give back nothing either.
    window->resize(1600, 800);
    window->toggleDualPage();
    window->toggleDualPage();
    EXPECT_TRUE(window->wantsLibraryPanel());
    EXPECT_TRUE(window->wantsOutlinePanel());
    EXPECT_TRUE(window->shownSidePanels().showsLibrary);
    EXPECT_TRUE(window->shownSidePanels().showsOutline);
}

// Focus mode comes and goes while dual page stays on, so the record of the hidden panels must
// outlast it. The corner label, shown in focus mode on a single page, stays away with two.
TEST_F(EditorWindowModesTest, PanelsHiddenByDualPageComeBackWhenItEndsAfterFocusMode)
{
    window->resize(1200, 800);
    window->toggleDualPage();
    window->toggleFocusMode();
    EXPECT_FALSE(window->cornerLabel()->isVisible());
    window->toggleFocusMode();
    window->toggleDualPage();
    EXPECT_TRUE(window->wantsLibraryPanel());
    EXPECT_TRUE(window->wantsOutlinePanel());
}

TEST_F(EditorWindowModesTest, FocusCommandsShowTheirPanel)
{
    window->toggleLibrary();
    window->toggleSidebar();
    window->focusNavigation();
    EXPECT_TRUE(window->shownSidePanels().showsOutline);
    // This asks the window for its own focus widget, which holds even when the window is not the
    // active one.
    EXPECT_EQ(window->focusWidget(), window->navigator()->filterField());
    window->focusLibrary();
    EXPECT_TRUE(window->shownSidePanels().showsLibrary);
}

}
