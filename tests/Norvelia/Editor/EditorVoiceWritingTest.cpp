/*
 * Feeds recognition results and key events to an editor's voice writing and compares the
 * manuscript, the live range, the undo history and the engine state with what is expected. A test
 * loads a text with its caret, enters listening, and then sends partial and final results through
 * the engine's callbacks, which voice writing turns into edits. Partials keep replacing one live
 * stretch outside the undo history, and a final commits it as one step. Both pages show the same
 * document, so an edit on the second page reaches the live text from outside. The key routing and
 * the character names are checked apart, without the fixture.
 */
#include "../View/ScriptInputTestSupport.h"
#include "../Voice/DictationTestDoubles.h"
#include "FakeVoiceServices.h"
#include "KestrinePrinters.h"
#include "Norvelia/Editor/EditorVoiceWriting.h"
#include "Norvelia/Editor/EditorVoiceWritingKeys.h"
#include "Norvelia/Voice/VoiceDictationEngine.h"
#include "Norvelia/Voice/VoicePresetStore.h"
#include "Norvelia/Voice/VoiceWritingBar.h"

#include <QBoxLayout>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>

using namespace Qt::StringLiterals;
using namespace Kestrine;
using namespace Norvelia;
using namespace DictationTestDoubles;
using namespace ScriptInputTestSupport;
using namespace ScriptViewTestSupport;

namespace {

using State = VoiceDictationEngine::State;

// An editor's voice writing on the two pages of dual page, a voice bar, an engine on fakes and a clock
// that moves by hand. The preset is the built-in one: scene "1", action "2", characters "A" to "F".
class EditorVoiceWritingTest : public testing::Test {
protected:
    // The second page is built on the first one's document, so the first must exist before it. The
    // window has to be active before keys and focus are tested, and the engine has to exist before
    // the voice writing that keeps working with it.
    EditorVoiceWritingTest()
    {
        page = new ScriptTextView(idle.turns, &window);
        otherPage = new ScriptTextView(page->scriptDocument(), &window);
        otherPage->setSecondaryMirror(true);
        bar = new VoiceWritingBar(&window);
        auto* column = new QVBoxLayout(&window);
        auto* pages = new QHBoxLayout;
        pages->addWidget(page);
        pages->addWidget(otherPage);
        column->addLayout(pages);
        column->addWidget(bar);
        window.resize(1000, 500);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));

