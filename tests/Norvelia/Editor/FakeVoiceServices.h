#pragma once

// The dictation services of an editor's voice writing tests: everything on fakes, with a clock and a tick
// that move only by hand.

#include "../Voice/DictationTestDoubles.h"
#include "../Voice/OfflineModelSetup.h"
#include "ManualClock.h"
#include "Norvelia/Voice/VoiceDictationEngine.h"

#include <memory>

namespace EditorVoiceTestSupport {

// Outlives every engine made with services().
struct FakeVoiceServices {
    Norvelia::VoiceDictationServices services()
    {
        return {capture, microphone, speech, recognizer, manager.get(), clock};
    }

    // The system recognizer is chosen, since the fakes stand for it; a test may choose the offline engine.
    VoiceTestSupport::OfflineModelSetup modelSetup {Kestrine::VoiceEngineKind::appleSystem};
    // The small tier's model: pinned before the manager reads the catalog, so that a test may install it
    // later (modelSetup.installModel) and the manager loads it.
    static inline const QByteArray offlineModel = "offline model bytes";
    std::unique_ptr<Norvelia::WhisperOfflineManager> manager = [this] {
        modelSetup.pinModel(Kestrine::WhisperModelTier::small, offlineModel);
        return modelSetup.managerWith(std::make_shared<DictationTestDoubles::ScriptedRecognizer>());
    }();
    std::shared_ptr<DictationTestDoubles::FakeAudioCapture> capture
        = std::make_shared<DictationTestDoubles::FakeAudioCapture>();
    std::shared_ptr<DictationTestDoubles::FakeMicrophoneAuthorizer> microphone
        = std::make_shared<DictationTestDoubles::FakeMicrophoneAuthorizer>();
    std::shared_ptr<DictationTestDoubles::FakeSpeechAuthorizer> speech
        = std::make_shared<DictationTestDoubles::FakeSpeechAuthorizer>();
    std::shared_ptr<DictationTestDoubles::FakeSpeechRecognizer> recognizer
        = std::make_shared<DictationTestDoubles::FakeSpeechRecognizer>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

}
