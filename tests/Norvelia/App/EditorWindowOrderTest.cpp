/*
 * Checks which editor window counts as the front one when none is active: the shown window the
 * author worked in last, or, if no such work was noted, the first shown one in document order. The
 * tests activate and hide windows, then ask the order again.
 */
#include "AppTestSupport.h"
#include "Norvelia/App/EditorWindowOrder.h"

#include <array>

using namespace AppTestSupport;

namespace {

class EditorWindowOrderTest : public ApplicationFixture {
protected:
    // Three manuscripts open, their windows in the order of the documents.
    std::array<EditorWindow*, 3> launchWithThreeWindows()
    {
        application->launch({});
        application->openUsageTemplate();
        application->openSample();
        const QList<ManuscriptDocument*>& open = documents().documents();
        return {&windowOf(*open[0]), &windowOf(*open[1]), &windowOf(*open[2])};
    }

    // The front window as the order finds it with no window active, as under a desktop without a window
    // manager.
    static EditorWindow* frontWithNoneActive(const EditorWindowOrder& order)
    {
        // An active window could decide the answer by itself, so it is cleared before each
        // question.
        QApplication::setActiveWindow(nullptr);
        return order.frontEditorWindow();
    }
};

TEST_F(EditorWindowOrderTest, HiddenWindowsArePassedOverInTheOrderTheAuthorWorkedIn)
{
    const auto [first, second, third] = launchWithThreeWindows();
    // Activated first, third, second; hiding must therefore yield second, third, first, which
    // differs from document order.
    activate(*first);
    activate(*third);
    activate(*second);
    const EditorWindowOrder& order = application->windowOrder();
    EXPECT_EQ(frontWithNoneActive(order), second);

    second->hide();
    EXPECT_EQ(frontWithNoneActive(order), third);
    third->hide();
    EXPECT_EQ(frontWithNoneActive(order), first);
    first->hide();
    EXPECT_EQ(frontWithNoneActive(order), nullptr);
    EXPECT_FALSE(order.bringFrontWindowForward());
    EXPECT_FALSE(first->isVisible()) << "a hidden window is not the author's to bring back";
}

TEST_F(EditorWindowOrderTest, WithoutAWindowWorkedInTheFirstShownManuscriptWindowIsInFront)
{
    const auto [first, second, third] = launchWithThreeWindows();
    // Made after the windows were opened, so it has noted no activation.
    const EditorWindowOrder unnoted(documents());
    EXPECT_EQ(frontWithNoneActive(unnoted), first);
    first->hide();
    EXPECT_EQ(frontWithNoneActive(unnoted), second);
}

}