        engine = std::make_unique<VoiceDictationEngine>(fakes.services());
        voice = std::make_unique<EditorVoiceWriting>(*page, *engine,
            EditorVoiceWritingServices {presetStore, fakes.clock, [this]() -> const ScriptIndex& { return index; }, {}});
        // Stands in for the editor's parsing: a request rebuilds the index inside the signal, so
        // the `index` that the service lambda hands out is current as soon as the request returns.
        QObject::connect(voice.get(), &EditorVoiceWriting::parseRequested, [this] { index = ScriptIndex(page->toRawText()); });
        configurationRequests = std::make_unique<QSignalSpy>(voice.get(), &EditorVoiceWriting::slotConfigurationToggleRequested);
        voice->setVoiceBar(bar);
        voice->setCompanionTextView(otherPage);
    }

    // The mark ‸ in `marked` is where the caret goes and is no part of the text. The index is
    // rebuilt here by hand, so that slots and names match the loaded text before voice writing is
    // entered.
    void load(const QString& marked)
    {
        loadMarked(*page, marked);
        index = ScriptIndex(page->toRawText());
        page->setFocus();
    }

    // Voice writing with the engine listening.
    void enterListening(const std::optional<VoiceSlot>& slot = std::nullopt)
    {
        // The engine reaches listening only through posted events, so they are delivered before
        // its state is checked. Without a slot no line is opened yet; the test then chooses one
        // with a key.
        voice->enterVoiceWriting(slot, true);
        deliverPostedEvents();
        ASSERT_EQ(engine->state(), State::listening());
    }

    // Calls the engine's result callback directly, with no recognizer in between, so the edit is
    // already in the text when the call returns.
    void partial(const QString& text) { engine->onPartialResult(text); }
    void final(const QString& text) { engine->onFinalResult(text); }

    void press(QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(target, key, modifiers);
    }

    // The slot as the bar shows it.
    VoiceSlot slotWithKey(const QString& key) const
    {
        // The list is a local copy and the slot is returned by value, so the caller may keep it
        // after the slots change. Keys are compared exactly, and letters are upper case: "A", not
        // "a".
        const QList<VoiceSlot> shown = voice->voiceSlots().resolvedSlots();
        const auto slot = std::find_if(shown.cbegin(), shown.cend(), [&](const VoiceSlot& each) { return each.key() == key; });
        EXPECT_NE(slot, shown.cend()) << key.toStdString();
        return *slot;
    }

    void undo() { page->undoStack()->undo(); }

    // The order of these members matters, as they are destroyed from the last to the first: the
    // spy goes before the voice writing it watches, and the voice writing before the index, the
    // engine, the fakes and the pages it works with. The pages and the bar belong to the window,
    // so the raw pointers delete nothing.
    ScriptViewTestSupport::SteppedIdleTurns idle;
    QWidget window;
    ScriptTextView* page = nullptr;
    ScriptTextView* otherPage = nullptr;
    VoiceWritingBar* bar = nullptr;
    QTemporaryDir folder;
    // Built from `folder`, which therefore has to be declared above it. The settings file is new
    // for each test, so a preset saved by one test is not seen by another.
    VoicePresetStore presetStore {Settings::inFile(folder.filePath(u"settings.ini"_s))};
    EditorVoiceTestSupport::FakeVoiceServices fakes;
    std::unique_ptr<VoiceDictationEngine> engine;
    ScriptIndex index;
    std::unique_ptr<EditorVoiceWriting> voice;
    std::unique_ptr<QSignalSpy> configurationRequests;
};

TEST_F(EditorVoiceWritingTest, GrowingPartialsMakeOneLiveStretchAndTheFinalIsOneUndoStep)
{
    load(u"+ 开场。‸"_s);
    enterListening();
    press(page, Qt::Key_2);
    EXPECT_EQ(markedText(*page), u"+ 开场。\n+ ‸"_s);
    // Each partial carries the whole phrase so far and replaces the one before. If they were
    // appended, the line would read 我们我们走我们走吧.
    for (const QString& text : {u"我们"_s, u"我们走"_s, u"我们走吧"_s})
        partial(text);
    EXPECT_EQ(markedText(*page), u"+ 开场。\n+ 我们走吧‸"_s);
    // The live range covers the opener as well as the words: it starts at 5, the line break after
    // "+ 开场。", and its 7 characters are that break, "+ " and the four of 我们走吧.
    EXPECT_EQ(voice->liveVoiceRange(), (TextRange{5, 7}));
    EXPECT_EQ(page->undoStack()->count(), 0);

    final(u"我们走吧"_s);
    EXPECT_EQ(markedText(*page), u"+ 开场。\n+ 我们走吧。‸"_s);
    EXPECT_EQ(voice->liveVoiceRange(), std::nullopt);
    EXPECT_EQ(page->undoStack()->count(), 1);
    EXPECT_EQ(index.lines().size(), 2) << "a final is indexed at once";

    // One undo removes the words, the added full stop and the opened line together, and one redo
    // brings them all back as plain text with no live range.
    undo();
    EXPECT_EQ(page->toRawText(), u"+ 开场。"_s);
    page->undoStack()->redo();
    EXPECT_EQ(page->toRawText(), u"+ 开场。\n+ 我们走吧。"_s);
    EXPECT_EQ(voice->liveVoiceRange(), std::nullopt);
}

