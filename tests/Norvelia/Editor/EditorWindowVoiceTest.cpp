/*
 * Drives an editor window's voice writing through its buttons, keys and methods, with fakes in
 * place of the voice services, and checks that buttons, bar, panel and document text agree with
 * the dictation engine. The fixture opens a small manuscript, which makes the controller ask for a
 * window; the tests then act on that window. Recognised speech is fed straight into the engine's
 * result callbacks, so a test decides exactly when a phrase grows or ends. Starting to listen is
 * followed by delivering posted events before the engine's state is read, while leaving is checked
 * at once.
 */
#include "../Document/DocumentTestSupport.h"
#include "../Voice/DictationTestDoubles.h"
#include "EditorWindowTestSupport.h"
#include "FakeVoiceServices.h"
#include "Norvelia/Document/ManuscriptDocument.h"
#include "Norvelia/Editor/EditorWindow.h"
#include "Norvelia/View/ScriptTextView.h"
#include "Norvelia/Voice/VoiceConfigPopover.h"
#include "Norvelia/Voice/VoiceWritingBar.h"

#include <QPushButton>
#include <QTest>
#include <QTextCursor>
#include <QToolBar>
#include <QToolButton>

using namespace DocumentTestSupport;
using namespace DictationTestDoubles;
using namespace EditorWindowTestSupport;
using namespace Norvelia;

namespace {

using State = VoiceDictationEngine::State;

// A shown window of a small manuscript whose dictation engine runs on fakes.
class EditorWindowVoiceTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        // Connected before the document is opened, because opening is what asks for a window, and
        // the first entry of the document's window list is read right after. The fixture makes its
        // own connection instead of using makeWindowsWhenNeeded(), which passes no voice services.
        QObject::connect(&controller, &DocumentController::windowsNeeded, [this](ManuscriptDocument& document) {
            auto* made = new EditorWindow(document, editor.services(nullptr, fakes.services()));
            document.addWindow(*made);
        });
        document = &controller.openDocument(writeFile(u"剧本.md"_s, manuscriptText()), true);
        window = dynamic_cast<EditorWindow*>(document->windows().constFirst());
        window->resize(1600, 800);
        window->show();
        window->activateWindow();
        // A fatal failure here keeps the test body from running, so key presses and focus changes
        // are not tried on an inactive window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    // Called from SetUp(), when the fixture is fully constructed, so a derived fixture can replace
    // the text by overriding this.
    virtual QByteArray manuscriptText() const { return "!内 客厅 日\n+他走进来。\n"; }
    // The window goes before the fakes its engine works with.
    void TearDown() override { delete window; }

    QToolButton* toolbarButton() const { return window->findChild<QToolButton*>(u"toolbar.voice"_s); }
    QPushButton* footerButton() const { return window->findChild<QPushButton*>(u"footer.voiceToggle"_s); }
    // A widget in a toolbar is shown and hidden through its action, so the visible actions are
    // searched for the one that carries the button. An item that has merely moved to the overflow
    // menu for lack of room still counts as shown.
    bool isToolbarButtonShown() const
    {
        const QList<QAction*> items = window->toolbar()->actions();
        return std::any_of(items.cbegin(), items.cend(), [this](QAction* item) {
            return item->isVisible() && window->toolbar()->widgetForAction(item) == toolbarButton();
        });
    }
    VoiceWritingBar* bar() const { return window->voiceWritingBar(); }
    bool isPanelShown() const
    {
        const QList<VoiceConfigPopover*> panels = window->findChildren<VoiceConfigPopover*>();
        return std::any_of(panels.cbegin(), panels.cend(), [](const QWidget* panel) { return panel->isVisible(); });
    }
    // Visible is not enough: the bar must also have its full height, so a collapsed or partly
    // opened bar counts as not shown.
    bool isBarShown() const { return bar()->isVisible() && bar()->height() == VoiceWritingBar::barHeight; }

    // The assertion leaves only this helper when it fails; the calling test is marked as failed
    // but runs on.
    void enterListening()
    {
        window->enterVoiceWriting(true);
        deliverPostedEvents();
        ASSERT_EQ(window->dictationEngine().state(), State::listening());
    }

    // The text is the whole phrase heard so far, not an addition to it: "门开" followed by "门开了"
    // means one phrase of three characters.
    void engineSaysPartial(const QString& text) { window->dictationEngine().onPartialResult(text); }

    EditorVoiceTestSupport::FakeVoiceServices fakes;
    // Declared after the fakes and so destroyed before them: its destructor closes documents that
    // are still open while the fakes exist.
    EditorTestServices editor {controller};
    ManuscriptDocument* document = nullptr;
    EditorWindow* window = nullptr;
};

