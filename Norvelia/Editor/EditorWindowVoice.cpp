/*
 * wireVoiceWriting sets up the engine and the EditorVoiceWriting state, creating whatever the
 * caller did not supply, and has to run before the other methods here, which use voiceWritingState
 * unchecked. The toggles forward to that state, and its signals lead back to updateVoiceButtons
 * and layoutBottomBars, so buttons and bar follow the state, not the click. In the other
 * direction, the hooks let the state reach the window's index, parser and slot panel.
 */
#include "Norvelia/Editor/EditorWindow.h"

#include "Norvelia/Editor/EditorVoiceWriting.h"
#include "Norvelia/Editor/EditorVoiceWritingTexts.h"
#include "Norvelia/Editor/ScriptIndexWorker.h"
#include "Norvelia/Kit/AdaptivePalette.h"
#include "Norvelia/Kit/AppearanceMonitor.h"
#include "Norvelia/View/ScriptTextView.h"
#include "Norvelia/Voice/VoiceConfigPopover.h"
#include "Norvelia/Voice/VoicePresetStore.h"
#include "Norvelia/Voice/VoiceSlotConfigViewController.h"
#include "Norvelia/Voice/VoiceSymbols.h"
#include "Norvelia/Voice/VoiceWritingBar.h"
#include "Norvelia/Voice/WhisperOfflineManager.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Voice writing in the window: the engine, the voice bar, the buttons that show and toggle it and the slot
// configuration panel. What voice writing does with the text is EditorVoiceWriting's.

