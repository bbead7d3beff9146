/*
 * Checks the welcome window: that one at most exists, what each way out of it records, and how its
 * colours and texts come out. Each test has its own settings file in a temporary folder, so the
 * "seen" flag starts unset, and completions append to a list of events that shows whether and when
 * they ran. The window is reached through the static OnboardingWindow::current(), which outlives a
 * single test, so a window left open has to be removed between tests.
 */
#include "AppTestSupport.h"
#include "Norvelia/App/OnboardingWindow.h"
#include "Norvelia/Kit/AdaptivePalette.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cmath>

using namespace AppTestSupport;

namespace {

class OnboardingWindowTest : public testing::Test {
protected:
    // A window left over would be handed to the next test by show(), together with this test's
    // settings and completion.
    void TearDown() override
    {
        if (OnboardingWindow* window = OnboardingWindow::current())
            delete window;
    }

    // The name is copied into the completion but the list is held by reference, so the list must
    // outlive the window that keeps the completion.
    std::function<void()> counting(QStringList& events, const QString& name)
    {
        return [&events, name] { events.append(name); };
    }

    // Declared before the settings, whose initializer asks this folder for a path; members are
    // initialized in the order of declaration.
    QTemporaryDir folder {TestEnvironment::homePath() + u"/onboarding-XXXXXX"_s};
    Settings settings = Settings::inFile(folder.filePath(u"settings.ini"_s));
    QStringList events;
};

TEST_F(OnboardingWindowTest, ShowingTwiceKeepsOneWindowAndItsFirstCompletion)
{
    OnboardingWindow* first = OnboardingWindow::show(counting(events, u"first"_s), settings);
    // The second completion is dropped: the click below records "first" alone.
    OnboardingWindow* second = OnboardingWindow::show(counting(events, u"second"_s), settings);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->windowTitle(), u"欢迎使用诺维澜笺"_s);
    EXPECT_EQ(first->size(), QSize(520, 472));
    first->openSampleButton()->click();
    EXPECT_EQ(events, QStringList {u"first"_s});
    EXPECT_TRUE(settings.flag(Settings::onboardingSeenKey));
    EXPECT_EQ(OnboardingWindow::current(), nullptr);
}

TEST_F(OnboardingWindowTest, TheSampleButtonRecordsClosesAndThenOpensTheSample)
{
    OnboardingWindow::show({}, settings)->close();
    EXPECT_FALSE(settings.flag(Settings::onboardingSeenKey)) << "the title bar's close records nothing";
    // Declared ahead of show() because the completion captures it by reference, and the window is
    // known only once show() has returned. As a QPointer it turns null if the window is deleted
    // before the completion runs.
    QPointer<OnboardingWindow> window;
    window = OnboardingWindow::show(
        [this, &window] {
            // The completion notes what it finds when it is called, so "seen" then "closed" proves
            // that the flag was written and the window closed beforehand.
            events.append(settings.flag(Settings::onboardingSeenKey) ? u"seen"_s : u"unseen"_s);
            events.append(window && window->isVisible() ? u"open"_s : u"closed"_s);
        },
        settings);
    ASSERT_TRUE(window && window->isVisible()) << "a closed window is made anew";
    window->openSampleButton()->click();
    EXPECT_EQ(events, (QStringList {u"seen"_s, u"closed"_s}));
}

TEST_F(OnboardingWindowTest, ReturnStartsWriting)
{
    OnboardingWindow* window = OnboardingWindow::show(counting(events, u"sample"_s), settings);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const QPointer<OnboardingWindow> watched = window;
    QTest::keyClick(window->startWritingButton(), Qt::Key_Return);
    EXPECT_TRUE(settings.flag(Settings::onboardingSeenKey));
    EXPECT_TRUE(events.isEmpty());
    // Closing may delete the window or only hide it; either will do.
    EXPECT_TRUE(!watched || !watched->isVisible());
}

// WCAG's contrast ratio of two opaque colours.
double contrast(const QColor& first, const QColor& second)
{
    const auto luminance = [](const QColor& color) {
        const auto channel = [](double value) {
            return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
    };
    const double one = luminance(first);
    const double other = luminance(second);
    // The brighter colour goes on top, so the order of the arguments does not matter. White on
    // black gives (1 + 0.05) / (0 + 0.05) = 21, and two equal colours give 1.
    return (std::max(one, other) + 0.05) / (std::min(one, other) + 0.05);
}

TEST_F(OnboardingWindowTest, TheStartButtonsTitleStandsOutOnTheAccentInEveryAppearance)
{
    const QPalette desktop = QApplication::palette();
    OnboardingWindow* window = OnboardingWindow::show({}, settings);
    for (const Appearance appearance : allAppearances) {
        QApplication::setPalette(applicationPalette(appearance));
        // Delivers the palette change now, so that the button's colours read below belong to this
        // appearance and not the one before.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::ApplicationPaletteChange);
        const QPalette button = window->startWritingButton()->palette();
        EXPECT_EQ(button.color(QPalette::Button), AdaptivePalette::accentColor().resolved(appearance));
        // 4.5 is WCAG's minimum contrast for text of normal size.
        EXPECT_GE(contrast(button.color(QPalette::ButtonText), button.color(QPalette::Button)), 4.5)
            << appearanceRawValue(appearance).toStdString();
    }
    // The palette belongs to the whole process, so later tests would otherwise run in the last
    // appearance.
    QApplication::setPalette(desktop);
}

TEST_F(OnboardingWindowTest, TheCardsShowLinuxShortcuts)
{
    OnboardingWindow* window = OnboardingWindow::show({}, settings);
    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>())
        texts.append(label->text());
    // Joined into one text, so the checks hold whichever label carries a phrase, and the missing
    // "⌘" is checked for all of them at once.
    const QString all = texts.join(u'\n');
    EXPECT_THAT(all.toStdString(), testing::HasSubstr("或按 Ctrl+R 立刻进入语音写作"));
    EXPECT_THAT(all.toStdString(), testing::HasSubstr("Ctrl+N 新建文稿 · Ctrl+\\ 专注模式 · Ctrl+[ / Ctrl+] 开关左右栏"));
    EXPECT_FALSE(all.contains(u"⌘"_s));
    EXPECT_THAT(all.toStdString(), testing::HasSubstr("诺维澜笺  v"));
}

}