TEST_F(EditorWindowVoiceTest, TheToolbarAndFooterButtonsToggleVoiceWritingAndShowIt)
{
    const QList<QAbstractButton*> buttons {toolbarButton(), footerButton()};
    for (QAbstractButton* button : buttons) {
        SCOPED_TRACE(button->objectName().toStdString());
        button->click();
        deliverPostedEvents();
        EXPECT_TRUE(window->isVoiceWritingActive());
        EXPECT_EQ(window->dictationEngine().state(), State::listening());
        EXPECT_TRUE(toolbarButton()->isChecked());
        EXPECT_EQ(footerButton()->text(), u"语音中 · Esc"_s);
        EXPECT_TRUE(bar()->isVoiceMode());

        // The second click brings voice writing back to off, so the next button in the loop starts
        // from the same state as the first.
        button->click();
        EXPECT_FALSE(window->isVoiceWritingActive());
        EXPECT_EQ(window->dictationEngine().state(), State::idle());
        EXPECT_FALSE(toolbarButton()->isChecked());
        EXPECT_EQ(footerButton()->text(), u"Ctrl+R 语音"_s);
        EXPECT_FALSE(bar()->isVoiceMode());
    }
}

TEST_F(EditorWindowVoiceTest, TheButtonsShowVoiceWritingOnOnlyWhileTheEngineListensOrIsAboutTo)
{
    const auto expectShownOn = [this](bool isOn) {
        EXPECT_EQ(toolbarButton()->isChecked(), isOn);
        EXPECT_EQ(footerButton()->text(), isOn ? u"语音中 · Esc"_s : u"Ctrl+R 语音"_s);
    };
    const State missing = State::modelMissing(u"离线模型未下载：Small 轻快中文版（约 250 MB）"_s);
    // Chosen before the first click, so that entering voice writing meets an offline engine with
    // no model installed.
    fakes.modelSetup.choose(Kestrine::VoiceEngineKind::whisperOffline);

    // No model: voice writing is on with the bar saying so and offering the download, the buttons are off.
    toolbarButton()->click();
    deliverPostedEvents();
    EXPECT_TRUE(window->isVoiceWritingActive());
    EXPECT_EQ(window->dictationEngine().state(), missing);
    EXPECT_EQ(bar()->engineState(), missing);
    EXPECT_TRUE(bar()->findChild<QWidget*>(u"voice.downloadModel"_s)->isVisible());
    expectShownOn(false);
    window->grab().save(u"/tmp/editor-voice-model-missing.png"_s);
    EXPECT_EQ(fakes.speech->requestCount, 0);
    // Voice writing is still on, so the footer leaves it; the toolbar enters it again, which says the same.
    footerButton()->click();
    EXPECT_FALSE(window->isVoiceWritingActive());
    toolbarButton()->click();
    deliverPostedEvents();
    EXPECT_TRUE(window->isVoiceWritingActive());
    EXPECT_EQ(window->dictationEngine().state(), missing);

    // The model arrives and loads: about to listen, then listening.
    fakes.modelSetup.installModel(Kestrine::WhisperModelTier::small, fakes.offlineModel);
    fakes.manager->setTier(Kestrine::WhisperModelTier::small);
    // Only the kind is compared, unlike the missing state, which is compared whole with its
    // message.
    EXPECT_EQ(window->dictationEngine().state().kind, State::Kind::waitingForModel);
    expectShownOn(true);
    window->grab().save(u"/tmp/editor-voice-model-loading.png"_s);
    // Loading takes real time, so the event loop is run until the engine listens, for 20 seconds
    // at most.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->dictationEngine().state() == State::listening(); }, 20000));
    expectShownOn(true);

    // Paused: shown off; pausing again resumes, and the footer leaves.
    window->toggleVoicePause();
    EXPECT_EQ(window->dictationEngine().state(), State::paused());
    expectShownOn(false);
    window->toggleVoicePause();
    deliverPostedEvents();
    EXPECT_EQ(window->dictationEngine().state(), State::listening());
    expectShownOn(true);

    footerButton()->click();
    EXPECT_FALSE(window->isVoiceWritingActive());
    expectShownOn(false);
}

TEST_F(EditorWindowVoiceTest, ANoteHidesTheVoiceControlsAndEndsVoiceWriting)
{
    enterListening();
    window->textView()->setFocus();
    window->findChild<QPushButton*>(u"footer.docMode"_s)->click();
    EXPECT_FALSE(window->isVoiceWritingActive());
    EXPECT_EQ(window->dictationEngine().state(), State::idle());
    EXPECT_FALSE(bar()->isVisible());
    EXPECT_FALSE(footerButton()->isVisible());
    EXPECT_FALSE(isToolbarButtonShown());

    // Back in a script, the bar returns without being asked for again: the note hid it but left
    // the wish for it standing.
    window->toggleDocumentMode();
    EXPECT_TRUE(isBarShown());
    EXPECT_TRUE(footerButton()->isVisible());
    EXPECT_TRUE(isToolbarButtonShown());
}

