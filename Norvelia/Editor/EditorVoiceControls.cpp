/*
 * Joins a dictation engine and voice writing to one window's bar, buttons and slot panel. Voice
 * writing's signals drive the rest: a change of activity or of the shown dictation state updates
 * both voice buttons, and a change of activity or of the wish for the bar decides its visibility
 * again. Slots saved in the panel go to the preset store, not straight to voice writing.
 */
#include "Norvelia/Editor/EditorVoiceControls.h"

#include "Norvelia/Editor/EditorFooter.h"
#include "Norvelia/Editor/EditorToolbar.h"
#include "Norvelia/Voice/VoiceConfigPopover.h"
#include "Norvelia/Voice/VoicePresetStore.h"
#include "Norvelia/Voice/VoiceSlotConfigViewController.h"
#include "Norvelia/Voice/VoiceWritingBar.h"

using namespace Qt::StringLiterals;

namespace Norvelia {

// Members are initialised in the order they are declared, and that order matters: offlineVoice
// reads dictationServices before the engine's initialiser moves its content away, and
// services.clock is read before services is moved into voice writing, which comes last. Without
// dictation services the engine works with ownOfflineVoice, made just before it.
EditorVoiceControls::EditorVoiceControls(ScriptTextView& view, VoiceWritingBar& bar, EditorToolbar& toolbar,
    EditorFooter& footer, EditorVoiceWritingServices services, std::optional<VoiceDictationServices> dictationServices,
    std::function<bool()> isNoteModeProvider, QObject* parent)
    : QObject(parent)
    , bar(bar)
    , toolbar(toolbar)
    , footer(footer)
    , presetStore(services.presetStore)
    , isNoteModeProvider(std::move(isNoteModeProvider))
    , ownOfflineVoice(dictationServices ? nullptr : std::make_unique<WhisperOfflineManager>())
    , offlineVoice(dictationServices ? dictationServices->offline : ownOfflineVoice.get())
    , voiceEngine(std::make_unique<VoiceDictationEngine>(dictationServices
              ? std::move(*dictationServices)
              : VoiceDictationServices::standard(QLocale(u"zh-CN"_s), *ownOfflineVoice, services.clock)))
    , voiceWritingState(std::make_unique<EditorVoiceWriting>(view, *voiceEngine, std::move(services)))
{
    // This call and the next come before the signals are connected, so they do not set off
    // layoutBottomBars or ask isNoteModeProvider during construction.
    voiceWritingState->setVoiceBar(&bar);
    // The bar stays in view until the author hides it.
    voiceWritingState->setWantsCastBar(true);
    connect(voiceWritingState.get(), &EditorVoiceWriting::activeChanged, this, [this] {
        updateVoiceButtons();
        layoutBottomBars();
    });
    connect(voiceWritingState.get(), &EditorVoiceWriting::dictationShownChanged, this,
        &EditorVoiceControls::updateVoiceButtons);
    connect(voiceWritingState.get(), &EditorVoiceWriting::castBarWantedChanged, this,
        &EditorVoiceControls::layoutBottomBars);
    connect(voiceWritingState.get(), &EditorVoiceWriting::slotConfigurationToggleRequested, this,
        &EditorVoiceControls::toggleSlotConfiguration);
    connect(voiceWritingState.get(), &EditorVoiceWriting::slotConfigurationCloseRequested, this,
        &EditorVoiceControls::closeSlotConfiguration);
    updateVoiceButtons();
}

EditorVoiceControls::~EditorVoiceControls()
{
    // The remaining members go in reverse order of declaration, so the engine is destroyed before
    // ownOfflineVoice, which it works with.
    voiceWritingState.reset();
}

void EditorVoiceControls::toggleCastBar()
{
    const bool wasWanted = voiceWritingState->wantsCastBar();
    voiceWritingState->setWantsCastBar(!wasWanted);
    // Voice writing keeps the bar in view while it is on, so hiding the bar has to end it too.
    if (wasWanted)
        voiceWritingState->exitVoiceWriting();
    layoutBottomBars();
}

void EditorVoiceControls::layoutBottomBars()
{
    bar.setVisible(!isNoteModeProvider() && voiceWritingState->wantsVoiceBar());
}

void EditorVoiceControls::updateVoiceButtons()
{
    const bool isShownOn = voiceWritingState->isDictationShownOn();
    toolbar.showDictation(isShownOn);
    footer.showDictation(isShownOn);
}

void EditorVoiceControls::toggleSlotConfiguration(QWidget* anchor)
{
    // Visibility is asked as well, because a closed panel may not be deleted yet and must not keep
    // a new one from opening.
    if (voiceConfigPopover && voiceConfigPopover->isVisible()) {
        voiceConfigPopover->close();
        return;
    }
    voiceConfigPopover = VoiceConfigPopover::present(anchor, presetStore.loadPreset().voiceSlots,
        voiceWritingState->voiceSlots().knownCharacterNames(), *offlineVoice);
    // The store tells every window, this one included, to show its slots again.
    connect(voiceConfigPopover->content(), &VoiceSlotConfigViewController::onSave, &presetStore,
        &VoicePresetStore::savePreset);
}

void EditorVoiceControls::closeSlotConfiguration()
{
    if (voiceConfigPopover)
        voiceConfigPopover->close();
}

}
