/*
 * Runs a dictation session on one text view, turning engine results, keys and caret moves into
 * edits of a single live phrase. Partial results rewrite that phrase, and a final result, a slot
 * change, a pause, an undo or a caret move away commits it. The active slot decides the
 * formatting, so the old phrase has to be committed before another slot is set. The live range
 * counts only while the session is active, which is why leaving commits first and clears the flag
 * afterwards. The last character and the last committed phrase are remembered between phrases, to
 * continue a speech and to drop repeated results.
 */
#include "Norvelia/Editor/EditorVoiceWriting.h"

#include "Norvelia/Editor/EditorVoiceWritingKeys.h"
#include "Norvelia/View/ScriptTextView.h"
#include "Norvelia/Voice/VoiceDictationEngine.h"
#include "Norvelia/Voice/VoiceWritingBar.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>

#include <algorithm>

using namespace Kestrine;

namespace Norvelia {

// The phrase is given the slot list, so the slot list has to stay declared before it in the class.
EditorVoiceWriting::EditorVoiceWriting(ScriptTextView& textView, VoiceDictationEngine& engine,
                                       EditorVoiceWritingServices services, QObject* parent)
    : QObject(parent)
    , view(textView)
    , engine(engine)
    , clock(std::move(services.clock))
    , slotList(services.presetStore, std::move(services.indexProvider), std::move(services.taggedEntitiesProvider))
    , phrase(textView, slotList)
{
    const QPointer<EditorVoiceWriting> voice(this);
    connect(&engine, &VoiceDictationEngine::onStateChange, this, [voice](const VoiceDictationEngine::State& state) {
        if (!voice)
            return;
        if (voice->bar)
            voice->bar->updateState(state);
        emit voice->dictationShownChanged();
    });
    connect(&engine, &VoiceDictationEngine::onAudioLevel, this, [voice](float level) {
        if (voice && voice->bar)
            voice->bar->updateLevel(level);
    });
    connect(&engine, &VoiceDictationEngine::onPartialResult, this, [voice](const QString& text) {
        if (voice)
            voice->applyVoiceTranscript(text, false);
    });
    connect(&engine, &VoiceDictationEngine::onFinalResult, this, [voice](const QString& text) {
        if (voice)
            voice->applyVoiceTranscript(text, true);
    });
    // This callable is stored in the view and does not go away with this object as a connection
    // does. The guarded pointer makes it answer false from then on, and keys go to the view.
    view.voiceKeyHandler = [voice](QKeyEvent* event) { return voice && voice->handleVoiceKey(event); };
    connect(&view, &ScriptTextView::aboutToStepHistory, this, [voice] {
        if (voice)
            voice->commitLiveVoiceText();
    });
    connect(&view, &ScriptTextView::liveDictationEnded, this, &EditorVoiceWriting::liveTextEnded);
    connect(&view, &QTextEdit::cursorPositionChanged, this, &EditorVoiceWriting::selectionChanged);
    // A load replaces the whole text, live text and all: voice writing ends without writing anything.
    connect(view.scriptDocument(), &ScriptTextDocument::textLoaded, this, &EditorVoiceWriting::exitVoiceWriting);
    connect(&slotList, &EditorVoiceSlots::presetChanged, this, &EditorVoiceWriting::refreshVoiceBar);
}

void EditorVoiceWriting::setVoiceBar(VoiceWritingBar* voiceBar)
{
    bar = voiceBar;
    if (!bar)
        return;
    const QPointer<EditorVoiceWriting> voice(this);
    connect(bar, &VoiceWritingBar::onSelectSlot, this, [voice](const VoiceSlot& slot) {
        if (!voice)
            return;
        if (voice->isActive)
            voice->switchVoiceSlot(slot, false);
        else
            voice->enterVoiceWriting(slot, true);
    });
    connect(bar, &VoiceWritingBar::onToggleVoice, this, [voice] {
        if (voice)
            voice->toggleVoiceWriting();
    });
    connect(bar, &VoiceWritingBar::onTogglePause, this, [voice] {
        if (voice)
            voice->toggleVoicePause();
    });
    connect(bar, &VoiceWritingBar::onOpenConfig, this, [voice](QWidget* anchor) {
        if (voice)
            emit voice->slotConfigurationToggleRequested(anchor);
    });
    slotList.takeAvatarCommands(*bar);
    connect(bar, &VoiceWritingBar::onExitVoice, this, [voice] {
        if (voice)
            voice->exitVoiceWriting();
    });
    connect(bar, &VoiceWritingBar::onDownloadModel, this, [voice] {
        if (voice)
            voice->engine.downloadModel();
    });
    // A bar may arrive in the middle of a session, so it is brought up to the present mode, state
    // and slots at once.
    bar->setVoiceMode(isActive);
    bar->updateState(engine.state());
    refreshVoiceBar();
}

void EditorVoiceWriting::setCompanionTextView(ScriptTextView* companion)
{
    if (companionView)
        disconnect(companionView, &ScriptTextView::aboutToStepHistory, this, nullptr);
    companionView = companion;
    if (!companionView)
        return;
    const QPointer<EditorVoiceWriting> voice(this);
    connect(companionView, &ScriptTextView::aboutToStepHistory, this, [voice] {
        if (voice)
            voice->commitLiveVoiceText();
    });
}

std::optional<TextRange> EditorVoiceWriting::liveVoiceRange() const
{
    // Outside a session nothing counts as live, whatever the view reports, so commits and caret
    // checks then do nothing.
    return isActive ? view.liveDictationRange() : std::nullopt;
}

void EditorVoiceWriting::setWantsCastBar(bool wantsBar)
{
    if (std::exchange(isCastBarWanted, wantsBar) != wantsBar)
        emit castBarWantedChanged(wantsBar);
}

void EditorVoiceWriting::enterVoiceWriting(const std::optional<VoiceSlot>& slot, bool startEngine)
{
    // In a running session `startEngine` is ignored, though switching the slot resumes a paused
    // engine.
    if (isActive) {
        if (slot)
            switchVoiceSlot(*slot, false);
        return;
    }
    if (view.isSourceMode())
        emit writingViewRequested();
    // What the input method was composing counts as typed.
    view.commitMarkedText();
    // Set before the bar is refreshed and the slot is switched: the refresh marks the active slot
    // only in a session, and the switch returns at once outside one.
    isActive = true;
    setInputMethodsEnabled(false);
    if (bar)
        bar->setVoiceMode(true);
    refreshVoiceBar();
    if (slot)
        switchVoiceSlot(*slot, false);
    emit activeChanged(true);
    phrase.focusTextView();
    // Last, so that the slot, its expected words and its opening markup are in place before any
    // speech is heard.
    if (startEngine)
        engine.start();
}

void EditorVoiceWriting::exitVoiceWriting()
{
    if (!isActive)
        return;
    // Has to come while the session is still active, or there would be no live range to commit.
    // Once the flag is cleared, results the engine still delivers are dropped.
    commitLiveVoiceText();
    isActive = false;
    engine.finishSegment(false);
    engine.stopAudio();
    engine.setState(VoiceDictationEngine::State::idle());
    emit slotConfigurationCloseRequested();
    if (bar) {
        bar->setVoiceMode(false);
        bar->setActiveSlotID(std::nullopt);
    }
    phrase.clear();
    lastCharacterName.reset();
    // Forgotten, so that the same words spoken soon after entering again are not taken for a
    // repeat.
    lastFinalCommit.reset();
    setInputMethodsEnabled(true);
    emit activeChanged(false);
    view.setFocus();
}

bool EditorVoiceWriting::isDictationShownOn() const
{
    return isActive && engine.state().isListeningOrAboutTo();
}

void EditorVoiceWriting::toggleVoiceWriting()
{
    if (isActive)
        exitVoiceWriting();
    else
        enterVoiceWriting(std::nullopt, true);
}

void EditorVoiceWriting::toggleVoicePause()
{
    if (!isActive)
        return;
    switch (engine.state().kind) {
    case VoiceDictationEngine::State::Kind::requestingPermission:
        return;
    case VoiceDictationEngine::State::Kind::listening:
        commitLiveVoiceText();
        // Asked again, since the commit edits the text and handlers run by that edit may have
        // moved the engine out of listening.
        if (isListening()) {
            engine.finishSegment(false);
            engine.stopAudio();
            engine.setState(VoiceDictationEngine::State::paused());
        }
        return;
    default:
        engine.start();
        return;
    }
}

void EditorVoiceWriting::switchVoiceSlot(const VoiceSlot& slot, bool continuingSameCharacter)
{
    if (!isActive)
        return;
    // The order matters: the commit formats the old phrase with the slot that is still active, and
    // the missing sentence mark goes to the line before the new one opens.
    commitLiveVoiceText();
    phrase.insertTrailingPunctuation();
    lastFinalCommit.reset();
    setActiveSlot(slot);
    engine.contextualStrings = slotList.contextualStrings(slot);
    if (!continuingSameCharacter)
        lastCharacterName.reset();
    const qsizetype caret = phrase.beginAtCaret(continuingSameCharacter);
    // The empty range makes this an insertion that overwrites nothing. When the text cannot be
    // written, the phrase is dropped, and the next result begins one of its own.
    if (!phrase.replace(phrase.opening(slot), TextRange{caret, 0}, false))
        phrase.clear();
    if (slot.kind() == VoiceSlotKind::character)
        lastCharacterName = slot.characterName();
    // A paused engine resumes, and a listening one starts a new segment so that speech for the old
    // slot does not run on into this one. In other states the engine is left alone, so entering a
    // session starts it separately.
    if (engine.state().kind == VoiceDictationEngine::State::Kind::paused)
        engine.start();
    else if (isListening())
        engine.restartSegment();
    phrase.focusTextView();
}

void EditorVoiceWriting::applyVoiceTranscript(const QString& text, bool isFinal)
{
    if (!isActive)
        return;
    const QString spoken = text.trimmed();
    // An empty partial result leaves the live text standing. An empty final one ends the phrase
    // with the words heard so far, or removes the bare opening markup.
    if (spoken.isEmpty()) {
        if (isFinal)
            commitLiveVoiceText();
        return;
    }
    // A slot made on the spot becomes active at once, so the following results of the phrase share
    // its id.
    const VoiceSlot slot = slotList.slotForPhrase(activeSlot);
    if (!activeSlot)
        setActiveSlot(slot);
    std::optional<TextRange> live = liveVoiceRange();
    if (!live) {
        // The recognizer sometimes hands the same phrase over twice.
        if (isFinal && lastFinalCommit && lastFinalCommit->slotId == slot.id() && lastFinalCommit->text == spoken
            && clock->seconds() - lastFinalCommit->time < duplicateFinalWindow)
            return;
        // The same character as last time continues the speech; a different one, or a caret moved
        // by the author, does not.
        const qsizetype caret = phrase.beginAtCaret(
            slot.kind() == VoiceSlotKind::character && lastCharacterName == slot.characterName());
        live = TextRange{caret, 0};
    }
    const QString replacement = phrase.formatted(spoken, slot, isFinal);
    // The words are kept as heard, not as formatted, so that an early commit can format them as a
    // final phrase.
    phrase.setSpokenText(spoken);
    if (isFinal) {
        phrase.commit(replacement, *live);
        lastFinalCommit = FinalCommit{slot.id(), spoken, clock->seconds()};
        if (slot.kind() == VoiceSlotKind::character)
            lastCharacterName = slot.characterName();
    } else if (!phrase.replace(replacement, *live, false)) {
        phrase.clear();
    }
    // The phrase's lines take their looks now, not after the pause that typing waits for.
    emit parseRequested();
    // The restyled lines take more room (a scene heading its space above) and may push the phrase below
    // the bottom of the page.
    view.ensureCursorVisible();
}

void EditorVoiceWriting::commitLiveVoiceText()
{
    const std::optional<TextRange> live = liveVoiceRange();
    if (!live)
        return;
    // Nothing was said yet, so the live range holds no more than opening markup, which goes
    // without an undo step.
    if (phrase.spokenText().isEmpty()) {
        phrase.replace(QString(), *live, false);
    } else {
        const VoiceSlot slot = slotList.slotForPhrase(activeSlot);
        const QString spoken = phrase.spokenText();
        phrase.commit(phrase.formatted(spoken, slot, true), *live);
        // Recorded as if the engine had finished the phrase. If a pause commits "Hello there" and
        // the engine's own final result with those words follows 0.4 s later, it counts as a
        // repeat and is not written twice.
        lastFinalCommit = FinalCommit{slot.id(), spoken, clock->seconds()};
    }
    phrase.clear();
}

bool EditorVoiceWriting::handleVoiceKey(QKeyEvent* event)
{
    if (!isActive)
        return false;
    const VoiceKeyRoute route = voiceKeyRoute(*event);
    switch (route.action) {
    case VoiceKeyAction::passed:
        return false;
    case VoiceKeyAction::swallowed:
        return true;
    case VoiceKeyAction::newParagraph:
        if (activeSlot) {
            const bool isCharacter = activeSlot->kind() == VoiceSlotKind::character;
            // Read before the switch, which commits the phrase and clears its words. It covers a
            // first phrase that no slot switch opened: its character is not yet remembered as the
            // last one, but the new paragraph still continues the speech.
            const bool holdsSpokenText = liveVoiceRange() && !phrase.spokenText().isEmpty();
            switchVoiceSlot(*activeSlot,
                            isCharacter && (lastCharacterName == activeSlot->characterName() || holdsSpokenText));
        }
        return true;
    case VoiceKeyAction::configureSlots:
        emit slotConfigurationToggleRequested(bar ? static_cast<QWidget*>(bar) : &view);
        return true;
    case VoiceKeyAction::togglePause:
        toggleVoicePause();
        return true;
    case VoiceKeyAction::deleteBackward:
        deleteBackward();
        return true;
    case VoiceKeyAction::exitVoiceWriting:
        exitVoiceWriting();
        return true;
    case VoiceKeyAction::chooseSlot:
        break;
    }
    const std::optional<VoiceSlot> slot = slotList.slotForKey(route.slotKey);
    // A key that belongs to no slot is handed back to the view as unused.
    if (!slot)
        return false;
    // Also worked out before the switch. With MARA as the last character and nothing live,
    // choosing MARA's key continues the speech; while a phrase is live, the same key begins
    // afresh.
    const bool continuing = slot->kind() == VoiceSlotKind::character && !liveVoiceRange()
        && lastCharacterName == slot->characterName();
    switchVoiceSlot(*slot, continuing);
    return true;
}

void EditorVoiceWriting::deleteBackward()
{
    const std::optional<TextRange> live = liveVoiceRange();
    // Throws away the phrase being spoken without an undo step, and the new segment keeps its
    // words from coming back with the next result. With no live text, or an empty one, the key
    // undoes the last step instead.
    if (live && live->length > 0) {
        phrase.replace(QString(), *live, false);
        phrase.clear();
        engine.restartSegment();
        return;
    }
    view.undoStep();
}

void EditorVoiceWriting::insertTrailingPunctuation()
{
    phrase.insertTrailingPunctuation();
}

void EditorVoiceWriting::refreshVoiceBar()
{
    const QList<VoiceSlot> resolved = slotList.resolvedSlots();
    // Runs outside a session too, so a slot may be active before voice writing begins. The bar is
    // told of it only during a session.
    activeSlot = EditorVoiceSlots::activeSlotAmong(activeSlot, resolved);
    engine.contextualStrings = slotList.contextualStrings(activeSlot);
    if (bar)
        bar->setSlots(resolved, isActive && activeSlot ? std::optional(activeSlot->id()) : std::nullopt);
}

void EditorVoiceWriting::configureVoiceSlots()
{
    // The bar is asked for first, so that the panel can open next to it; without a bar the view is
    // the anchor.
    if (!wantsVoiceBar())
        setWantsCastBar(true);
    emit slotConfigurationToggleRequested(bar ? static_cast<QWidget*>(bar) : &view);
}

void EditorVoiceWriting::setActiveSlot(const VoiceSlot& slot)
{
    // Does not touch the live phrase. Callers commit it beforehand, or its words would be
    // formatted for the new slot.
    activeSlot = slot;
    if (bar)
        bar->setActiveSlotID(slot.id());
}

bool EditorVoiceWriting::isListening() const
{
    return engine.state().kind == VoiceDictationEngine::State::Kind::listening;
}

void EditorVoiceWriting::selectionChanged()
{
    // The phrase's own edits and the input method's composing move the caret as well, and neither
    // means that the author left the phrase.
    if (!isActive || phrase.isUpdatingText() || view.hasMarkedText())
        return;
    // An edit on the other page pushes this page's caret along; the author did not move it.
    if (companionView && companionView->hasFocus())
        return;
    const std::optional<TextRange> live = liveVoiceRange();
    if (!live)
        return;
    const QTextCursor cursor = view.textCursor();
    // Both ends belong to the phrase: with live text from 40 to 52, a caret at 40 or 52 keeps it
    // going, and one at 53 ends it.
    if (cursor.selectionStart() >= live->location && cursor.selectionEnd() <= live->end())
        return;
    // The author put the caret elsewhere: the phrase is done, and the caret goes where it was put, in the
    // text as it is once the live text is committed or removed.
    qsizetype target = cursor.selectionStart();
    const qsizetype lengthBefore = view.scriptDocument()->textLength();
    const bool wasSpoken = !phrase.spokenText().isEmpty();
    commitLiveVoiceText();
    // `live` still holds the bounds from before the commit. With live text from 40 to 52, a caret
    // at 100 and a commit that lengthens the text by 1, the target becomes 101. If nothing was
    // said and a selection starts at 45, the removed text leaves it at 40. A caret before the
    // phrase stays put.
    if (target >= live->end())
        target += view.scriptDocument()->textLength() - lengthBefore;
    else if (!wasSpoken)
        target = std::min(target, live->location);
    phrase.setCaret(std::min(target, view.scriptDocument()->textLength()));
    // At the new place the next phrase does not continue the earlier speech.
    lastCharacterName.reset();
    if (isListening())
        engine.restartSegment();
}

void EditorVoiceWriting::liveTextEnded()
{
    // The phrase's own rewriting can end the view's live text too, and must not clear the phrase
    // it is writing.
    if (phrase.isUpdatingText())
        return;
    // An edit of the author's took the live text over: what was heard of the phrase is not written again.
    phrase.clear();
    if (isListening())
        engine.restartSegment();
}

void EditorVoiceWriting::setInputMethodsEnabled(bool isEnabled)
{
    // Remembered when turning off, so that turning on restores the view's earlier setting: a view
    // that had input methods off keeps them off.
    if (!isEnabled)
        wasInputMethodEnabled = view.testAttribute(Qt::WA_InputMethodEnabled);
    view.setAttribute(Qt::WA_InputMethodEnabled, isEnabled && wasInputMethodEnabled);
    if (QInputMethod* inputMethod = QGuiApplication::inputMethod()) {
        // Drops any composition left over; entering a session has already committed the composed
        // text. The update then makes the platform ask the view again whether it accepts input
        // methods.
        if (!isEnabled)
            inputMethod->reset();
        inputMethod->update(Qt::ImEnabled);
    }
}

}