TEST_F(EditorVoiceWritingTest, AnEmptyFinalCommitsWhatWasSaidOrRemovesTheOpener)
{
    load(u"+ 开场。‸"_s);
    enterListening();
    press(page, Qt::Key_2);
    // A final of white space alone counts as empty. Nothing was said on this line, so its opener
    // goes again, line break included, and the history gets no step.
    final(u"  "_s);
    EXPECT_EQ(page->toRawText(), u"+ 开场。"_s);
    EXPECT_EQ(page->undoStack()->count(), 0);

    press(page, Qt::Key_2);
    partial(u"走吧"_s);
    // This time a partial is there, so the blank final does not wipe it: 走吧 is committed as it
    // stands, with its full stop, as one step.
    final(u"\n"_s);
    EXPECT_EQ(page->toRawText(), u"+ 开场。\n+ 走吧。"_s);
    EXPECT_EQ(page->undoStack()->count(), 1);
}

// One repeat of the same final. `secondsLater` is how far the clock moves between the two,
// `isInOtherSlot` and `isLiveMeanwhile` say what happens in between, and `isKept` says whether the
// second one is written.
struct DuplicateFinalCase {
    const char* name;
    double secondsLater;
    bool isInOtherSlot;
    bool isLiveMeanwhile;
    bool isKept;
};

class DuplicateFinal : public EditorVoiceWritingTest, public testing::WithParamInterface<DuplicateFinalCase> {};

TEST_P(DuplicateFinal, IsDroppedOnlyInTheSameSlotWithinOneAndAHalfSeconds)
{
    const DuplicateFinalCase& row = GetParam();
    load(u"‸"_s);
    enterListening(slotWithKey(u"2"_s));
    final(u"走吧"_s);
    const QString once = page->toRawText();
    ASSERT_EQ(once, u"+ 走吧。"_s);
    // The clock is moved by hand, so nothing waits. The limit of 1.5 s is approached from both
    // sides: after 1.4 s the repeat is dropped, after 1.6 s it is written.
    fakes.clock->skip(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(row.secondsLater)));
    if (row.isInOtherSlot) {
        // Choosing a slot opens its line; Backspace takes the empty opener away again.
        press(page, Qt::Key_1);
        press(page, Qt::Key_Backspace);
        ASSERT_EQ(page->toRawText(), once);
    }
    // A partial before the second final shows that the words were spoken again, so the final has
    // live text to commit and is kept even at 1.4 s.
    if (row.isLiveMeanwhile)
        partial(u"走"_s);
    final(u"走吧"_s);
    // A kept final is only required to change the text, because what it writes depends on the
    // slot.
    if (row.isKept)
        EXPECT_NE(page->toRawText(), once);
    else
        EXPECT_EQ(page->toRawText(), once);
}

INSTANTIATE_TEST_SUITE_P(EditorVoiceWriting, DuplicateFinal,
    testing::Values(DuplicateFinalCase{"SameSlotAfter1400ms", 1.4, false, false, false},
        DuplicateFinalCase{"SameSlotAfter1600ms", 1.6, false, false, true},
        DuplicateFinalCase{"OtherSlotAfter1400ms", 1.4, true, false, true},
        DuplicateFinalCase{"LiveTextAfter1400ms", 1.4, false, true, true}),
    [](const testing::TestParamInfo<DuplicateFinalCase>& info) { return std::string(info.param.name); });

// One key press as `voiceKeyRoute` receives it, and the route expected. An empty `route` is a
// default one, which the table expects for keys that voice writing leaves alone.
struct KeyRouteCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool isAutoRepeat;
    QString text;
    VoiceKeyRoute route;
};

class VoiceKeyRouting : public testing::TestWithParam<KeyRouteCase> {};

TEST_P(VoiceKeyRouting, RoutesTheKey)
{
    const KeyRouteCase& row = GetParam();
    // The slot key is compared for each row, so an action that chooses no slot must also leave it
    // empty.
    const VoiceKeyRoute route = voiceKeyRoute(row.key, row.modifiers, row.isAutoRepeat, row.text);
    EXPECT_EQ(route.action, row.route.action);
    EXPECT_EQ(route.slotKey, row.route.slotKey);
}

