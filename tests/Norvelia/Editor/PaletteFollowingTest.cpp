/*
 * Changes the application palette under live views and checks that their colours follow without
 * the views being made again. A script text view, two segment buttons and a library sidebar are
 * created in the light appearance, then taken through the table of appearances. Each step sets the
 * palette and delivers the posted change events before anything is read, since the views hear of
 * the change only through those events.
 */
#include "../Library/SidebarTestSupport.h"
#include "../View/ScriptViewTestSupport.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/SegmentButton.h"
#include "Norvelia/View/ScriptTextView.h"

#include <QApplication>

using namespace ScriptViewTestSupport;
using namespace SidebarTestSupport;
using namespace Norvelia;

namespace {

// Views made in one appearance, shown while the application palette changes under them.
class PaletteFollowingTest : public SidebarFixture {
protected:
    // The application palette is shared by the whole process, so leaving it changed would colour
    // the tests that run afterwards.
    ~PaletteFollowingTest() override { QApplication::setPalette(original); }

    // Read while the fixture is constructed, before the test body sets a palette of its own.
    const QPalette original = QApplication::palette();
};

TEST_F(PaletteFollowingTest, TheApplicationPaletteRecoloursTheViews)
{
    // Qt hands the application palette to the windows through posted events.
    QApplication::setPalette(applicationPalette(Appearance::light));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
    SteppedIdleTurns idle;
    ScriptTextView view(idle.turns);
    view.resize(600, 300);
    view.show();
    SegmentButton chosen(u"写作"_s, SegmentButton::Edge::leading);
    SegmentButton other(u"代码"_s, SegmentButton::Edge::trailing);
    chosen.setChecked(true);
    for (SegmentButton* segment : {&chosen, &other})
        segment->resize(80, 24);
    // The sidebar stays dark whatever the application does: it takes only the contrast from the
    // palette, so light gives dark and high-contrast light gives high-contrast dark.
    const LibrarySidebar& sidebar = makeSidebar(makeLibrary());
    // Well inside a segment, clear of its title and outline.
    const auto fillOf = [](SegmentButton& segment) { return segment.grab().toImage().pixelColor(6, 12); };

    const struct {
        const char* name;
        Appearance appearance;
        Appearance sidebarAppearance;
    } cases[] = {
        {"dark", Appearance::dark, Appearance::dark},
        {"high-contrast light", Appearance::highContrastLight, Appearance::highContrastDark},
        {"high-contrast dark", Appearance::highContrastDark, Appearance::highContrastDark},
        {"light again", Appearance::light, Appearance::dark},
    };
    // Each row differs from the appearance before it, beginning with light to dark, so a view that
    // kept its old colours fails. The last row checks the way back.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        QApplication::setPalette(applicationPalette(row.appearance));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
        EXPECT_EQ(view.scriptStyleSheet().appearance(), row.appearance);
        EXPECT_EQ(view.palette().color(QPalette::Base), AdaptivePalette::paperColor().resolved(row.appearance));
        EXPECT_EQ(view.palette().color(QPalette::Text), AdaptivePalette::inkColor().resolved(row.appearance));
        EXPECT_EQ(sidebar.appearance(), row.sidebarAppearance);
        EXPECT_EQ(fillOf(chosen), AdaptivePalette::accentTintColor().resolved(row.appearance));
        EXPECT_EQ(fillOf(other), AdaptivePalette::paperColor().resolved(row.appearance));
    }
}

}