TEST_F(EditorWindowVoiceTest, TheCodeViewAndVoiceWritingExcludeEachOther)
{
    enterListening();
    engineSaysPartial(u"门开了"_s);
    // No final result has been delivered, so the phrase found in the text below can come only from
    // the partial one.
    window->setSourceMode(true);
    EXPECT_TRUE(window->isSourceMode());
    EXPECT_FALSE(window->isVoiceWritingActive());
    EXPECT_TRUE(document->buffer().snapshot().file.text().contains(u"门开了"_s))
        << "the phrase being spoken is committed on the way out";

    window->enterVoiceWriting(true);
    EXPECT_FALSE(window->isSourceMode());
    EXPECT_TRUE(window->isVoiceWritingActive());
}

TEST_F(EditorWindowVoiceTest, TheVoiceBarShowsWhileWantedOrInVoiceWriting)
{
    EXPECT_TRUE(isBarShown()) << "wanted from the start";
    window->toggleCastBar();
    EXPECT_FALSE(window->wantsCastBar());
    EXPECT_FALSE(bar()->isVisible());

    enterListening();
    EXPECT_TRUE(isBarShown());
    window->exitVoiceWriting();
    EXPECT_FALSE(bar()->isVisible());

    window->toggleCastBar();
    enterListening();
    // The bar is wanted at this point, so the toggle withdraws the wish in the middle of voice
    // writing; the earlier round entered with the wish already withdrawn.
    window->toggleCastBar();
    EXPECT_FALSE(window->isVoiceWritingActive()) << "hiding the bar ends voice writing";
    EXPECT_FALSE(bar()->isVisible());

    window->toggleCastBar();
    window->toggleFocusMode();
    EXPECT_FALSE(bar()->isVisible());
    enterListening();
    EXPECT_TRUE(isBarShown()) << "focus mode shows the bar only in voice writing";
    window->exitVoiceWriting();
    // The wish for the bar was set before focus mode and outlasts it, so leaving focus mode is
    // enough to show the bar again.
    window->toggleFocusMode();
    EXPECT_TRUE(isBarShown());
}

TEST_F(EditorWindowVoiceTest, TheSlotConfigurationShowsTheBarAndClosesWithVoiceWriting)
{
    // Hides the bar first, so that the configuration has to bring back both the wish and the bar.
    window->toggleCastBar();
    window->configureVoiceSlots();
    EXPECT_TRUE(window->wantsCastBar());
    EXPECT_TRUE(isBarShown());
    EXPECT_TRUE(isPanelShown());
    window->configureVoiceSlots();
    EXPECT_FALSE(isPanelShown()) << "asked again, it closes";

    enterListening();
    QTest::keyClick(window->textView(), Qt::Key_Tab);
    EXPECT_TRUE(isPanelShown());
    window->exitVoiceWriting();
    EXPECT_FALSE(isPanelShown());
}

TEST_F(EditorWindowVoiceTest, TypingOnTheLeftPageDuringVoiceWritingLosesNoText)
{
    window->toggleDualPage();
    QTextCursor end = window->textView()->textCursor();
    end.movePosition(QTextCursor::End);
    window->textView()->setTextCursor(end);
    enterListening();
    ScriptTextView* left = window->companionView();
    engineSaysPartial(u"门开"_s);
    left->setFocus();
    QTextCursor start = left->textCursor();
    start.setPosition(0);
    left->setTextCursor(start);
    // The manuscript is 15 characters long and dictation began at its end. Two characters typed at
    // the start move that place to 17; a position still kept at 15 would point at the last "。" and
    // its line break, and the next result would overwrite them.
    QTest::keyClicks(left, u"xy"_s);
    engineSaysPartial(u"门开了"_s);
    window->dictationEngine().onFinalResult(u"门开了"_s);

    const QString text = document->buffer().snapshot().file.text();
    // Two partial results and a final one leave the phrase in the text once, since each replaces
    // the one before, and the typed "xy" stays in front.
    EXPECT_EQ(text, u"xy!内 客厅 日\n+他走进来。\n! 内 门开了"_s);
}

// A manuscript longer than the page.
class EditorWindowVoiceLongTextTest : public EditorWindowVoiceTest {
protected:
    QByteArray manuscriptText() const override
    {
        // One heading of 8 characters and 80 lines of 7 make 568, enough to need scrolling yet
        // well below the 4000 from which the test services count a text as long.
        return "!内 客厅 日\n" + QByteArray("+他走进来。\n").repeated(80);
    }
};

TEST_F(EditorWindowVoiceLongTextTest, ASpokenSceneAtTheEndStaysInView)
{
    ScriptTextView* view = window->textView();
    QTextCursor end = view->textCursor();
    end.movePosition(QTextCursor::End);
    view->setTextCursor(end);
    enterListening();
    engineSaysPartial(u"我们走吧"_s);
    // Both rectangles are in viewport coordinates, and the whole cursor has to lie inside. Only a
    // partial result was delivered, so the view must follow while the phrase is still being
    // spoken.
    EXPECT_TRUE(view->viewport()->rect().contains(view->cursorRect()));
}

}