namespace Norvelia {

namespace {

// The microphone of the toolbar's voice button: filled in the recording colour while voice writing is on.
QIcon voiceToolbarIcon(bool isActive, Appearance appearance)
{
    constexpr int side = 18;
    const qreal scale = 2;
    // Drawn at double size for sharp edges on dense screens: 36 by 36 pixels that count as 18 by
    // 18 once the ratio is set, so the drawing below keeps to logical units.
    QPixmap pixmap(QSize(side, side) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = (isActive ? AdaptivePalette::recordingColor() : AdaptivePalette::secondaryInkColor())
                             .resolved(appearance);
    paintVoiceSymbol(painter, isActive ? VoiceSymbol::microphoneFilled : VoiceSymbol::microphone,
        QRectF(0, 0, side, side), color);
    // Ended by hand because the icon takes the pixmap while the painter is still in scope, and a
    // pixmap should not be copied during painting.
    painter.end();
    return QIcon(pixmap);
}

}

void EditorWindow::wireVoiceWriting(std::optional<VoiceDictationServices> voiceServices, VoicePresetStore* presets)
{
    if (!voiceServices) {
        // Kept in a member because the services are built on it by reference and the engine goes
        // on using them after this call.
        ownOfflineVoice = std::make_unique<WhisperOfflineManager>();
        voiceServices = VoiceDictationServices::standard(QLocale(u"zh-CN"_s), *ownOfflineVoice);
    }
    if (!presets) {
        ownVoicePresets = std::make_unique<VoicePresetStore>();
        presets = ownVoicePresets.get();
    }
    // Read before the services are moved into the engine, after which they must not be used here.
    // The slot panel needs this pointer later.
    offlineVoice = voiceServices->offline;
    voicePresets = presets;
    voiceEngine = std::make_unique<VoiceDictationEngine>(std::move(*voiceServices));
    const QPointer<EditorWindow> window(this);
    EditorVoiceWriting::WindowHooks hooks;
    // The return type is spelled out because a lambda without it would return a copy of the index
    // on each call.
    hooks.index = [this]() -> const Kestrine::ScriptIndex& { return currentIndex; };
    hooks.taggedEntities = [this] { return documentEntities(); };
    // Gives the state an index of the text as it is now; the delayed build is cancelled first, as
    // it would only repeat the work.
    hooks.parseNow = [this] {
        worker->cancelPending();
        worker->buildNow(mainTextView->toRawText());
    };
    hooks.leaveSourceMode = [this] { setSourceMode(false); };
    hooks.toggleSlotConfiguration = [window](QWidget* anchor) {
        if (window)
            window->toggleSlotConfiguration(anchor);
    };
    hooks.closeSlotConfiguration = [window] {
        if (window)
            window->closeSlotConfiguration();
    };
    voiceWritingState = std::make_unique<EditorVoiceWriting>(
        *mainTextView, *voiceEngine, *voicePresets, std::move(hooks));
    voiceWritingState->setVoiceBar(voiceBar);
    // The bar stays in view until the author hides it.
    voiceWritingState->setWantsCastBar(true);
    connect(voiceWritingState.get(), &EditorVoiceWriting::activeChanged, this, [this] {
        updateVoiceButtons();
        layoutBottomBars();
    });
    connect(voiceWritingState.get(), &EditorVoiceWriting::dictationShownChanged, this,
        &EditorWindow::updateVoiceButtons);
    connect(voiceWritingState.get(), &EditorVoiceWriting::castBarWantedChanged, this, &EditorWindow::layoutBottomBars);
    // The connections report changes only, so the buttons get their first look by a direct call.
    updateVoiceButtons();
}

bool EditorWindow::isVoiceWritingActive() const
{
    return voiceWritingState->isVoiceWritingActive();
}

bool EditorWindow::isDictationShownOn() const
{
    return voiceWritingState->isDictationShownOn();
}

void EditorWindow::toggleVoiceWriting()
{
    voiceWritingState->toggleVoiceWriting();
}

void EditorWindow::enterVoiceWriting(bool startEngine)
{
    voiceWritingState->enterVoiceWriting(std::nullopt, startEngine);
}

void EditorWindow::exitVoiceWriting()
{
    voiceWritingState->exitVoiceWriting();
}

void EditorWindow::toggleVoicePause()
{
    voiceWritingState->toggleVoicePause();
}

void EditorWindow::configureVoiceSlots()
{
    voiceWritingState->configureVoiceSlots();
}

bool EditorWindow::wantsCastBar() const
{
    return voiceWritingState->wantsCastBar();
}

void EditorWindow::toggleCastBar()
{
    // A choice made by hand outranks the wishes stored by focus mode, just as in togglePanel.
    savedFocusPanels.reset();
    const bool wasWanted = voiceWritingState->wantsCastBar();
    voiceWritingState->setWantsCastBar(!wasWanted);
    // Hiding the bar also ends voice writing, whereas showing it does not start it. The old wish
    // was read before the change, so this test still sees it.
    if (wasWanted)
        exitVoiceWriting();
    layoutBottomBars();
    mainTextView->setFocus();
}

void EditorWindow::layoutBottomBars()
{
    // Note mode hides the bar without touching the wish, so the wish counts again when the
    // document returns to script mode.
    voiceBar->setVisible(!isNoteMode() && voiceWritingState->wantsVoiceBar());
}

void EditorWindow::updateVoiceButtons()
{
    // Check, icon, title and colour all come from this one reading, so the two buttons cannot show
    // different states.
    const bool isActive = isDictationShownOn();
    const Appearance appearance = AppearanceMonitor::shared().appearance();
    // setChecked does not emit clicked, so this does not loop back into toggleVoiceWriting.
    voiceToolbarButton->setChecked(isActive);
    // The icon is a finished picture in the colour of one appearance, so after a change of
    // appearance it stays as it is until this method runs again.
    voiceToolbarButton->setIcon(voiceToolbarIcon(isActive, appearance));
    voiceHintButton->setText(voiceFooterButtonTitle(isActive));
    QPalette palette = voiceHintButton->palette();
    palette.setColor(QPalette::ButtonText,
        (isActive ? AdaptivePalette::recordingColor() : AdaptivePalette::secondaryInkColor()).resolved(appearance));
    voiceHintButton->setPalette(palette);
}

void EditorWindow::toggleSlotConfiguration(QWidget* anchor)
{
    // The same call opens and closes: a visible panel is closed and nothing else happens.
    // Otherwise a new one is made, with the slots loaded from the store and the names known at
    // that moment, so it does not show an earlier state.
    if (voiceConfigPopover && voiceConfigPopover->isVisible()) {
        voiceConfigPopover->close();
        return;
    }
    voiceConfigPopover = VoiceConfigPopover::present(anchor, voicePresets->loadPreset().voiceSlots,
        voiceWritingState->knownCharacterNames(), *offlineVoice);
    // The store tells every window, this one included, to show its slots again.
    connect(voiceConfigPopover->content(), &VoiceSlotConfigViewController::onSave, voicePresets,
        &VoicePresetStore::savePreset);
}

void EditorWindow::closeSlotConfiguration()
{
    // Does nothing when no panel has been opened, so callers need not check.
    if (voiceConfigPopover)
        voiceConfigPopover->close();
}

}
