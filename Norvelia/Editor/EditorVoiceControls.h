#pragma once

#include "Norvelia/Editor/EditorVoiceWriting.h"
#include "Norvelia/Voice/VoiceDictationEngine.h"
#include "Norvelia/Voice/WhisperOfflineManager.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace Norvelia {

class EditorFooter;
class EditorToolbar;
class ScriptTextView;
class VoiceConfigPopover;
class VoiceWritingBar;

// Voice writing in an editor window: the dictation engine and voice writing, joined to the text view and the
// voice bar; the voice buttons of the toolbar and the footer that show it; the voice bar's place; and the
// slot configuration panel. What voice writing does with the text is EditorVoiceWriting's. Main thread only.
class EditorVoiceControls : public QObject {
    Q_OBJECT

public:
    // The engine works with the dictation services given (tests give fakes), else with the program's own for
    // Chinese. A note never shows the voice bar: `isNoteModeProvider` answers whether the document is one.
    EditorVoiceControls(ScriptTextView& view, VoiceWritingBar& bar, EditorToolbar& toolbar, EditorFooter& footer,
        EditorVoiceWritingServices services, std::optional<VoiceDictationServices> dictationServices,
        std::function<bool()> isNoteModeProvider, QObject* parent = nullptr);
    // Voice writing goes before the engine.
    ~EditorVoiceControls() override;

    VoiceDictationEngine& engine() const { return *voiceEngine; }
    EditorVoiceWriting& writing() const { return *voiceWritingState; }

    // The voice bar shown or hidden at the author's wish; hiding it leaves voice writing.
    void toggleCastBar();
    // The voice bar shows in script mode while it is wanted or voice writing is on.
    void layoutBottomBars();
    // The voice buttons of the toolbar and the footer, by whether voice writing shows as on.
    void updateVoiceButtons();

private:
    // Opens the slot configuration next to the anchor, or closes it when it is open.
    void toggleSlotConfiguration(QWidget* anchor);
    void closeSlotConfiguration();

    VoiceWritingBar& bar;
    EditorToolbar& toolbar;
    EditorFooter& footer;
    VoicePresetStore& presetStore;
    const std::function<bool()> isNoteModeProvider;
    // The window's own offline speech manager when it is given no dictation services (tests); it outlives the
    // engine that works with it.
    std::unique_ptr<WhisperOfflineManager> ownOfflineVoice;
    // The manager the engine works with, which the slot configuration shows.
    WhisperOfflineManager* offlineVoice;
    std::unique_ptr<VoiceDictationEngine> voiceEngine;
    std::unique_ptr<EditorVoiceWriting> voiceWritingState;
    QPointer<VoiceConfigPopover> voiceConfigPopover;
};

}
