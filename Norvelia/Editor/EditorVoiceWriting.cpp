#include "Norvelia/Editor/EditorVoiceWriting.h"

#include "Kestrine/Voice/VoiceLexicon.h"
#include "Kestrine/Voice/VoiceTranscriptFormatter.h"
#include "Norvelia/Editor/EditorVoiceWritingKeys.h"
#include "Norvelia/View/ScriptTextView.h"
#include "Norvelia/Voice/VoiceDictationEngine.h"
#include "Norvelia/Voice/VoicePresetStore.h"
#include "Norvelia/Voice/VoiceWritingBar.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QScopedValueRollback>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace Kestrine;

namespace Norvelia {

namespace {

// The view holds "\n" alone between lines; the document's own line break goes only into the file.
const QString viewLineBreak = u"\n"_s;

bool isSceneKind(VoiceSlotKind kind)
{
    return kind == VoiceSlotKind::sceneOrAction || kind == VoiceSlotKind::scene;
}

}

QStringList knownCharacterNames(const ScriptIndex& index, const QList<ScriptEntity>& taggedEntities)
{
    QStringList names = index.characters();
    for (const ScriptEntity& entity : taggedEntities) {
        if (entity.kind != ScriptEntityKind::character)
            continue;
        const bool isKnown = std::any_of(names.cbegin(), names.cend(),
            [&](const QString& name) { return ScriptEntity::namesEqual(name, entity.name); });
        if (!isKnown)
            names.append(entity.name);
    }
    return names;
}

EditorVoiceWriting::EditorVoiceWriting(ScriptTextView& textView, VoiceDictationEngine& engine,
                                       VoicePresetStore& presetStore, WindowHooks hooks, DictationClock clock,
                                       QObject* parent)
    : QObject(parent)
    , view(textView)
    , engine(engine)
    , presetStore(presetStore)
    , hooks(std::move(hooks))
    , clock(std::move(clock))
    , preset(presetStore.loadPreset())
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
    view.voiceKeyHandler = [voice](QKeyEvent* event) { return voice && voice->handleVoiceKey(event); };
    connect(&view, &ScriptTextView::aboutToStepHistory, this, [voice] {
        if (voice)
            voice->commitLiveVoiceText();
    });
    connect(&view, &ScriptTextView::liveDictationEnded, this, &EditorVoiceWriting::liveTextEnded);
    connect(&view, &QTextEdit::cursorPositionChanged, this, &EditorVoiceWriting::selectionChanged);
    // A load replaces the whole text, live text and all: voice writing ends without writing anything.
    connect(view.scriptDocument(), &ScriptTextDocument::textLoaded, this, &EditorVoiceWriting::exitVoiceWriting);
    connect(&presetStore, &VoicePresetStore::changed, this, [this] {
        preset = this->presetStore.loadPreset();
        refreshVoiceBar();
    });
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
        if (voice && voice->hooks.toggleSlotConfiguration)
            voice->hooks.toggleSlotConfiguration(anchor);
    });
    connect(bar, &VoiceWritingBar::onUploadAvatar, this, [voice](const QUuid& slotId, const QByteArray& imageData) {
        if (voice)
            voice->setSlotAvatar(slotId, imageData);
    });
    connect(bar, &VoiceWritingBar::onCycleAvatarTone, this, [voice](const QUuid& slotId) {
        if (voice)
            voice->cycleSlotAvatarTone(slotId);
    });
    connect(bar, &VoiceWritingBar::onClearAvatar, this, [voice](const QUuid& slotId) {
        if (voice)
            voice->setSlotAvatar(slotId, std::nullopt);
    });
    connect(bar, &VoiceWritingBar::onExitVoice, this, [voice] {
        if (voice)
            voice->exitVoiceWriting();
    });
    connect(bar, &VoiceWritingBar::onDownloadModel, this, [voice] {
        if (voice)
            voice->engine.downloadModel();
    });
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
    return isActive ? view.liveDictationRange() : std::nullopt;
}

void EditorVoiceWriting::setWantsCastBar(bool wantsBar)
{
    if (std::exchange(isCastBarWanted, wantsBar) != wantsBar)
        emit castBarWantedChanged(wantsBar);
}

void EditorVoiceWriting::enterVoiceWriting(const std::optional<VoiceSlot>& slot, bool startEngine)
{
    if (isActive) {
        if (slot)
            switchVoiceSlot(*slot, false);
        return;
    }
    if (view.isSourceMode() && hooks.leaveSourceMode)
        hooks.leaveSourceMode();
    // What the input method was composing counts as typed.
    view.commitMarkedText();
    isActive = true;
    setInputMethodsEnabled(false);
    if (bar)
        bar->setVoiceMode(true);
    refreshVoiceBar();
    if (slot)
        switchVoiceSlot(*slot, false);
    emit activeChanged(true);
    focusTextView();
    if (startEngine)
        engine.start();
}