// The rows also fix which rule wins. Ctrl, Alt and Meta come before everything else: a repeated
// Ctrl+Z still gets the empty route, and Meta+Space does not pause. A repeat then wins over the
// key's own action, so a held Backspace deletes once. Shift and the keypad modifier change
// nothing. A slot key is the typed text in upper case, "a" giving "A", so even a key without a
// known code can choose the slot 甲.
INSTANTIATE_TEST_SUITE_P(EditorVoiceWriting, VoiceKeyRouting,
    testing::Values(KeyRouteCase{"Return", Qt::Key_Return, {}, false, u"\r"_s, {VoiceKeyAction::newParagraph, {}}},
        KeyRouteCase{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, false, u"\r"_s,
            {VoiceKeyAction::newParagraph, {}}},
        KeyRouteCase{"Tab", Qt::Key_Tab, {}, false, u"\t"_s, {VoiceKeyAction::configureSlots, {}}},
        KeyRouteCase{"ShiftTab", Qt::Key_Backtab, Qt::ShiftModifier, false, {}, {VoiceKeyAction::configureSlots, {}}},
        KeyRouteCase{"Space", Qt::Key_Space, {}, false, u" "_s, {VoiceKeyAction::togglePause, {}}},
        KeyRouteCase{"Backspace", Qt::Key_Backspace, {}, false, u"\b"_s, {VoiceKeyAction::deleteBackward, {}}},
        KeyRouteCase{"Escape", Qt::Key_Escape, {}, false, u"\x1b"_s, {VoiceKeyAction::exitVoiceWriting, {}}},
        KeyRouteCase{"Letter", Qt::Key_A, {}, false, u"a"_s, {VoiceKeyAction::chooseSlot, u"A"_s}},
        KeyRouteCase{"ShiftLetter", Qt::Key_A, Qt::ShiftModifier, false, u"A"_s, {VoiceKeyAction::chooseSlot, u"A"_s}},
        KeyRouteCase{"Digit", Qt::Key_1, {}, false, u"1"_s, {VoiceKeyAction::chooseSlot, u"1"_s}},
        KeyRouteCase{"KeypadDigit", Qt::Key_2, Qt::KeypadModifier, false, u"2"_s, {VoiceKeyAction::chooseSlot, u"2"_s}},
        KeyRouteCase{"OtherCharacter", Qt::Key_unknown, {}, false, u"甲"_s, {VoiceKeyAction::chooseSlot, u"甲"_s}},
        KeyRouteCase{"NoText", Qt::Key_F5, {}, false, {}, {}},
        KeyRouteCase{"Repeat", Qt::Key_A, {}, true, u"a"_s, {VoiceKeyAction::swallowed, {}}},
        KeyRouteCase{"RepeatedBackspace", Qt::Key_Backspace, {}, true, {}, {VoiceKeyAction::swallowed, {}}},
        KeyRouteCase{"Ctrl", Qt::Key_Z, Qt::ControlModifier, false, u"\x1a"_s, {}},
        KeyRouteCase{"CtrlRepeat", Qt::Key_Z, Qt::ControlModifier, true, {}, {}},
        KeyRouteCase{"Alt", Qt::Key_1, Qt::AltModifier, false, u"1"_s, {}},
        KeyRouteCase{"Meta", Qt::Key_Space, Qt::MetaModifier, false, u" "_s, {}}),
    [](const testing::TestParamInfo<KeyRouteCase>& info) { return std::string(info.param.name); });

