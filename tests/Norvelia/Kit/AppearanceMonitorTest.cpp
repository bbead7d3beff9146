/*
 * Checks how AppearanceMonitor settles on an appearance: the environment variable comes first,
 * then the stored setting, then the desktop's palette. The monitor also puts its own palette over
 * the application's, so the tests play the desktop through QApplication::setPalette and check that
 * the two are kept apart. Variable and palette belong to the whole process and are reset after
 * each test, while the settings live in a temporary folder. A last test pins down colour values
 * for the appearances.
 */
#include "Norvelia/Kit/AppearanceMonitor.h"

#include "Norvelia/Kit/AdaptivePalette.h"

#include <gmock/gmock.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <optional>

using namespace Qt::StringLiterals;
using namespace Norvelia;

namespace {

// Starts from the current application palette and replaces two roles. While a monitor lives, that
// is the monitor's own palette, so a desktop palette made here still carries the monitor's colours
// in its other roles and must be judged by window and text.
QPalette paletteWith(const QColor& window, const QColor& text)
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

class AppearanceMonitorTest : public testing::Test {
protected:
    // Runs after the locals of the test body are gone, so no monitor is left to put its own
    // palette over the restored one.
    void TearDown() override
    {
        QApplication::setPalette(original);
        qunsetenv(AppearanceMonitor::overrideVariable);
    }

    Settings settings() const { return Settings::inFile(folder.filePath(u"settings.ini"_s)); }

    void storeOverride(const QString& value) const
    {
        // The temporary QSettings writes its change to the file when it is destroyed at the end of
        // this statement, so a monitor reading that file afterwards finds the value.
        QSettings(folder.filePath(u"settings.ini"_s), QSettings::IniFormat).setValue(Settings::appearanceKey, value);
    }

    const QPalette original = QApplication::palette();
    QTemporaryDir folder;
};

TEST_F(AppearanceMonitorTest, FollowsTheApplicationPalette)
{
    EXPECT_EQ(appearanceOfPalette(paletteWith(Qt::white, Qt::black)), Appearance::light);
    EXPECT_EQ(appearanceOfPalette(paletteWith(QColor(30, 30, 30), QColor(230, 230, 230))), Appearance::dark);

    QApplication::setPalette(paletteWith(Qt::white, Qt::black));
    AppearanceMonitor monitor(settings());
    QSignalSpy changes(&monitor, &AppearanceMonitor::appearanceChanged);
    QApplication::setPalette(paletteWith(QColor(30, 30, 30), QColor(230, 230, 230)));
    // The count is read without running the event loop, so the monitor has to answer within
    // setPalette. The palette it sets itself in reply must not count as a second change.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.first().first().value<Appearance>(), Appearance::dark);
    EXPECT_EQ(monitor.appearance(), Appearance::dark);
    // A palette change that keeps the appearance reports nothing.
    QApplication::setPalette(paletteWith(Qt::black, Qt::white));
    EXPECT_EQ(changes.count(), 1);
}

TEST_F(AppearanceMonitorTest, PickedAppearanceWinsOverThePalette)
{
    QApplication::setPalette(paletteWith(Qt::white, Qt::black));
    storeOverride(u"highContrastDark"_s);
    EXPECT_EQ(AppearanceMonitor(settings()).appearance(), Appearance::highContrastDark);

    qputenv(AppearanceMonitor::overrideVariable, "dark");
    // highContrastDark is still stored here, so this shows the variable winning over the setting.
    EXPECT_EQ(AppearanceMonitor(settings()).appearance(), Appearance::dark);

    // An override that names no appearance is ignored.
    qputenv(AppearanceMonitor::overrideVariable, "sepia");
    storeOverride(u"Dark"_s);
    // Neither "sepia" nor the capitalised "Dark" names an appearance, as names are matched by
    // case, so the choice falls through both to the white palette.
    EXPECT_EQ(AppearanceMonitor(settings()).appearance(), Appearance::light);
}

TEST_F(AppearanceMonitorTest, SetsThePaletteOfItsAppearanceAndIsNotFooledByIt)
{
    const QPalette desktop = paletteWith(Qt::white, Qt::black);
    QApplication::setPalette(desktop);
    qputenv(AppearanceMonitor::overrideVariable, "dark");
    // Held in an optional so that the test can destroy the monitor midway and look at the palette
    // it leaves behind.
    std::optional<AppearanceMonitor> monitor(std::in_place, settings());
    QSignalSpy changes(&*monitor, &AppearanceMonitor::appearanceChanged);
    EXPECT_EQ(monitor->appearance(), Appearance::dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), AdaptivePalette::paperColor().dark);
    EXPECT_EQ(appearanceShownBy(QApplication::palette()), Appearance::dark);