void EditorVoiceWriting::exitVoiceWriting()
{
    if (!isActive)
        return;
    commitLiveVoiceText();
    isActive = false;
    engine.finishSegment(false);
    engine.stopAudio();
    engine.setState(VoiceDictationEngine::State::idle());
    if (hooks.closeSlotConfiguration)
        hooks.closeSlotConfiguration();
    if (bar) {
        bar->setVoiceMode(false);
        bar->setActiveSlotID(std::nullopt);
    }
    clearLiveState();
    lastCharacterName.reset();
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
    commitLiveVoiceText();
    insertTrailingPunctuation();
    lastFinalCommit.reset();
    setActiveSlot(slot);
    setContextFor(slot);
    if (!continuingSameCharacter)
        lastCharacterName.reset();
    const qsizetype caret = view.textCursor().selectionStart();
    liveLeadingSeparator = VoiceTranscriptFormatter::leadingSeparator(view.toRawText(), caret, viewLineBreak);
    liveSpokenText.clear();
    isLiveContinuingSameCharacter = continuingSameCharacter;
    const QString opening =
        VoiceTranscriptFormatter::format(QString(), slot, continuingSameCharacter, viewLineBreak, {}, false);
    if (!replaceLiveText(liveLeadingSeparator + opening, TextRange{caret, 0}, false))
        clearLiveState();
    if (slot.kind() == VoiceSlotKind::character)
        lastCharacterName = slot.characterName();
    if (engine.state().kind == VoiceDictationEngine::State::Kind::paused)
        engine.start();
    else if (isListening())
        engine.restartSegment();
    focusTextView();
}

void EditorVoiceWriting::applyVoiceTranscript(const QString& text, bool isFinal)
{
    if (!isActive)
        return;
    const QString spoken = text.trimmed();
    if (spoken.isEmpty()) {
        if (isFinal)
            commitLiveVoiceText();
        return;
    }
    const VoiceSlot slot = slotForPhrase();
    if (!activeSlot)
        setActiveSlot(slot);
    std::optional<TextRange> live = liveVoiceRange();
    if (!live) {
        // The recognizer sometimes hands the same phrase over twice.
        if (isFinal && lastFinalCommit && lastFinalCommit->slotId == slot.id() && lastFinalCommit->text == spoken
            && clock() - lastFinalCommit->time < duplicateFinalWindow)
            return;
        const qsizetype caret = view.textCursor().selectionStart();
        isLiveContinuingSameCharacter =
            slot.kind() == VoiceSlotKind::character && lastCharacterName == slot.characterName();
        liveLeadingSeparator = VoiceTranscriptFormatter::leadingSeparator(view.toRawText(), caret, viewLineBreak);
        live = TextRange{caret, 0};
    }
    const QString replacement = liveLeadingSeparator
        + VoiceTranscriptFormatter::format(spoken, slot, isLiveContinuingSameCharacter, viewLineBreak,
                                           recognitionContextStrings(), isFinal);
    liveSpokenText = spoken;
    if (isFinal) {
        commitPhrase(replacement, *live);
        lastFinalCommit = FinalCommit{slot.id(), spoken, clock()};
        if (slot.kind() == VoiceSlotKind::character)
            lastCharacterName = slot.characterName();
    } else if (!replaceLiveText(replacement, *live, false)) {
        clearLiveState();
    }
    // The phrase's lines take their looks now, not after the pause that typing waits for.
    if (hooks.parseNow)
        hooks.parseNow();
    // The restyled lines take more room (a scene heading its space above) and may push the phrase below
    // the bottom of the page.
    view.ensureCursorVisible();
}

void EditorVoiceWriting::commitLiveVoiceText()
{
    const std::optional<TextRange> live = liveVoiceRange();
    if (!live)
        return;
    if (liveSpokenText.isEmpty()) {
        replaceLiveText(QString(), *live, false);
    } else {
        const VoiceSlot slot = slotForPhrase();
        const QString spoken = liveSpokenText;
        commitPhrase(liveLeadingSeparator
                         + VoiceTranscriptFormatter::format(spoken, slot, isLiveContinuingSameCharacter,
                                                            viewLineBreak, recognitionContextStrings(), true),
                     *live);
        lastFinalCommit = FinalCommit{slot.id(), spoken, clock()};
    }
    clearLiveState();
}