TEST_F(EditorVoiceWritingTest, BackspaceDropsTheLiveTextOrUndoesTheLastPhrase)
{
    load(u"+ 开场。‸"_s);
    enterListening(slotWithKey(u"2"_s));
    partial(u"我们"_s);
    const std::size_t tasks = fakes.recognizer->tasks.size();
    // With live text, Backspace drops the words and the opened line together. Recognition has to
    // restart as well, or the next result would still contain the dropped 我们.
    press(page, Qt::Key_Backspace);
    EXPECT_EQ(page->toRawText(), u"+ 开场。"_s);
    EXPECT_EQ(voice->liveVoiceRange(), std::nullopt);
    EXPECT_EQ(fakes.recognizer->tasks.size(), tasks + 1) << "recognition starts afresh";

    // A final without any partial before it opens its own line in the active slot, since the
    // opener went with the live text.
    final(u"走吧"_s);
    EXPECT_EQ(page->toRawText(), u"+ 开场。\n+ 走吧。"_s);
    // With nothing live, Backspace takes back the whole last phrase and not one character, and
    // voice writing goes on.
    press(page, Qt::Key_Backspace);
    EXPECT_EQ(page->toRawText(), u"+ 开场。"_s);
    EXPECT_TRUE(voice->isVoiceWritingActive());
}