    // Its own dark palette does not make the desktop dark: without the override the desktop's light shows.
    qunsetenv(AppearanceMonitor::overrideVariable);
    // A changed environment variable sends no notice, so the monitor has to be told to look again.
    monitor->refresh();
    EXPECT_EQ(monitor->appearance(), Appearance::light);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), AdaptivePalette::paperColor().light);

    // A palette the desktop sets in its place is read, and the monitor's own comes back over it.
    QApplication::setPalette(paletteWith(QColor(30, 30, 30), QColor(230, 230, 230)));
    EXPECT_EQ(monitor->appearance(), Appearance::dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), AdaptivePalette::paperColor().dark);
    QApplication::setPalette(desktop);
    EXPECT_EQ(monitor->appearance(), Appearance::light);
    // The spy was made after the monitor chose dark at its start, so the three changes are light
    // on the refresh, dark, and light again.
    EXPECT_EQ(changes.count(), 3);

    // The setting is read again on a change of the desktop's palette.
    storeOverride(u"highContrastLight"_s);
    // Storing the setting alone tells the monitor nothing; the new palette does. Its window is 250
    // and not white, so that the check after the reset can tell this palette from the earlier
    // desktop one.
    QApplication::setPalette(paletteWith(QColor(250, 250, 250), Qt::black));
    EXPECT_EQ(monitor->appearance(), Appearance::highContrastLight);
    EXPECT_EQ(appearanceShownBy(QApplication::palette()), Appearance::highContrastLight);

    monitor.reset();
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor(250, 250, 250))
        << "the desktop's palette is back";
}

TEST_F(AppearanceMonitorTest, ADesktopThemeChangeIsReadFromUnderItsOwnPalette)
{
    const Appearance platform = appearanceOfPalette(original);
    ASSERT_EQ(platform, Appearance::light) << "the platform's own palette is the light one here";
    QApplication::setPalette(paletteWith(QColor(30, 30, 30), QColor(230, 230, 230)));
    AppearanceMonitor monitor(settings());
    ASSERT_EQ(monitor.appearance(), Appearance::dark);

    // The theme changed to the platform's light one: its windows hear of it, the application palette does not.
    QWidget window;
    // Asking for the id creates the native window, without which windowHandle() below would be
    // null.
    window.winId();
    QEvent themeChange(QEvent::ThemeChange);
    QCoreApplication::sendEvent(window.windowHandle(), &themeChange);
    // Delivers the calls queued for the monitor, so that the test need not wait for the event
    // loop.
    QCoreApplication::sendPostedEvents(&monitor, QEvent::MetaCall);
    EXPECT_EQ(monitor.appearance(), platform);
    EXPECT_EQ(appearanceShownBy(QApplication::palette()), platform);
}

TEST(AdaptivePalette, ColoursResolvePerAppearance)
{
    const AdaptiveColor& paper = AdaptivePalette::paperColor();
    EXPECT_EQ(paper.resolved(Appearance::light), QColor(252, 251, 248));
    EXPECT_EQ(paper.resolved(Appearance::dark), QColor(30, 29, 28));
    EXPECT_EQ(paper.resolved(Appearance::highContrastLight), QColor(255, 255, 255));
    EXPECT_EQ(paper.resolved(Appearance::highContrastDark), QColor(16, 16, 16));
    EXPECT_EQ(paper.resolved(std::nullopt), paper.light);
    EXPECT_EQ(AdaptivePalette::darkChipColor().resolved(Appearance::light), QColor(37, 36, 35));
    EXPECT_EQ(AdaptivePalette::characterTintColor().dark, AdaptivePalette::accentColor().dark);
    // QColor stores alpha in steps and not as the number given, so 0.3 comes back only nearly.
    EXPECT_NEAR(AdaptivePalette::inkColor().resolved(Appearance::dark, 0.3).alphaF(), 0.3, 1e-4);
}

}
