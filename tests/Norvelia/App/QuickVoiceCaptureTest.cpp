/*
 * Checks that a voice capture finds the right editor window, or opens a manuscript when there is
 * none, and leaves its dictation engine listening. Captures come from the controller directly,
 * from links, from the menu and from the tray item. With a window open the capture has taken hold
 * when the call returns, so the tests check at once; a new manuscript begins to listen later, so
 * they wait. The last test stands apart and looks at the pixels of the tray icon.
 */
#include "AppTestSupport.h"
#include "Norvelia/App/LegalNoticeWindow.h"
#include "Norvelia/App/QuickVoiceCaptureController.h"
#include "Norvelia/App/VoiceCaptureTrayIcon.h"
#include "Norvelia/Voice/VoiceDictationEngine.h"

#include <QImage>
#include <QSignalSpy>

using namespace AppTestSupport;

namespace {

using State = VoiceDictationEngine::State;

class QuickVoiceCaptureTest : public ApplicationFixture {
protected:
    void capture() const { application->voiceCapture().triggerVoiceCapture(); }

    // Needs at least one manuscript, and that one must have a window.
    EditorWindow& firstWindow() const { return windowOf(*documents().documents().constFirst()); }

    // Voice writing is on in the window and its engine listens.
    static bool isListening(EditorWindow& window)
    {
        // The engine's changes of state arrive as posted events, so they are delivered before its
        // state is read; calling this therefore also moves the engine on.
        DictationTestDoubles::deliverPostedEvents();
        // Both are asked because voice writing can be on while the engine is paused, as the test
        // of running voice writing shows.
        return window.isVoiceWritingActive() && window.dictationEngine().state() == State::listening();
    }
};

TEST_F(QuickVoiceCaptureTest, TheFrontWindowComesForwardAndListens)
{
    application->launch({});
    EditorWindow& window = firstWindow();
    window.showMinimized();
    capture();
    EXPECT_EQ(documents().documents().size(), 1) << "no new manuscript while a window is open";
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(isListening(window));
}

TEST_F(QuickVoiceCaptureTest, RunningVoiceWritingGoesOnUntouched)
{
    application->launch({});
    EditorWindow& window = firstWindow();
    activate(window);
    window.enterVoiceWriting(true);
    ASSERT_TRUE(isListening(window));
    window.toggleVoicePause();
    ASSERT_EQ(window.dictationEngine().state(), State::paused());
    capture();
    // Gives a restart that the capture might have set off the chance to show before the state is
    // checked.
    DictationTestDoubles::deliverPostedEvents();
    EXPECT_TRUE(window.isVoiceWritingActive());
    EXPECT_EQ(window.dictationEngine().state(), State::paused()) << "the capture neither resumes nor restarts the engine";
}

TEST_F(QuickVoiceCaptureTest, WithoutAWindowAnUntitledManuscriptOpensAndListensAMomentLater)
{
    // Nothing was launched, so the capture starts from no manuscripts at all.
    capture();
    ASSERT_EQ(documents().documents().size(), 1);
    EditorWindow& window = firstWindow();
    EXPECT_EQ(documents().documents().constFirst()->displayName(), u"未命名"_s);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(waitUntil([&window] { return isListening(window); }));
    // Counted again after the wait, since the delayed step could have opened a second manuscript.
    EXPECT_EQ(documents().documents().size(), 1);
}

TEST_F(QuickVoiceCaptureTest, TheDelayedStepLeavesAClosedManuscriptAlone)
{
    ManuscriptDocument& document = application->makeUntitledManuscript();
    const QPointer<ManuscriptDocument> closed(&document);
    document.close();
    // A closed manuscript is deleted later from the event loop; the test needs the pointer to be
    // null, as the delayed step would find it.
    ASSERT_TRUE(waitUntil([&closed] { return closed.isNull(); }));
    application->voiceCapture().startVoiceWriting(closed);
    // This manuscript is alive but has no window. It is the only one left, so the count of one
    // below shows that neither call made another.
    application->voiceCapture().startVoiceWriting(&application->makeUntitledManuscript());
    EXPECT_EQ(documents().documents().size(), 1) << "a manuscript without a window gets none";
    EXPECT_TRUE(documents().documents().constFirst()->windows().isEmpty());
}

TEST_F(QuickVoiceCaptureTest, TheActiveEditorWindowIsChosenElseTheOneActiveMostRecently)
{
    application->launch({});
    application->openUsageTemplate();
    application->openSample();
    // The indexes below rely on each call having added one manuscript, in this order.
    ASSERT_EQ(documents().documents().size(), 3);
    EditorWindow& first = windowOf(*documents().documents()[0]);
    EditorWindow& second = windowOf(*documents().documents()[1]);
    EditorWindow& third = windowOf(*documents().documents()[2]);

    activate(second);
    capture();
    EXPECT_TRUE(second.isVoiceWritingActive());
    EXPECT_FALSE(first.isVoiceWritingActive());
    EXPECT_FALSE(third.isVoiceWritingActive());

    // With the second window activated earlier, the order of activation is now second, third,
    // first. Once the first is closed, the third is the most recent editor left, which tells "most
    // recent" apart from "first in the list".
    activate(third);
    activate(first);
    application->showLegalNotices();
    // The notice must really be in front, or the capture would find an active editor and never
    // need the order of activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(application->legalNoticeWindow()));
    first.close();
    ASSERT_TRUE(waitUntil([this] { return documents().documents().size() == 2; }));
    capture();
    EXPECT_TRUE(third.isVoiceWritingActive()) << "with the legal notice in front, the editor active last but one";
}

TEST_F(QuickVoiceCaptureTest, TheCodeViewGivesWayToTheWritingView)
{
    application->launch({});
    EditorWindow& window = firstWindow();
    activate(window);
    window.setSourceMode(true);
    ASSERT_TRUE(window.isSourceMode());
    capture();
    EXPECT_FALSE(window.isSourceMode());
    EXPECT_TRUE(isListening(window));
}

TEST_F(QuickVoiceCaptureTest, AManuscriptThatCannotOpenIsLoggedAndShown)
{
    // Without a launch the run log has not been started, so it is started here for the error to be
    // written to.
    diagnostics->startSession(u"Linux"_s);
    // The application's own handler is taken off, so that the one below, which throws, answers the
    // call for a window instead.
    QObject::disconnect(&documents(), &DocumentController::windowsNeeded, application.get(), nullptr);
    QObject::connect(&documents(), &DocumentController::windowsNeeded, [](ManuscriptDocument&) {
        throw Error(u"NorveliaTestError"_s, 7, u"窗口无法建立"_s);
    });
    capture();
    ASSERT_EQ(prompter->errors.size(), 1);
    EXPECT_THAT(prompter->errors.constFirst().toStdString(), testing::HasSubstr("窗口无法建立"));
    // The author is shown the description, while the log line names the operation with the error's
    // domain and code.
    EXPECT_THAT(logLines(*diagnostics).constLast().toStdString(),
        testing::HasSubstr("[ERROR/VOICE] triggerVoiceCapture: [NorveliaTestError code=7]"));
}

TEST_F(QuickVoiceCaptureTest, EveryWayInStartsTheCapture)
{
    const struct {
        const char* name;
        std::function<void(VelvaneApplication&)> start;
    } rows[] = {
        {"a link in capitals", [](VelvaneApplication& app) { app.handleUrls({QUrl(u"NORVELIA:anything"_s)}); }},
        {"the desktop entry's action", [](VelvaneApplication& app) { app.handleRequest({.files = {}, .urls = {QUrl(u"norvelia://voice-idea"_s)}}); }},
        {"the menu", [](VelvaneApplication& app) { app.triggerVoiceIdea(); }},
    };
    for (const auto& row : rows) {
        // Each row gets a fresh application, so the count of one shows that its way in opened the
        // manuscript, not the row before.
        makeApplication();
        row.start(*application);
        ASSERT_EQ(documents().documents().size(), 1) << row.name;
        EditorWindow& window = firstWindow();
        EXPECT_TRUE(waitUntil([&window] { return isListening(window); })) << row.name;
        row.start(*application);
        EXPECT_EQ(documents().documents().size(), 1) << row.name << ": a second time uses the open window";
    }
}

TEST_F(QuickVoiceCaptureTest, OtherLinksStartNothing)
{
    application->launch({});
    application->handleUrls({QUrl(u"norvelia2://idea"_s), QUrl(u"file:///tmp/a.md"_s)});
    EXPECT_FALSE(firstWindow().isVoiceWritingActive());
}

TEST_F(QuickVoiceCaptureTest, WithoutATrayNoItemIsPutUpAndClosingTheLastWindowStillQuits)
{
    QSignalSpy finished(application.get(), &VelvaneApplication::launchFinished);
    application->launch({});
    // The tray item could still be coming before the launch has finished, so its absence is
    // checked only afterwards.
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(application->voiceCapture().statusItem(), nullptr);
    EXPECT_FALSE(application->keepsRunningWithoutWindows);
}

TEST_F(QuickVoiceCaptureTest, TheTrayItemStartsTheCaptureAndKeepsTheProgramRunning)
{
    application.reset();
    ApplicationServices withTray = testApplicationServices();
    // Whether a tray exists is asked through this function, so the test needs no real tray on the
    // desktop.
    withTray.voiceCapture.isSystemTrayAvailable = [] { return true; };
    // Only the first paint can put the item up then.
    withTray.timings.deferredLaunchDelay = std::chrono::hours(1);
    makeApplication(std::move(withTray));
    application->launch({});
    EXPECT_EQ(application->voiceCapture().statusItem(), nullptr) << "the first window does not wait for it";
    ASSERT_TRUE(waitUntil([this] { return application->voiceCapture().statusItem() != nullptr; }));
    QSystemTrayIcon* item = application->voiceCapture().statusItem();
    EXPECT_EQ(item->toolTip(), u"诺维澜笺 · 语音记灵感 (Ctrl+Shift+R)"_s);
    EXPECT_TRUE(application->keepsRunningWithoutWindows);
    application->voiceCapture().installStatusItem();
    // The same pointer shows that a second installation keeps the item instead of replacing it.
    EXPECT_EQ(application->voiceCapture().statusItem(), item) << "installed once";

    const QPointer<EditorWindow> window = &firstWindow();
    window->close();
    ASSERT_TRUE(waitUntil([&window] { return window.isNull(); }));
    EXPECT_EQ(quits, 0);

    // The signal is emitted by hand, as a click on the item would do. Just the plain click may
    // start a capture; the context click must leave the program without manuscripts.
    emit item->activated(QSystemTrayIcon::Context);
    EXPECT_TRUE(documents().documents().isEmpty()) << "the context click opens nothing";
    emit item->activated(QSystemTrayIcon::Trigger);
    ASSERT_EQ(documents().documents().size(), 1);
    EditorWindow& opened = firstWindow();
    EXPECT_TRUE(waitUntil([&opened] { return isListening(opened); }));
}

TEST(VoiceCaptureTrayIcon, IsTheGlyphInkedInTheMiddleOnAClearGround)
{
    const QIcon icon = voiceCaptureTrayIcon();
    EXPECT_TRUE(icon.isMask());
    for (const int size : {16, 22, 32}) {
        const QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
        // Pixels up to size - 1 are read below, so an image of another width stops the test.
        ASSERT_EQ(image.width(), size);
        int inked = 0;
        for (int y = 0; y < size; ++y) {
            // Pixels at most half opaque, such as the soft edges of the glyph, do not count as
            // ink.
            for (int x = 0; x < size; ++x)
                inked += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
        // The glyph must cover more than a twentieth of the image: over 12 of 256 pixels at size
        // 16, over 51 of 1024 at size 32. An empty icon, as from a missing glyph, fails here.
        EXPECT_GT(inked, size * size / 20) << size;
        // Two opposite corners must be fully clear; a filled ground would pass the count of ink
        // but fail here.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << size;
        EXPECT_EQ(qAlpha(image.pixel(size - 1, size - 1)), 0) << size;
    }
    EXPECT_GE(voiceCaptureGlyphFont(22).weight(), QFont::DemiBold);
}

}
