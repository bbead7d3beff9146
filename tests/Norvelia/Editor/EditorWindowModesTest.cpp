#include "Editor/EditorWindow.h"
#include "Editor/FormatMarkerBar.h"
#include "Platform/Settings.h"
#include "View/ScriptTextView.h"
#include "../Document/DocumentTestSupport.h"

#include <QLabel>
#include <QSettings>

using namespace DocumentTestSupport;

namespace {

// A shown window of a small manuscript, wide enough for both side panels.
class EditorWindowModesTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        Settings().remove(Settings::fontScaleKey);
        controller.onMakeWindows = [](ManuscriptDocument& document) {
            auto* window = new EditorWindow(document, nullptr);
            document.addWindow(*window);
        };
        ManuscriptDocument& document = controller.openDocument(writeFile(u"剧本.md"_s, "!内 客厅 日\n+他走进来。\n"), true);
        window = dynamic_cast<EditorWindow*>(document.windows().constFirst());
        window->resize(1600, 800);
        window->show();
    }
    void TearDown() override { Settings().remove(Settings::fontScaleKey); }

    QWidget* footer() const { return window->findChild<QWidget*>(u"footer"_s); }
    static double storedFontScale() { return Settings().open()->value(Settings::fontScaleKey).toDouble(); }

    EditorWindow* window = nullptr;
};

TEST_F(EditorWindowModesTest, FocusModeHidesTheChromeAndGivesBackThePanelsWanted)
{
    const struct {
        const char* name;
        bool wantsLibrary;
        bool wantsOutline;
    } cases[] = {{"Both", true, true}, {"OnlyTheNavigator", false, true}, {"OnlyTheLibrary", true, false},
        {"Neither", false, false}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (window->wantsLibraryPanel() != testCase.wantsLibrary)
            window->toggleLibrary();
        if (window->wantsOutlinePanel() != testCase.wantsOutline)
            window->toggleSidebar();

        window->toggleFocusMode();
        EXPECT_TRUE(window->isFocusMode());
        EXPECT_FALSE(window->shownSidePanels().showsLibrary);
        EXPECT_FALSE(window->shownSidePanels().showsOutline);
        EXPECT_FALSE(window->markerBar()->isVisible());
        EXPECT_FALSE(footer()->isVisible());
        EXPECT_TRUE(window->textView()->isImmersiveDimmingEnabled());
        EXPECT_TRUE(window->cornerLabel()->isVisible());
        EXPECT_EQ(window->cornerLabel()->text().left(5), u"01 场 "_s);

        window->toggleFocusMode();
        EXPECT_FALSE(window->isFocusMode());
        EXPECT_EQ(window->wantsLibraryPanel(), testCase.wantsLibrary);
        EXPECT_EQ(window->wantsOutlinePanel(), testCase.wantsOutline);
        EXPECT_EQ(window->shownSidePanels().showsLibrary, testCase.wantsLibrary);
        EXPECT_EQ(window->shownSidePanels().showsOutline, testCase.wantsOutline);
        EXPECT_TRUE(window->markerBar()->isVisible());
        EXPECT_TRUE(footer()->isVisible());
        EXPECT_FALSE(window->textView()->isImmersiveDimmingEnabled());
        EXPECT_FALSE(window->cornerLabel()->isVisible());
    }
}

TEST_F(EditorWindowModesTest, APanelCommandInFocusModeMakesBothPanelsWantedAfterwards)
{
    window->toggleSidebar();
    window->toggleFocusMode();
    window->toggleLibrary();
    window->toggleFocusMode();
    EXPECT_TRUE(window->wantsLibraryPanel());
    EXPECT_TRUE(window->wantsOutlinePanel());
}

TEST_F(EditorWindowModesTest, LeavingFocusModeInNoteModeKeepsTheMarkerBarHidden)
{
    window->toggleFocusMode();
    window->toggleDocumentMode();
    window->toggleFocusMode();
    EXPECT_FALSE(window->markerBar()->isVisible());
    EXPECT_TRUE(footer()->isVisible());
}

TEST_F(EditorWindowModesTest, FontStepsClampAndAreStored)
{
    for (int step = 0; step < 6; ++step)
        window->increaseFontSize();
    EXPECT_DOUBLE_EQ(window->textView()->fontScale(), ScriptTextView::largestFontScale);
    EXPECT_DOUBLE_EQ(storedFontScale(), ScriptTextView::largestFontScale);
    window->increaseFontSize();
    EXPECT_DOUBLE_EQ(storedFontScale(), ScriptTextView::largestFontScale);
    window->decreaseFontSize();
    EXPECT_NEAR(storedFontScale(), 1.37, 1e-9);
    for (int step = 0; step < 10; ++step)
        window->decreaseFontSize();
    EXPECT_DOUBLE_EQ(storedFontScale(), ScriptTextView::smallestFontScale);
    window->resetFontSize();
    EXPECT_DOUBLE_EQ(window->textView()->fontScale(), 1.0);
    EXPECT_DOUBLE_EQ(storedFontScale(), 1.0);
}

TEST_F(EditorWindowModesTest, ANewWindowTakesTheStoredScale)
{
    window->increaseFontSize();
    ManuscriptDocument& other = controller.openUntitledDocument(true);
    EXPECT_NEAR(dynamic_cast<EditorWindow*>(other.windows().constFirst())->textView()->fontScale(), 1.08, 1e-9);
}

}