TEST_F(EditorVoiceWritingTest, EscapeCommitsTheLiveTextAndLeaves)
{
    load(u"‸"_s);
    enterListening(slotWithKey(u"2"_s));
    EXPECT_FALSE(page->testAttribute(Qt::WA_InputMethodEnabled)) << "the input method would take the keys";
    partial(u"我们走"_s);
    // Escape does not throw the partial away: 我们走 gets its full stop and becomes one undo step
    // before the engine stops.
    press(page, Qt::Key_Escape);
    EXPECT_FALSE(voice->isVoiceWritingActive());
    EXPECT_EQ(page->toRawText(), u"+ 我们走。"_s);
    EXPECT_EQ(page->undoStack()->count(), 1);
    EXPECT_EQ(engine->state(), State::idle());
    EXPECT_TRUE(page->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_FALSE(bar->isVoiceMode());

    // The same key chose the slot "A" during voice writing; now it reaches the page as a typed
    // letter.
    press(page, Qt::Key_A);
    EXPECT_EQ(page->toRawText(), u"+ 我们走。a"_s) << "keys type again";
}

TEST_F(EditorVoiceWritingTest, ReturnRightAfterACharactersPhraseContinuesWithoutASecondCue)
{
    load(u"‸"_s);
    enterListening();
    // The index is empty here, so the slot has its built-in name 角色A. Choosing a character opens
    // two lines, the cue "@角色A" and the dialogue opener "# ".
    press(page, Qt::Key_A, Qt::ShiftModifier);
    ASSERT_EQ(voice->activeVoiceSlot()->key(), u"A"_s);
    EXPECT_EQ(markedText(*page), u"@角色A\n# ‸"_s);
    final(u"你好"_s);
    // The phrase just written belongs to the same character, so Return opens only another "# "
    // line and leaves the cue out.
    press(page, Qt::Key_Return);
    EXPECT_EQ(markedText(*page), u"@角色A\n# 你好。\n# ‸"_s);
    final(u"再见"_s);
    EXPECT_EQ(page->toRawText(), u"@角色A\n# 你好。\n# 再见。"_s);

    // The 2 opens "+ " and Return comes before anything is said. The empty opener is replaced by
    // the new one, so the text ends in one "+ " and not two.
    press(page, Qt::Key_2);
    press(page, Qt::Key_Return);
    EXPECT_EQ(page->toRawText(), u"@角色A\n# 你好。\n# 再见。\n+ "_s) << "an empty opener gives way to the next";
}

TEST_F(EditorVoiceWritingTest, RepeatsAreSwallowedAndOtherKeysPassOrType)
{
    load(u"+ 开场。‸"_s);
    enterListening(slotWithKey(u"2"_s));
    const QString opened = page->toRawText();

    // `QTest::keyClick` sends no auto-repeats, so the event is built by hand with its last
    // argument, the repeat flag, set. A is a slot of the preset, so an ordinary press would have
    // changed the slot.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, u"a"_s, true);
    QApplication::sendEvent(page, &repeat);
    EXPECT_EQ(page->toRawText(), opened);
    EXPECT_EQ(voice->activeVoiceSlot()->key(), u"2"_s);

    press(page, Qt::Key_Tab);
    ASSERT_EQ(configurationRequests->count(), 1);
    // The request carries the bar as its argument, the widget from which it was made.
    EXPECT_EQ(configurationRequests->at(0).at(0).value<QWidget*>(), bar);

    press(page, Qt::Key_Space);
    EXPECT_EQ(engine->state(), State::paused());
    EXPECT_EQ(page->toRawText(), u"+ 开场。"_s) << "pausing commits, and the empty opener goes";
    // Resuming is finished by posted events, as entering is, while pausing above takes effect at
    // once.
    press(page, Qt::Key_Space);
    deliverPostedEvents();
    EXPECT_EQ(engine->state(), State::listening());

    press(page, Qt::Key_Z);
    EXPECT_EQ(page->toRawText(), u"+ 开场。z"_s) << "a key of no slot is typed";
    press(page, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(page->toRawText(), u"+ 开场。"_s) << "Ctrl+Z still undoes";
    EXPECT_TRUE(voice->isVoiceWritingActive());
}

TEST_F(EditorVoiceWritingTest, TheBarShowsTheSlotsAndStartsVoiceWriting)
{
    load(u"@林舟\n# 早。\n‸"_s);
    voice->refreshVoiceBar();
    ASSERT_FALSE(bar->activeSlotID().has_value()) << "outside voice writing no slot is marked";
    const VoiceSlot characterSlot = slotWithKey(u"A"_s);
    EXPECT_EQ(characterSlot.characterName(), u"林舟"_s);
    // The context strings hold the name twice here, but the engine is given it once, as checked
    // below.
    EXPECT_THAT(voice->voiceSlots().recognitionContextStrings(), testing::ElementsAre(u"林舟"_s, u"林舟"_s));

    // Choosing a slot in the bar outside voice writing both starts it and opens the slot's line.
    // The caret stands on an empty last line, so the cue goes there without another line break.
    bar->onSelectSlot(characterSlot);
    deliverPostedEvents();
    EXPECT_TRUE(voice->isVoiceWritingActive());
    EXPECT_EQ(engine->state(), State::listening());
    EXPECT_EQ(bar->activeSlotID(), characterSlot.id());
    EXPECT_EQ(page->toRawText(), u"@林舟\n# 早。\n@林舟\n# "_s);
    EXPECT_EQ(engine->contextualStrings, QStringList{u"林舟"_s});

    // Leaving with nothing said removes the whole opener, cue and "# " alike, and the text ends in
    // its line break as before.
    bar->onExitVoice();
    EXPECT_FALSE(voice->isVoiceWritingActive());
    EXPECT_EQ(page->toRawText(), u"@林舟\n# 早。\n"_s);
}

TEST_F(EditorVoiceWritingTest, MovingTheCaretAwayCommitsAndRestartsRecognition)
{
    load(u"+ 开场。‸"_s);
    enterListening(slotWithKey(u"2"_s));
    partial(u"我们走"_s);
    const std::size_t tasks = fakes.recognizer->tasks.size();
    // Moving the caret out of the live text commits it where it is, and the caret stays at 2.
    // Recognition starts again so that words said from now on do not repeat the committed ones.
    putCaret(*page, 2);
    EXPECT_EQ(markedText(*page), u"+ ‸开场。\n+ 我们走。"_s);
    EXPECT_EQ(voice->liveVoiceRange(), std::nullopt);
    EXPECT_EQ(fakes.recognizer->tasks.size(), tasks + 1);
}

// The live text under every change it does not make itself: nothing the author wrote is lost, and the
// history still undoes exactly what was done.

TEST_F(EditorVoiceWritingTest, UndoAndRedoCommitTheLiveTextFirst)
{
    load(u"+ 开场。‸"_s);
    typeText(*page, u"甲。"_s);
    enterListening(slotWithKey(u"2"_s));
    partial(u"我们走"_s);

    // Had the undo run with the partial still in the text, it would have taken back 甲。 and left
    // the phrase. Committing first makes the phrase the newest step, so it goes first and 甲。 with
    // the second undo.
    press(page, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(page->toRawText(), u"+ 开场。甲。"_s) << "the phrase was committed, then undone";
    press(page, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(page->toRawText(), u"+ 开场。"_s);
    press(page, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    press(page, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(page->toRawText(), u"+ 开场。甲。\n+ 我们走。"_s);

    // An opener alone goes without a step, so the redo history stays.
    undo();
    press(page, Qt::Key_2);
    // Redo on the second page follows the same rule: the empty opener is taken out first, so the
    // redone phrase finds the text it was recorded against.
    press(otherPage, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(page->toRawText(), u"+ 开场。甲。\n+ 我们走。"_s);
    EXPECT_EQ(voice->liveVoiceRange(), std::nullopt);
}

TEST_F(EditorVoiceWritingTest, UndoOnTheOtherPageAndFromTheHistoryKeepsTheText)
{
    load(u"+ 开场。‸"_s);
    typeText(*page, u"甲。"_s);
    enterListening(slotWithKey(u"2"_s));
    partial(u"我们走"_s);
    press(otherPage, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(page->toRawText(), u"+ 开场。甲。"_s);

    // A step run straight from the history (a menu) drops the partial text it cannot place.
    partial(u"好"_s);
    // This goes past the key handling that would commit first. The partial 好 is lost, and the step
    // undone is the typed 甲。.
    undo();
    EXPECT_EQ(page->toRawText(), u"+ 开场。"_s);
    // Voice writing is still active after that, so the next partial opens a new line in the same
    // slot.
    partial(u"好的"_s);
    EXPECT_EQ(page->toRawText(), u"+ 开场。\n+ 好的"_s);
}

TEST_F(EditorVoiceWritingTest, AReloadEndsVoiceWritingAndWritesNothing)
{
    load(u"+ 开场。‸"_s);
    enterListening(slotWithKey(u"2"_s));
    partial(u"我们走"_s);
    // Replacing the whole text leaves the live range with nothing to refer to, so voice writing
    // ends without committing into the new text. Results that arrive late, as the two below do,
    // must not write either.
    page->setRawText(u"+ 磁盘上的版本。"_s);
    EXPECT_FALSE(voice->isVoiceWritingActive());
    EXPECT_EQ(engine->state(), State::idle());
    partial(u"我们走吧"_s);
    final(u"我们走吧"_s);
    EXPECT_EQ(page->toRawText(), u"+ 磁盘上的版本。"_s);
}

TEST_F(EditorVoiceWritingTest, TypingOnTheOtherPageMovesTheLiveText)
{
    load(u"+ 开场。\n+ 结尾。‸"_s);
    enterListening(slotWithKey(u"2"_s));
    partial(u"我们"_s);
    // Offset 4 lies just before the first full stop, ahead of the live text, which therefore moves
    // from 11 to 12 when 乙 is typed.
    putCaret(*otherPage, 4);
    otherPage->setFocus();
    typeText(*otherPage, u"乙"_s);
    // 丙 is typed directly behind the live text and stays outside it, so later partials replace 我们
    // and keep 丙 after the phrase.
    putCaret(*otherPage, otherPage->toRawText().size());
    typeText(*otherPage, u"丙"_s);
    EXPECT_EQ(page->toRawText(), u"+ 开场乙。\n+ 结尾。\n+ 我们丙"_s);

    partial(u"我们走吧"_s);
    final(u"我们走吧"_s);
    EXPECT_EQ(page->toRawText(), u"+ 开场乙。\n+ 结尾。\n+ 我们走吧。丙"_s);
    // The phrase is the newest step, as it was committed last. Undoing it removes its line break
    // and "+ " too, which leaves 丙 at the end of the line before.
    undo();
    EXPECT_EQ(page->toRawText(), u"+ 开场乙。\n+ 结尾。丙"_s);
    undo();
    EXPECT_EQ(page->toRawText(), u"+ 开场乙。\n+ 结尾。"_s);
    undo();
    EXPECT_EQ(page->toRawText(), u"+ 开场。\n+ 结尾。"_s);
}

TEST_F(EditorVoiceWritingTest, AnEditOverTheLiveTextEndsItAndTheNextPhraseWritesBesideIt)
{
    load(u"+ 开场。‸"_s);
    enterListening(slotWithKey(u"2"_s));
    partial(u"我们走"_s);
    ASSERT_EQ(page->toRawText(), u"+ 开场。\n+ 我们走"_s);
    // The author selects "。\n+ 我" on the other page and types over it.
    QTextCursor selection(otherPage->document());
    // The selection from 4 to 9 starts one character before the live range and ends inside it,
    // after 我. No live range can be kept then, so what is left, 们走, becomes ordinary text.
    selection.setPosition(4);
    selection.setPosition(9, QTextCursor::KeepAnchor);
    otherPage->setTextCursor(selection);
    otherPage->setFocus();
    typeText(*otherPage, u"丁"_s);
    EXPECT_EQ(page->toRawText(), u"+ 开场丁们走"_s);
    EXPECT_EQ(voice->liveVoiceRange(), std::nullopt);

    // The caret is at the end of a line with text, so the next phrase opens a line of its own and
    // does not join 们走.
    putCaret(*page, page->toRawText().size());
    partial(u"好"_s);
    final(u"好"_s);
    EXPECT_EQ(page->toRawText(), u"+ 开场丁们走\n+ 好。"_s);
    undo();
    EXPECT_EQ(page->toRawText(), u"+ 开场丁们走"_s);
    undo();
    EXPECT_EQ(page->toRawText(), u"+ 开场。"_s) << "the edit and what it left of the live text go together";
}

TEST_F(EditorVoiceWritingTest, AvatarCommandsAreStoredInThePreset)
{
    // Nothing is stored yet: the slots are the built-in ones the bar shows.
    const QList<VoiceSlot> stored = voice->voiceSlots().resolvedSlots();
    // Changing one slot of the built-in preset has to store the list, or `loadPreset` below would
    // not return the change.
    voice->voiceSlots().cycleSlotAvatarTone(stored[0].id());
    voice->voiceSlots().setSlotAvatar(stored[1].id(), QByteArray("jpeg"));
    voice->voiceSlots().cycleSlotAvatarTone(stored[1].id());
    const QList<VoiceSlot> changed = presetStore.loadPreset().voiceSlots;
    // The argument is the slot's place in the list, so it must be the same as the index: 0 here, 1
    // for the second slot.
    EXPECT_EQ(changed[0].avatarToneIndex(), stored[0].nextAvatarToneIndex(0));
    EXPECT_EQ(changed[1].avatarToneIndex(), stored[1].nextAvatarToneIndex(1));
    EXPECT_EQ(changed[1].avatarImageData(), std::nullopt) << "the new tone shows instead of the picture";
    // An id that no slot has changes nothing in the stored preset.
    voice->voiceSlots().setSlotAvatar(QUuid::createUuid(), QByteArray("jpeg"));
    EXPECT_EQ(presetStore.loadPreset().voiceSlots, changed);
    EXPECT_EQ(bar->slotViews().size(), stored.size());
}

TEST(KnownCharacterNames, IndexCharactersThenTaggedOnesOnce)
{
    const ScriptIndex index(u"@林舟\n# 早。\n@许岚\n# 好。"_s);
    const QList<ScriptEntity> tagged = {{u"老周"_s, ScriptEntityKind::character},
        {u"茶杯"_s, ScriptEntityKind::prop}, {u"许岚"_s, ScriptEntityKind::character}};
    // The indexed names come first, in the order of the text. 许岚 is in both lists and appears
    // once, and 茶杯 is a prop and is left out.
    EXPECT_THAT(knownCharacterNames(index, tagged), testing::ElementsAre(u"林舟"_s, u"许岚"_s, u"老周"_s));
}

}
