/*
 * Checks how the sidebar picks its dark look and when it asks for more contrast. The first two
 * tests call the deciding functions directly, with a table of appearances and with GTK settings
 * files in a temporary folder. The last one shows a real sidebar and changes the contrast override
 * and the application palette under it.
 */
#include "SidebarTestSupport.h"

#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Platform/ContrastPreference.h"

#include <QApplication>
#include <QPalette>

using namespace SidebarTestSupport;

namespace {

// The window's brightness does not matter to the result. High contrast comes from either side: a
// light window with more contrast asked gives highContrastDark, just as a high-contrast light
// window does unasked.
TEST(SidebarAppearance, IsDarkInEveryWindowAppearance)
{
    const struct {
        const char* name;
        Appearance window;
        bool wantsIncreasedContrast;
        Appearance expected;
    } cases[] = {
        {"light window", Appearance::light, false, Appearance::dark},
        {"dark window", Appearance::dark, false, Appearance::dark},
        {"high-contrast light window", Appearance::highContrastLight, false, Appearance::highContrastDark},
        {"high-contrast dark window", Appearance::highContrastDark, false, Appearance::highContrastDark},
        {"light window, more contrast asked", Appearance::light, true, Appearance::highContrastDark},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sidebarAppearance(row.window, row.wantsIncreasedContrast), row.expected);
    }
}

TEST(ContrastPreference, ReadsTheGtkThemeOfTheDesktop)
{
    const QTemporaryDir config;
    const auto writeTheme = [&](const QString& file, const QString& theme) {
        writeFile(config.filePath(file), (u"[Settings]\ngtk-theme-name="_s + theme + u"\n"_s).toUtf8());
    };
    EXPECT_FALSE(ContrastPreference::desktopWantsIncreasedContrast(QString(), config.path()));
    writeTheme(u"gtk-3.0/settings.ini"_s, u"HighContrast"_s);
    EXPECT_TRUE(ContrastPreference::desktopWantsIncreasedContrast(QString(), config.path()));
    // GTK 4's file comes first, and the variable before both.
    writeTheme(u"gtk-4.0/settings.ini"_s, u"Adwaita"_s);
    // The GTK 3 file still names HighContrast, so the answer turns false only because the GTK 4
    // file is read first.
    EXPECT_FALSE(ContrastPreference::desktopWantsIncreasedContrast(QString(), config.path()));
    // Variants of the theme count too, and the part after the colon does not get in the way.
    EXPECT_TRUE(ContrastPreference::desktopWantsIncreasedContrast(u"HighContrastInverse:dark"_s, config.path()));
    EXPECT_FALSE(ContrastPreference::desktopWantsIncreasedContrast(u"Adwaita:dark"_s, config.path()));
}

class SidebarLookTest : public SidebarFixture {
protected:
    // Override and palette belong to the whole process and would leak into later tests.
    ~SidebarLookTest() override
    {
        ContrastPreference::setOverride(std::nullopt);
        QApplication::setPalette(QPalette());
    }
};

TEST_F(SidebarLookTest, FollowsTheContrastAskedForAtTheNextPaletteChange)
{
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    QApplication::setPalette(light);
    makeSidebar(makeLibrary());
    EXPECT_EQ(sidebar->appearance(), Appearance::dark);

    ContrastPreference::setOverride(true);
    QPalette changed = light;
    // Another Base colour makes this palette differ from the current one, since setting an equal
    // palette would announce no change. Window and its text stay as they were, so the contrast
    // alone can alter the look.
    changed.setColor(QPalette::Base, QColor(250, 250, 250));
    QApplication::setPalette(changed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sidebar->appearance() == Appearance::highContrastDark; }, 20000));

    ContrastPreference::setOverride(false);
    QApplication::setPalette(light);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sidebar->appearance() == Appearance::dark; }, 20000));
}

}