void EditorVoiceWriting::commitPhrase(const QString& formatted, TextRange live)
{
    // The partial text goes without a step, so that the one step of the final text is all an undo removes.
    replaceLiveText(QString(), live, false);
    replaceLiveText(formatted, TextRange{live.location, 0}, true);
    clearLiveState();
}

std::optional<TextRange> EditorVoiceWriting::replaceLiveText(const QString& text, TextRange range, bool isFinal)
{
    const QScopedValueRollback updating(isUpdatingText, true);
    return view.replaceTextForDictation(text, range, isFinal);
}

void EditorVoiceWriting::clearLiveState()
{
    liveLeadingSeparator.clear();
    liveSpokenText.clear();
    isLiveContinuingSameCharacter = false;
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
            const bool holdsSpokenText = liveVoiceRange() && !liveSpokenText.isEmpty();
            switchVoiceSlot(*activeSlot,
                            isCharacter && (lastCharacterName == activeSlot->characterName() || holdsSpokenText));
        }
        return true;
    case VoiceKeyAction::configureSlots:
        if (hooks.toggleSlotConfiguration)
            hooks.toggleSlotConfiguration(bar ? static_cast<QWidget*>(bar) : &view);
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
    const std::optional<VoiceSlot> slot = preset.slotForKey(route.slotKey, knownCharacterNames());
    if (!slot)
        return false;
    const bool continuing = slot->kind() == VoiceSlotKind::character && !liveVoiceRange()
        && lastCharacterName == slot->characterName();
    switchVoiceSlot(*slot, continuing);
    return true;
}

void EditorVoiceWriting::deleteBackward()
{
    const std::optional<TextRange> live = liveVoiceRange();
    if (live && live->length > 0) {
        replaceLiveText(QString(), *live, false);
        clearLiveState();
        engine.restartSegment();
        return;
    }
    view.undoStep();
}

void EditorVoiceWriting::insertTrailingPunctuation()
{
    const qsizetype caret = view.textCursor().position();
    const std::optional<VoiceLexicon::PunctuationInsertion> insertion =
        VoiceLexicon::trailingPunctuationInsertion(view.toRawText(), caret);
    if (!insertion)
        return;
    if (!replaceLiveText(insertion->punctuation, TextRange{insertion->location, 0}, true))
        return;
    const qsizetype target = caret + insertion->punctuation.size();
    if (view.scriptDocument()->textLength() >= target)
        setCaret(target);
}

void EditorVoiceWriting::refreshVoiceBar()
{
    const QList<VoiceSlot> resolved = resolvedSlots();
    if (activeSlot) {
        const auto match = std::find_if(resolved.cbegin(), resolved.cend(),
            [&](const VoiceSlot& slot) { return slot.id() == activeSlot->id(); });
        if (match != resolved.cend())
            activeSlot = *match;
    } else if (!resolved.isEmpty()) {
        activeSlot = resolved.first();
    }
    engine.contextualStrings =
        VoiceLexicon::contextualStrings(recognitionContextStrings(), activeSlot && isSceneKind(activeSlot->kind()));
    if (bar)
        bar->setSlots(resolved, isActive && activeSlot ? std::optional(activeSlot->id()) : std::nullopt);
}

void EditorVoiceWriting::configureVoiceSlots()
{
    if (!wantsVoiceBar())
        setWantsCastBar(true);
    if (hooks.toggleSlotConfiguration)
        hooks.toggleSlotConfiguration(bar ? static_cast<QWidget*>(bar) : &view);
}

void EditorVoiceWriting::setSlotAvatar(const QUuid& slotId, const std::optional<QByteArray>& imageData)
{
    changeStoredSlot(slotId, [&](const VoiceSlot& slot, qsizetype) {
        return VoiceSlot(slot.id(), slot.key(), slot.kind(), slot.characterName(), slot.avatarToneIndex(),
                         imageData);
    });
}

void EditorVoiceWriting::cycleSlotAvatarTone(const QUuid& slotId)
{
    // The picture goes, so that the new tone shows.
    changeStoredSlot(slotId, [](const VoiceSlot& slot, qsizetype position) {
        return VoiceSlot(slot.id(), slot.key(), slot.kind(), slot.characterName(),
                         slot.nextAvatarToneIndex(position), std::nullopt);
    });
}

void EditorVoiceWriting::changeStoredSlot(const QUuid& slotId,
                                          const std::function<VoiceSlot(const VoiceSlot&, qsizetype)>& change)
{
    VoicePreset changed = preset;
    for (qsizetype position = 0; position < changed.voiceSlots.size(); ++position) {
        if (changed.voiceSlots[position].id() != slotId)
            continue;
        changed.voiceSlots[position] = change(changed.voiceSlots[position], position);
        // The store tells every window, this one included, to show its slots again.
        presetStore.savePreset(changed);
        return;
    }
}

QStringList EditorVoiceWriting::knownCharacterNames() const
{
    return Norvelia::knownCharacterNames(index(), hooks.taggedEntities ? hooks.taggedEntities() : QList<ScriptEntity>());
}

QStringList EditorVoiceWriting::recognitionContextStrings() const
{
    QStringList names;
    for (const VoiceSlot& slot : resolvedSlots()) {
        if (slot.kind() == VoiceSlotKind::character && !VoiceLexicon::isPlaceholderCharacterName(slot.characterName()))
            names.append(slot.characterName());
    }
    return names + index().characters();
}

const ScriptIndex& EditorVoiceWriting::index() const
{
    static const ScriptIndex emptyIndex;
    return hooks.index ? hooks.index() : emptyIndex;
}

QList<VoiceSlot> EditorVoiceWriting::resolvedSlots() const
{
    return preset.resolvedSlots(knownCharacterNames());
}

VoiceSlot EditorVoiceWriting::slotForPhrase() const
{
    if (activeSlot)
        return *activeSlot;
    const QList<VoiceSlot> resolved = resolvedSlots();
    if (!resolved.isEmpty())
        return resolved.first();
    return VoiceSlot(QUuid::createUuid(), u"1", VoiceSlotKind::scene, u"");
}

void EditorVoiceWriting::setActiveSlot(const VoiceSlot& slot)
{
    activeSlot = slot;
    if (bar)
        bar->setActiveSlotID(slot.id());
}

void EditorVoiceWriting::setContextFor(const VoiceSlot& slot)
{
    engine.contextualStrings = VoiceLexicon::contextualStrings(recognitionContextStrings(), isSceneKind(slot.kind()));
}

bool EditorVoiceWriting::isListening() const
{
    return engine.state().kind == VoiceDictationEngine::State::Kind::listening;
}

void EditorVoiceWriting::focusTextView()
{
    // Taking the focus may move the caret; the author's place stays.
    const QTextCursor noted = view.textCursor();
    view.setFocus();
    if (noted.position() <= view.scriptDocument()->textLength() && view.textCursor() != noted) {
        const QScopedValueRollback updating(isUpdatingText, true);
        view.setTextCursor(noted);
    }
}

void EditorVoiceWriting::setCaret(qsizetype position)
{
    const QScopedValueRollback updating(isUpdatingText, true);
    QTextCursor cursor = view.textCursor();
    cursor.setPosition(int(position));
    view.setTextCursor(cursor);
}

void EditorVoiceWriting::selectionChanged()
{
    if (!isActive || isUpdatingText || view.hasMarkedText())
        return;
    // An edit on the other page pushes this page's caret along; the author did not move it.
    if (companionView && companionView->hasFocus())
        return;
    const std::optional<TextRange> live = liveVoiceRange();
    if (!live)
        return;
    const QTextCursor cursor = view.textCursor();
    if (cursor.selectionStart() >= live->location && cursor.selectionEnd() <= live->end())
        return;
    // The author put the caret elsewhere: the phrase is done, and the caret goes where it was put, in the
    // text as it is once the live text is committed or removed.
    qsizetype target = cursor.selectionStart();
    const qsizetype lengthBefore = view.scriptDocument()->textLength();
    const bool wasSpoken = !liveSpokenText.isEmpty();
    commitLiveVoiceText();
    if (target >= live->end())
        target += view.scriptDocument()->textLength() - lengthBefore;
    else if (!wasSpoken)
        target = std::min(target, live->location);
    setCaret(std::min(target, view.scriptDocument()->textLength()));
    lastCharacterName.reset();
    if (isListening())
        engine.restartSegment();
}

void EditorVoiceWriting::liveTextEnded()
{
    if (isUpdatingText)
        return;
    // An edit of the author's took the live text over: what was heard of the phrase is not written again.
    clearLiveState();
    if (isListening())
        engine.restartSegment();
}

void EditorVoiceWriting::setInputMethodsEnabled(bool isEnabled)
{
    if (!isEnabled)
        wasInputMethodEnabled = view.testAttribute(Qt::WA_InputMethodEnabled);
    view.setAttribute(Qt::WA_InputMethodEnabled, isEnabled && wasInputMethodEnabled);
    if (QInputMethod* inputMethod = QGuiApplication::inputMethod()) {
        if (!isEnabled)
            inputMethod->reset();
        inputMethod->update(Qt::ImEnabled);
    }
}

}
